#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "test_console.h"

namespace brimlo::test {
namespace {

// A line typed from column 70 of row 25 wraps into row 26, which scrolls the
// grid up: its first 11 characters then stand on row 24, the rest on row 25.
TEST(ReadLineTest, BackspaceErasesTheTypedCellsAfterAWrapThatScrolled) {
  struct Case {
    std::string keys;
    std::string line;
    std::string row24;  // from column 70
    std::string row25;
    int cursorX;        // when Enter is read
    int cursorY;
  };
  for (const Case& c : {
           // Two taken back on row 25.
           Case{"abcdefghijklmno\b\b", "abcdefghijklm", "abcdefghijk", "lm", 3, 25},
           // Back over the wrap: column 80 of row 24 is erased, row 25 is empty.
           Case{"abcdefghijklmno\b\b\b\b\b", "abcdefghij", "abcdefghij", "", 80, 24},
           // Typing after that goes on from the erased cell.
           Case{"abcdefghijklmno\b\b\b\b\bZY", "abcdefghijZY", "abcdefghijZ", "Y", 2, 25},
       }) {
    SCOPED_TRACE(c.keys);
    Console console = MakeTestConsole(c.keys + "\r");
    WriteLine(console, "top row");
    GotoXY(console, 70, 25);
    // The screen as it stands when Enter is read.
    Console shown;
    const auto readKey = console.readKey;
    console.readKey = [&] {
      shown.screen = console.screen;
      return readKey();
    };
    EXPECT_EQ(ReadLine(console), c.line);
    EXPECT_EQ(Row(shown, 1), "");  // "top row" scrolled off
    EXPECT_EQ(Row(shown, 24), std::string(69, ' ') + c.row24);
    EXPECT_EQ(Row(shown, 25), c.row25);
    EXPECT_EQ(WhereX(shown), c.cursorX);
    EXPECT_EQ(WhereY(shown), c.cursorY);
  }
}

}  // namespace
}  // namespace brimlo::test
