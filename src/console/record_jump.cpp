#include "console/record_jump.h"

#include <cstdint>

#include "console/field_editors.h"

namespace brimlo {
namespace {

// A letter's small form: A to Z, and the code page 437 capitals whose small
// letter the code page has too (Ç Ä Å É Æ Ö Ü Ñ).
char Folded(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + ('a' - 'A'));
  switch (static_cast<std::uint8_t>(c)) {
    case 0x80: return '\x87';  // Ç ç
    case 0x8E: return '\x84';  // Ä ä
    case 0x8F: return '\x86';  // Å å
    case 0x90: return '\x82';  // É é
    case 0x92: return '\x91';  // Æ æ
    case 0x99: return '\x94';  // Ö ö
    case 0x9A: return '\x81';  // Ü ü
    case 0xA5: return '\xA4';  // Ñ ñ
    default: return c;
  }
}

// Blanks the row from the cursor to column 79 (a message from the last key
// may stand there) and leaves the cursor where it was.
void ClearRestOfRow(Console& console) {
  const int x = WhereX(console);
  const int y = WhereY(console);
  // From column 70 this writes 10 blanks, up to column 79; filling column 80 as well could wrap
  // the cursor or scroll the screen.
  if (x < kScreenColumns) Write(console, std::string(static_cast<std::size_t>(kScreenColumns - x), ' '));
  GotoXY(console, x, y);
}

}  // namespace

void WriteRecordJumpLines(Console& console, RecordJumps& jumps) {
  const int x = WhereX(console);
  const int y = WhereY(console);
  GotoXY(console, 1, kRecordJumpKeysRow);
  Write(console, kRecordJumpKeys);
  // A message whose row would reach the key line is not drawn, yet it is still cleared below.
  if (!jumps.message.empty() && y < kRecordJumpKeysRow - 1) {
    GotoXY(console, 1, y + 1);
    Write(console, jumps.message);
  }
  jumps.message.clear();
  GotoXY(console, x, y);
}

const std::string& AskFindText(Console& console, RecordJumps& jumps) {
  ClearRestOfRow(console);
  Write(console, "Find: ");
  EditTextField(console, kFindTextLength, jumps.lastFind);
  return jumps.lastFind;
}

std::optional<std::int64_t> AskRecordNumber(Console& console, std::int32_t count, std::string& typed) {
  ClearRestOfRow(console);
  Write(console, "Go to number: ");
  typed.clear();
  // The limit is the digit count of count, and a minus sign uses one place: 250 allows "999" or
  // "-25".
  EditTextField(console, static_cast<int>(std::to_string(count).size()), typed);
  const std::size_t digitsFrom = !typed.empty() && typed[0] == '-' ? 1 : 0;
  if (typed.size() == digitsFrom) return std::nullopt;
  std::int64_t value = 0;
  for (std::size_t i = digitsFrom; i < typed.size(); ++i) {
    // The text editor accepts letters too, so "12a" is turned down here.
    if (typed[i] < '0' || typed[i] > '9') return std::nullopt;
    value = value * 10 + (typed[i] - '0');
  }
  return digitsFrom == 1 ? -value : value;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  if (part.size() > text.size()) return false;
  const char first = Folded(part[0]);
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (Folded(text[at]) != first) continue;
    std::size_t i = 1;
    while (i < part.size() && Folded(text[at + i]) == Folded(part[i])) ++i;
    if (i == part.size()) return true;
  }
  return false;
}

}  // namespace brimlo
