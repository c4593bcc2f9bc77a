/*
 * Checks the console helpers that number menu rows, build the set of keys a menu accepts and write
 * one line of text on one screen row. The menu tests compare row-to-key and key-to-row lookups
 * with key strings written out by hand, so the two directions cannot agree on the same mistake.
 * The row tests write to a fresh test console and then read back both the cells and the cursor.
 * The label checks are decided at compile time.
 */
#include "console/screen_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "test_console.h"

namespace brimlo::test {
namespace {

struct NumberingCase {
  const char* name;
  MenuNumbering numbering;
  std::string_view keys;  // the keys of rows 0, 1, 2, ... in order
};

// The numberings differ in where they start and what they pass over, so row 8 is '9' in the first,
// '8' in the second and 'A' in the third. They hold 35, 36 and 34 rows.
constexpr std::array<NumberingCase, 3> kNumberings = {{
    {"menu", kMenuRows, "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {"picker", kPickerRows, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {"menu without 9", kMenuRowsWithoutNine, "12345678ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
}};

TEST(MenuKeyTest, EveryRowHasItsKeyAndEveryKeyItsRowInBothCases) {
  for (const NumberingCase& c : kNumberings) {
    for (std::size_t row = 0; row < c.keys.size(); ++row) {
      const char key = c.keys[row];
      EXPECT_EQ(MenuKey(row, c.numbering), key) << c.name << " row " << row;
      EXPECT_EQ(MenuIndex(key, c.numbering), static_cast<int>(row)) << c.name << " " << key;
      // The cast keeps std::tolower defined whatever the sign of char. Digits come back unchanged,
      // so for them this repeats the check above.
      const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
      EXPECT_EQ(MenuIndex(lower, c.numbering), static_cast<int>(row)) << c.name << " " << lower;
    }
    EXPECT_EQ(MenuKey(c.keys.size(), c.numbering), '\0') << c.name << ": no key past Z";
  }
}

TEST(MenuKeyTest, KeysThatNameNoRow) {
  // '/', ':', '@', '[', '`' and '{' are the direct neighbours of the digit and letter ranges in
  // ASCII, so a range test that is off by one fails here.
  for (const char key : {'0', ' ', '~', '`', '\r', '@', '[', '{', '/', ':'}) {
    EXPECT_EQ(MenuIndex(key), -1) << "menu " << key;
  }
  // The skipped digit must name no row at all; row 8 belongs to 'A'.
  EXPECT_EQ(MenuIndex('9', kMenuRowsWithoutNine), -1);
  EXPECT_EQ(MenuIndex('0', kMenuRowsWithoutNine), -1);
  EXPECT_EQ(MenuIndex('~', kPickerRows), -1);
}

std::string Sorted(std::string text) {
  std::sort(text.begin(), text.end());
  return text;
}

TEST(MenuChoicesTest, MatchesTheAllowedSetsOfTheScreens) {
  struct Case {
    const char* screen;
    std::size_t rows;
    MenuNumbering numbering;
    std::string_view extra;
    std::string_view allowed;
  };
  // The last letter follows from the row count: 17 attribute rows without 9 are 1 to 8 plus nine
  // letters, A to I. Under a numbering that starts at 1, '0' is in the set only because it is
  // passed as an extra key.
  for (const Case& c : {
           Case{"main menu", 9, kMenuRows, "0", "0123456789"},
           Case{"player info", 14, kMenuRows, "0", "0123456789ABCDEabcde"},
           Case{"race picker", 11, kPickerRows, "", "0123456789Aa"},
           Case{"attributes", 17, kMenuRowsWithoutNine, "0", "012345678ABCDEFGHIabcdefghi"},
           Case{"save game variables", 11, kMenuRowsWithoutNine, "0", "012345678ABCabc"},
           Case{"skills", 35, kMenuRows, "0~`",
                "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz~`"},
           Case{"skill picker", 35, kPickerRows, "",
                "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYabcdefghijklmnopqrstuvwxy"},
       }) {
    // ReadMenuChoice only asks whether a key is in the set: the same
    // characters, each once, in any order.
    EXPECT_EQ(Sorted(MenuChoices(c.rows, c.numbering, c.extra)), Sorted(std::string(c.allowed)))
        << c.screen;
  }
}

// A text of `length` characters: "0123456789" over and over.
std::string Digits(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

TEST(WriteRowLineTest, CutsTheTextAtColumn80AndEndsTheLineOnTheNextRow) {
  struct Case {
    int column;
    int row;
    std::size_t length;
    std::size_t shown;  // how much of the text stands on the row
  };
  // The part shown is the smaller of the length and 81 - column: from column 17 that is at most 64
  // characters, from column 80 just one.
  const Case cases[] = {
      {1, 3, 0, 0},   {1, 3, 79, 79}, {1, 3, 80, 80},  {1, 3, 81, 80}, {1, 3, 255, 80},
      {17, 3, 64, 64}, {17, 3, 65, 64}, {46, 9, 35, 35}, {46, 9, 36, 35}, {80, 9, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << " characters from column " << c.column);
    Console console = MakeTestConsole("");
    for (int row = 1; row <= kScreenRows; ++row) {
      GotoXY(console, 1, row);
      Write(console, std::string(kScreenColumns - 1, '#'));  // column 80 stays blank, nothing wraps
    }
    GotoXY(console, c.column, c.row);
    WriteRowLine(console, Digits(c.length));
    std::string expected(kScreenColumns - 1, '#');
    expected += ' ';
    expected.replace(static_cast<std::size_t>(c.column - 1), c.shown, Digits(c.shown));
    EXPECT_EQ(RowBytes(console.screen, c.row), expected);
    // A cut text must not spill over, and one that exactly fills the row must not end the line
    // twice.
    EXPECT_EQ(RowBytes(console.screen, c.row + 1), std::string(kScreenColumns - 1, '#') + " ");
    EXPECT_EQ(WhereX(console), 1);
    EXPECT_EQ(WhereY(console), c.row + 1);
  }
}

TEST(WriteRowLineTest, OnTheLastRowScrollsOnceAsALineEndDoes) {
  for (const std::size_t length : {std::size_t{10}, std::size_t{80}, std::size_t{200}}) {
    SCOPED_TRACE(length);
    Console console = MakeTestConsole("");
    GotoXY(console, 1, 24);
    Write(console, "above");
    GotoXY(console, 1, kScreenRows);
    WriteLabeledRow(console, "Name:      ", Digits(length));
    EXPECT_EQ(Row(console, 23), "above");
    // The label takes 11 columns, so of 80 digits 69 remain. The row was written on row 25 and
    // stands on 24 after one scroll; a second scroll would carry "above" on to row 22.
    EXPECT_EQ(RowBytes(console.screen, 24), Padded(("Name:      " + Digits(length)).substr(0, 80)));
    EXPECT_EQ(Row(console, 25), "");
    EXPECT_EQ(WhereX(console), 1);
    EXPECT_EQ(WhereY(console), kScreenRows);
  }
}

TEST(LabelsShowKeysTest, ATableWhoseKeysDriftIsCaught) {
  constexpr std::array<std::string_view, 3> kInOrder = {"8. Gold", "A. X", "B. Y"};
  // The last argument is the row of the first label: rows 7, 8 and 9 have the keys 8, A and B
  // here.
  static_assert(LabelsShowKeys(kInOrder, kMenuRowsWithoutNine, 7));
  static_assert(!LabelsShowKeys(kInOrder, kMenuRows, 7));  // 9 is not passed over there
  static_assert(!LabelsShowKeys(kInOrder, kMenuRowsWithoutNine, 8));
  // The first label is right for row 0, so it is the empty one that makes the check fail.
  constexpr std::array<std::string_view, 2> kWithEmpty = {"1. One", ""};
  static_assert(!LabelsShowKeys(kWithEmpty));
  struct Row {
    std::string_view label;
    int value;
  };
  constexpr std::array<Row, 2> kRows = {{{"0. Fastest", 0}, {"1. Faster", 1}}};
  // Row 0 has the key '0' in a picker but not in the default numbering, so the same table passes
  // here and fails below.
  static_assert(LabelsShowKeys(kRows, &Row::label, kPickerRows));
  static_assert(!LabelsShowKeys(kRows, &Row::label));
  SUCCEED();
}

}  // namespace
}  // namespace brimlo::test
