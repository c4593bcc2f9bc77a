#include "console/console.h"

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

std::uint8_t ReadKey(Console& console) {
  if (console.present) console.present(console.screen, Frame::kAwaitingKey);
  return console.readKey();
}

std::uint8_t ReadKeyPress(Console& console) {
  const std::uint8_t key = ReadKey(console);
  if (key == 0) ReadKey(console);
  return key;
}

std::string ReadLine(Console& console) {
  std::string line;
  const int startX = WhereX(console);
  const int startY = WhereY(console);
  for (;;) {
    const std::uint8_t key = ReadKeyPress(console);
    if (key == kKeyEnter) break;
    if (key == kKeyBackspace) {
      if (line.empty()) continue;
      line.pop_back();
      // Step back over the last character, also across a wrapped row.
      const int length = static_cast<int>(line.size());
      const int column = startX - 1 + length;
      const int row = startY + column / kScreenColumns;
      GotoXY(console, column % kScreenColumns + 1, row);
      Write(console, ' ');
      GotoXY(console, column % kScreenColumns + 1, row);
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
