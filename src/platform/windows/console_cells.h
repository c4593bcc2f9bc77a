#pragma once
// What a console that is drawn cell by cell (the Windows console) is given:
// the keys it reports turned into the program's DOS key codes, and the
// cells of a frame that changed since the last one.
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"

namespace brimlo {

/// One key event as a console reports it: pressed or released, the UTF-16
/// character it types (0 for none), its keyboard scan code, whether Shift
/// was held, and how many times it repeats.
struct ConsoleKeyEvent {
  bool keyDown = true;
  char16_t character = 0;
  std::uint16_t scanCode = 0;
  bool shift = false;
  std::uint16_t repeat = 1;
};

/// Appends the key codes of the event to codes, as the key source gives
/// them (see Console): a character its code (above ASCII its code page 437
/// byte, nothing when code page 437 has none); Shift-Tab and the keys
/// without a character 0 and their DOS scan code (F11 and F12 133 and 134);
/// once per repeat. A release, a modifier alone and a key the program does
/// not know give nothing.
void AppendDosKeyCodes(const ConsoleKeyEvent& event, std::string& codes);

/// A stretch of one row of a frame: row 1 to 25, columns first to last (1
/// to 80).
struct CellRun {
  int row;
  int first;
  int last;
};

/// The stretches of next to write over a console showing lastDrawn: for
/// each row that differs, from its first to its last changed cell; every
/// row whole when lastDrawn is null.
std::vector<CellRun> ChangedCellRuns(const Screen* lastDrawn, const Screen& next);

}  // namespace brimlo
