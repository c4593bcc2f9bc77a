/*
 * Turns console key events into DOS key codes and compares two frames to find the cells to redraw,
 * without calling the console itself. The two jobs share no state and work on their arguments
 * alone. Codes are added to the caller's string, so several events can fill one, while runs come
 * back as a new list from the top row down.
 */
#include "platform/windows/console_cells.h"

#include "console/cp437.h"
#include "console/key_decoder.h"

namespace brimlo {
namespace {

constexpr std::uint16_t kTabCharacter = 9;
constexpr std::uint16_t kConsoleScanF11 = 0x57;
constexpr std::uint16_t kConsoleScanF12 = 0x58;

// The DOS scan code of a key without a character, or -1 for a key the
// program does not know (Shift, Ctrl, Alt, Caps Lock and the like alone).
int DosScanCode(std::uint16_t scanCode) {
  if (scanCode >= kScanF1 && scanCode <= kScanF1 + 9) return scanCode;
  switch (scanCode) {
    case kScanHome: case kScanUp: case kScanPageUp: case kScanLeft: case kScanRight:
    case kScanEnd: case kScanDown: case kScanPageDown: case kScanInsert: case kScanDelete:
      return scanCode;
    case kConsoleScanF11: return kScanF11;
    case kConsoleScanF12: return kScanF12;
    default: return -1;
  }
}

}  // namespace

void AppendDosKeyCodes(const ConsoleKeyEvent& event, std::string& codes) {
  if (!event.keyDown) return;
  std::string one;
  // Tested before the ASCII branch, which would give a plain Tab and lose the Shift.
  if (event.character == kTabCharacter && event.shift) {
    // The list form keeps the leading zero byte, where a C string would end.
    one = {'\0', static_cast<char>(kScanShiftTab)};
  } else if (event.character == 0) {
    const int scan = DosScanCode(event.scanCode);
    if (scan < 0) return;
    one = {'\0', static_cast<char>(scan)};
  } else if (event.character < 0x80) {
    one = static_cast<char>(event.character);
  } else {
    const auto byte = Cp437ByteFor(event.character);
    if (!byte) return;
    one = static_cast<char>(*byte);
  }
  // A repeat of 0 still counts as one press; F11 with a repeat of 3 adds six bytes.
  for (int i = 0; i < (event.repeat == 0 ? 1 : event.repeat); ++i) codes += one;
}

std::vector<CellRun> ChangedCellRuns(const Screen* lastDrawn, const Screen& next) {
  std::vector<CellRun> runs;
  for (int row = 1; row <= kScreenRows; ++row) {
    const auto& cells = next.cells[static_cast<std::size_t>(row - 1)];
    if (lastDrawn == nullptr) {
      runs.push_back({row, 1, kScreenColumns});
      continue;
    }
    const auto& before = lastDrawn->cells[static_cast<std::size_t>(row - 1)];
    int first = 0;
    while (first < kScreenColumns && cells[static_cast<std::size_t>(first)] == before[static_cast<std::size_t>(first)]) {
      ++first;
    }
    if (first == kScreenColumns) continue;
    // Needs no lower bound, because the cell at first differs and stops the loop.
    int last = kScreenColumns - 1;
    while (cells[static_cast<std::size_t>(last)] == before[static_cast<std::size_t>(last)]) --last;
    // Indexes count from 0 and columns from 1: changes at indexes 4 and 9 give columns 5 to 10,
    // unchanged cells between them included.
    runs.push_back({row, first + 1, last + 1});
  }
  return runs;
}

}  // namespace brimlo
