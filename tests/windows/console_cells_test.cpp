/*
 * Checks the byte codes that key events give, case by case from a table, and the runs of cells
 * found when a screen is compared with an earlier one or with none.
 */
#include "platform/windows/console_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brimlo::test {
namespace {

struct KeyCase {
  const char* what;
  ConsoleKeyEvent event;
  std::string codes;
};

TEST(ConsoleKeysTest, EachKeyGivesTheCodesTheTerminalDecoderGives) {
  using namespace std::string_literals;
  // Each event lists key down, character, scan code, Shift and repeat count. Codes with a zero
  // byte need the s suffix, as a plain literal would end at that zero. F11 and F12 give 0x85 and
  // 0x86, not their scan codes 0x57 and 0x58.
  const KeyCase cases[] = {
      {"a letter", {true, u'a', 0x1E, false, 1}, "a"},
      {"Enter", {true, u'\r', 0x1C, false, 1}, "\r"},
      {"Backspace", {true, u'\b', 0x0E, false, 1}, "\b"},
      {"Escape", {true, 27, 0x01, false, 1}, "\x1b"},
      {"Tab", {true, u'\t', 0x0F, false, 1}, "\t"},
      {"Shift-Tab", {true, u'\t', 0x0F, true, 1}, "\0\x0f"s},
      {"an accented letter as its code page 437 byte", {true, u'é', 0x12, false, 1}, "\x82"},
      {"a character code page 437 lacks", {true, u'Ж', 0x21, false, 1}, ""},
      {"a surrogate half", {true, static_cast<char16_t>(0xD83D), 0, false, 1}, ""},
      {"F1", {true, 0, 0x3B, false, 1}, "\0\x3b"s},
      {"F10", {true, 0, 0x44, false, 1}, "\0\x44"s},
      {"F11", {true, 0, 0x57, false, 1}, "\0\x85"s},
      {"F12", {true, 0, 0x58, false, 1}, "\0\x86"s},
      {"Up", {true, 0, 0x48, false, 1}, "\0\x48"s},
      {"Delete", {true, 0, 0x53, false, 1}, "\0\x53"s},
      {"Shift alone", {true, 0, 0x2A, true, 1}, ""},
      {"a key let go", {false, u'a', 0x1E, false, 1}, ""},
      {"a key held down, repeating", {true, u'x', 0x2D, false, 3}, "xxx"},
      {"an arrow repeating", {true, 0, 0x50, false, 2}, "\0\x50\0\x50"s},
  };
  for (const KeyCase& one : cases) {
    // A fresh string for each case, since the codes are appended to it.
    std::string codes;
    AppendDosKeyCodes(one.event, codes);
    EXPECT_EQ(codes, one.codes) << one.what;
  }
}

TEST(ConsoleCellsTest, OnlyTheChangedStretchOfEachRowIsWritten) {
  Screen before;
  EXPECT_EQ(ChangedCellRuns(&before, before).size(), 0U);

  // With no earlier screen every row counts as changed, from column 1 to 80.
  const std::vector<CellRun> first = ChangedCellRuns(nullptr, before);
  ASSERT_EQ(first.size(), 25U);
  EXPECT_EQ(first[24].row, 25);
  EXPECT_EQ(first[24].first, 1);
  EXPECT_EQ(first[24].last, 80);

  Screen after = before;
  after.cells[2][4] = 'x';   // row 3, column 5
  after.cells[2][9] = 'y';   // row 3, column 10
  after.cells[24][79] = 'z';  // row 25, column 80
  after.x = 40;               // the cursor alone changes no cell
  const std::vector<CellRun> runs = ChangedCellRuns(&before, after);
  // Cell indexes start at 0 but runs at 1, so cells[2][4] and cells[2][9] become row 3, columns 5
  // to 10: one run that also covers the unchanged cells between.
  ASSERT_EQ(runs.size(), 2U);
  EXPECT_EQ(runs[0].row, 3);
  EXPECT_EQ(runs[0].first, 5);
  EXPECT_EQ(runs[0].last, 10);
  EXPECT_EQ(runs[1].row, 25);
  EXPECT_EQ(runs[1].first, 80);
  EXPECT_EQ(runs[1].last, 80);
}

}  // namespace
}  // namespace brimlo::test
