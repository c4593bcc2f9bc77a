#include "console/screen.h"

#include <algorithm>

namespace brimlo {
namespace {

void ScrollUp(Screen& screen) {
  std::move(screen.cells.begin() + 1, screen.cells.end(), screen.cells.begin());
  screen.cells.back().fill(' ');
}

}  // namespace

void Screen::ClearGrid() {
  for (auto& row : cells) row.fill(' ');
  x = 1;
  y = 1;
}

void PutByte(Screen& screen, std::uint8_t byte) {
  screen.cells[screen.y - 1][screen.x - 1] = byte;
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
  if (x < 1 || x > kScreenColumns || y < 1 || y > kScreenRows) return;
  screen.x = x;
  screen.y = y;
}

std::string RowBytes(const Screen& screen, int row) {
  const auto& cells = screen.cells[row - 1];
  return std::string(cells.begin(), cells.end());
}

}  // namespace brimlo
