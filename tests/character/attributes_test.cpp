/*
 * Drives EditAttributes with scripted keys and compares the whole CharacterRecord, and the screen
 * rows, with what those keys should produce. The tests start from one record whose sixteen
 * attribute values all differ, so a value drawn or stored in the wrong place shows. Scripts end
 * with 0 to leave the screen, except where a test lets the keys run out to look at a waiting
 * editor.
 */
#include "character/attributes.h"

#include <gtest/gtest.h>

#include <string>

#include "record_screen_test.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

// Every attribute different, Strength negative, and the fields around the
// attributes set, so an edit of the wrong field shows.
CharacterRecord RecordWithAttributes() {
  CharacterRecord record;
  record.name = "Arlen";
  record.className = "Spellsword";
  for (int i = 0; i < 8; ++i) {
    // Current values lie in the 40s and base values in the 60s, so a number tells both its array
    // and its index: 63 can only be baseAttributes[3].
    record.attributes[i] = static_cast<std::int16_t>(40 + i);
    record.baseAttributes[i] = static_cast<std::int16_t>(60 + i);
  }
  // Must follow the loop, which puts 40 here.
  record.attributes[0] = -5;
  record.sex = 1;
  record.race = 3;
  record.gold = 1234;
  record.skills[0] = {11, 12};
  record.importantSkills[0] = 7;
  return record;
}

TEST(AttributesScreenTest, DrawsEveryRowWithItsValue) {
  Console console;
  EXPECT_EQ(RunScreen(EditAttributes, "0\r", RecordWithAttributes(), console), RecordWithAttributes());
  ExpectRows(console, 1, {
      "Which do you Want to Change (0 to Exit)",
      " ",
      "1. Strength:          -5",
      "2. Intelligence:      41",
      "3. Willpower:         42",
      "4. Agility:           43",
      "5. Endurance:         44",
      "6. Personality:       45",
      "7. Speed:             46",
      "8. Luck:              47",
      "A. Base Strength:     60",
      "B. Base Intelligence: 61",
      "C. Base Willpower:    62",
      "D. Base Agility:      63",
      "E. Base Endurance:    64",
      "F. Base Personality:  65",
      "G. Base Speed:        66",
      "H. Base Luck:         67",
      "I. Change All",
      "0",  // the choice is typed on row 20
  });
}

// The row follows from the key: 1 to 8 stand on rows 3 to 10, A to H on rows 11 to 18. Key d is
// index 3 of the base values, so row 11 + 3 = 14.
struct SingleEdit {
  const char* key;
  int row;
  bool base;
  int index;
};

class AttributeEditTest : public ::testing::TestWithParam<SingleEdit> {};

// The editor starts at column 23 of the row, showing the current value; the
// row drawn again shows the new value there, with nothing after it.
TEST_P(AttributeEditTest, KeyEditsItsRowInPlace) {
  const SingleEdit edit = GetParam();
  const CharacterRecord original = RecordWithAttributes();
  const std::int16_t shown = (edit.base ? original.baseAttributes : original.attributes)[edit.index];
  const std::string shownText = std::to_string(shown);
  // The shown values have two characters, so the third backspace meets an empty editor and must do
  // no harm. "-123" then fills columns 23 to 26, and the rest of the row must be blank.
  ExpectEditsInPlace(EditAttributes, original, 23,
                     {edit.key, edit.row, shownText, "\b\b\b-123",
                      [edit](CharacterRecord& r) { (edit.base ? r.baseAttributes : r.attributes)[edit.index] = -123; },
                      "-123" + std::string(kScreenColumns - 22 - 4, ' ')});
}

INSTANTIATE_TEST_SUITE_P(Keys, AttributeEditTest,
                         ::testing::Values(SingleEdit{"1", 3, false, 0}, SingleEdit{"8", 10, false, 7},
                                           SingleEdit{"A", 11, true, 0}, SingleEdit{"d", 14, true, 3},
                                           SingleEdit{"h", 18, true, 7}));

TEST(AttributesScreenTest, ChangeAllWithEnterAloneStoresZeroInAllSixteenOnly) {
  // The editor offers 0. The first script accepts it; the second erases it and enters an empty
  // line, which must count as 0 too.
  for (const char* keys : {"I\r\r0\r", "i\r\b\r0\r"}) {
    SCOPED_TRACE(keys);
    Console console;
    CharacterRecord expected = RecordWithAttributes();
    expected.attributes.fill(0);
    expected.baseAttributes.fill(0);
    EXPECT_EQ(RunScreen(EditAttributes, keys, RecordWithAttributes(), console), expected);
  }
}

TEST(AttributesScreenTest, ChangeAllOffersZeroOnEveryDrawing) {
  // A first change all to 7, then a second one on the same visit.
  Console console;
  // The keys run out in the second editor, which must offer 0 again and not the 7 just stored.
  const CharacterRecord record = RunScreenUntilKeysEnd(EditAttributes, "I\r\b7\rI\r", RecordWithAttributes(), console);
  EXPECT_EQ(record.attributes[5], 7);
  EXPECT_EQ(record.baseAttributes[7], 7);
  EXPECT_EQ(Row(console, 3), "1. Strength:          7");
  EXPECT_EQ(Row(console, 20), "Change all to 0");
  EXPECT_EQ(WhereX(console), 16);
  EXPECT_EQ(WhereY(console), 20);
}

TEST(AttributesScreenTest, NineAndLettersPastIAreRejectedWithoutRedraw) {
  // The empty line is rejected like a wrong key.
  ExpectRejectedWithoutRedraw(EditAttributes, RecordWithAttributes(), "Which do you Want to Change (0 to Exit)", 20,
                              {"9", "J", "z", ""});
}

}  // namespace
}  // namespace brimlo::test
