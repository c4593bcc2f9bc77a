/*
 * Gives the screens their text output and keyboard input on one Console. Output goes into the grid
 * in `console.screen`, which is handed to the optional `present` callback before each key read, or
 * when progress or the final screen is shown. Typed characters echoed by ReadLine therefore appear
 * with the next key read.
 */
#include "console/console.h"

#include <cstddef>

namespace brimlo {

void ClearScreen(Console& console) { console.screen.ClearGrid(); }

void GotoXY(Console& console, int x, int y) { MoveCursor(console.screen, x, y); }

int WhereX(const Console& console) { return console.screen.x; }

int WhereY(const Console& console) { return console.screen.y; }

void Write(Console& console, std::string_view text) {
  for (char c : text) PutByte(console.screen, static_cast<std::uint8_t>(c));
}

void Write(Console& console, char c) { PutByte(console.screen, static_cast<std::uint8_t>(c)); }

void WriteLine(Console& console, std::string_view text) {
  Write(console, text);
  PutLineEnd(console.screen);
}

void EraseBack(Console& console) {
  Screen& screen = console.screen;
  if (screen.x > 1) {
    --screen.x;
  } else if (screen.y > 1) {
    // From column 1 the cursor steps back to the last column of the row above, so text that
    // wrapped can be erased too.
    screen.x = kScreenColumns;
    --screen.y;
  } else {
    return;
  }
  screen.cells[static_cast<std::size_t>(screen.y - 1)][static_cast<std::size_t>(screen.x - 1)] = ' ';
}

std::uint8_t ReadKey(Console& console) {
  if (console.present) console.present(console.screen, Frame::kAwaitingKey);
  return console.readKey();
}

std::uint8_t ReadKeyPress(Console& console) {
  const std::uint8_t key = ReadKey(console);
  // A zero byte announces a second one, which is read and dropped so that it is not taken for a
  // key of its own. The caller gets 0, which ReadLine ignores.
  if (key == 0) ReadKey(console);
  return key;
}

std::string ReadLine(Console& console) {
  std::string line;
  for (;;) {
    const std::uint8_t key = ReadKeyPress(console);
    if (key == kKeyEnter) break;
    if (key == kKeyBackspace) {
      // With nothing typed, erasing would eat into the prompt before the field.
      if (line.empty()) continue;
      line.pop_back();
      // The cursor stands right after the last character, also when its
      // write wrapped the row or scrolled the grid.
      EraseBack(console);
      continue;
    }
    if (key < 32 || key > 126) continue;
    line += static_cast<char>(key);
    Write(console, static_cast<char>(key));
  }
  PutLineEnd(console.screen);
  return line;
}

void ShowProgress(Console& console) {
  if (console.present) console.present(console.screen, Frame::kProgress);
}

void ShowFinalScreen(Console& console) {
  if (console.present) console.present(console.screen, Frame::kFinal);
}

}  // namespace brimlo
