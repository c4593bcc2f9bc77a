#pragma once
// The 80 x 25 text screen the program draws on, with the rules of a DOS console.
#include <array>
#include <cstdint>
#include <string_view>

namespace brimlo {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

/// A grid of bytes (each shown as its CP437 glyph) and a 1-based cursor.
struct Screen {
  std::array<std::array<std::uint8_t, kScreenColumns>, kScreenRows> cells;
  int x = 1;  // column, 1 to 80
  int y = 1;  // row, 1 to 25
  Screen() { ClearGrid(); }
  /// Blanks every cell and homes the cursor.
  void ClearGrid();
  bool operator==(const Screen&) const = default;
};

/// Puts one byte at the cursor and advances it; past column 80 the cursor
/// wraps to column 1 of the next row, and below row 25 the grid scrolls up.
void PutByte(Screen& screen, std::uint8_t byte);
/// Cursor to column 1 of the next row, scrolling up from row 25.
void PutLineEnd(Screen& screen);
/// Moves the cursor; a position outside the 80 x 25 window is ignored.
void MoveCursor(Screen& screen, int x, int y);

}  // namespace brimlo
