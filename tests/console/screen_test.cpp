#include "console/screen.h"

#include <gtest/gtest.h>

#include "test_console.h"

namespace brimlo::test {
namespace {

TEST(ScreenTest, WritingWrapsAtColumn80AndScrollsBelowRow25) {
  Screen screen;
  MoveCursor(screen, 79, 1);
  for (char c : std::string("abc")) PutByte(screen, static_cast<std::uint8_t>(c));
  EXPECT_EQ(RowBytes(screen, 1).substr(78), "ab");
  EXPECT_EQ(RowBytes(screen, 2).substr(0, 1), "c");
  EXPECT_EQ(screen.x, 2);
  EXPECT_EQ(screen.y, 2);

  // A line end on row 25 scrolls everything up one row.
  MoveCursor(screen, 1, 25);
  PutByte(screen, 'z');
  PutLineEnd(screen);
  EXPECT_EQ(RowBytes(screen, 1).substr(0, 1), "c");
  EXPECT_EQ(RowBytes(screen, 24).substr(0, 1), "z");
  EXPECT_EQ(RowBytes(screen, 25), Padded(""));
  EXPECT_EQ(screen.y, 25);

  // The last cell of the window scrolls as soon as it is written.
  MoveCursor(screen, 80, 25);
  PutByte(screen, 'q');
  EXPECT_EQ(RowBytes(screen, 24).substr(79), "q");
  EXPECT_EQ(screen.x, 1);
  EXPECT_EQ(screen.y, 25);
}

TEST(ScreenTest, CursorOutsideTheWindowIsIgnoredAndClearHomes) {
  Screen screen;
  MoveCursor(screen, 10, 5);
  for (auto [x, y] : {std::pair{0, 5}, {81, 5}, {10, 0}, {10, 26}}) {
    MoveCursor(screen, x, y);
    EXPECT_EQ(screen.x, 10);
    EXPECT_EQ(screen.y, 5);
  }
  PutByte(screen, 0x1B);  // every byte is a glyph, an escape byte too
  EXPECT_EQ(screen.cells[4][9], 0x1B);
  screen.ClearGrid();
  EXPECT_EQ(screen, Screen());
  EXPECT_EQ(screen.x, 1);
  EXPECT_EQ(screen.y, 1);
}

}  // namespace
}  // namespace brimlo::test
