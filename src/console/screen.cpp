/*
 * Writes bytes into the grid at a 1-based cursor, which these functions keep inside the window so
 * the next write's index stays valid.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstddef>

namespace brimlo {
namespace {

void ScrollUp(Screen& screen) {
  std::move(screen.cells.begin() + 1, screen.cells.end(), screen.cells.begin());
  // Moving the byte rows only copies them, so the last row still holds its old text.
  screen.cells.back().fill(' ');
}

}  // namespace

void Screen::ClearGrid() {
  for (auto& row : cells) row.fill(' ');
  x = 1;
  y = 1;
}

void PutByte(Screen& screen, std::uint8_t byte) {
  screen.cells[static_cast<std::size_t>(screen.y - 1)][static_cast<std::size_t>(screen.x - 1)] = byte;
  // Filling column 80 of row 25 scrolls at once, leaving the cursor at column 1, row 25.
  if (++screen.x > kScreenColumns) {
    screen.x = 1;
    if (++screen.y > kScreenRows) {
      ScrollUp(screen);
      screen.y = kScreenRows;
    }
  }
}

void PutLineEnd(Screen& screen) {
  screen.x = 1;
  if (++screen.y > kScreenRows) {
    ScrollUp(screen);
    screen.y = kScreenRows;
  }
}

void MoveCursor(Screen& screen, int x, int y) {
  // One coordinate out of range leaves both unchanged.
  if (x < 1 || x > kScreenColumns || y < 1 || y > kScreenRows) return;
  screen.x = x;
  screen.y = y;
}

}  // namespace brimlo
