#include "character/attributes.h"

#include <gtest/gtest.h>

#include <string>

#include "base/runtime_error.h"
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
    record.attributes[i] = static_cast<std::int16_t>(40 + i);
    record.baseAttributes[i] = static_cast<std::int16_t>(60 + i);
  }
  record.attributes[0] = -5;
  record.sex = 1;
  record.race = 3;
  record.gold = 1234;
  record.skills[0] = {11, 12};
  record.importantSkills[0] = 7;
  return record;
}

TEST(AttributesScreenTest, DrawsEveryRowWithItsValue) {
  CharacterRecord record = RecordWithAttributes();
  Console console = MakeTestConsole("0\r");
  EditAttributes(console, record);

  const char* const expected[] = {
      "Which do you Want to Change (0 to Exit)",
      "",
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
  };
  for (int row = 1; row <= 20; ++row) EXPECT_EQ(Row(console, row), expected[row - 1]) << "row " << row;
  EXPECT_EQ(RowBytes(console.screen, 2), Padded(" "));
  EXPECT_EQ(record, RecordWithAttributes());
}

struct SingleEdit {
  const char* key;
  int row;
  bool base;
  int index;
};

class AttributeEditTest : public ::testing::TestWithParam<SingleEdit> {};

TEST_P(AttributeEditTest, KeyEditsItsRowInPlace) {
  const SingleEdit edit = GetParam();
  const CharacterRecord original = RecordWithAttributes();
  const std::int16_t shown = (edit.base ? original.baseAttributes : original.attributes)[edit.index];
  const std::string shownText = std::to_string(shown);

  // The editor starts at column 23 of the row, showing the current value.
  {
    CharacterRecord record = original;
    Console console = MakeTestConsole(std::string(edit.key) + "\r");
    EXPECT_THROW(EditAttributes(console, record), RuntimeError);
    EXPECT_EQ(WhereY(console), edit.row);
    EXPECT_EQ(WhereX(console), 23 + static_cast<int>(shownText.size()));
  }

  CharacterRecord record = original;
  Console console = MakeTestConsole(std::string(edit.key) + "\r\b\b\b-123\r0\r");
  EditAttributes(console, record);
  CharacterRecord expected = original;
  (edit.base ? expected.baseAttributes : expected.attributes)[edit.index] = -123;
  EXPECT_EQ(record, expected);
  EXPECT_EQ(Row(console, edit.row).substr(22), "-123");
}

INSTANTIATE_TEST_SUITE_P(Keys, AttributeEditTest,
                         ::testing::Values(SingleEdit{"1", 3, false, 0}, SingleEdit{"8", 10, false, 7},
                                           SingleEdit{"A", 11, true, 0}, SingleEdit{"d", 14, true, 3},
                                           SingleEdit{"h", 18, true, 7}));

TEST(AttributesScreenTest, ChangeAllWithEnterAloneStoresZeroInAllSixteenOnly) {
  for (const char* keys : {"I\r\r0\r", "i\r\b\r0\r"}) {
    CharacterRecord record = RecordWithAttributes();
    Console console = MakeTestConsole(keys);
    EditAttributes(console, record);
    CharacterRecord expected = RecordWithAttributes();
    expected.attributes.fill(0);
    expected.baseAttributes.fill(0);
    EXPECT_EQ(record, expected) << keys;
  }
}

TEST(AttributesScreenTest, ChangeAllOffersZeroOnEveryDrawing) {
  CharacterRecord record = RecordWithAttributes();
  // A first change all to 7, then a second one on the same visit.
  Console console = MakeTestConsole("I\r\b7\rI\r");
  EXPECT_THROW(EditAttributes(console, record), RuntimeError);
  EXPECT_EQ(record.attributes[5], 7);
  EXPECT_EQ(record.baseAttributes[7], 7);
  EXPECT_EQ(Row(console, 3), "1. Strength:          7");
  EXPECT_EQ(Row(console, 20), "Change all to 0");
  EXPECT_EQ(WhereX(console), 16);
  EXPECT_EQ(WhereY(console), 20);
}

TEST(AttributesScreenTest, NineAndLettersPastIAreRejectedWithoutRedraw) {
  CharacterRecord record = RecordWithAttributes();
  Console console = MakeTestConsole("9\rJ\rz\r\r0\r");
  EditAttributes(console, record);
  EXPECT_EQ(Row(console, 20), "9");
  EXPECT_EQ(Row(console, 21), "J");
  EXPECT_EQ(Row(console, 22), "z");
  EXPECT_EQ(Row(console, 23), "");
  EXPECT_EQ(Row(console, 24), "0");
  EXPECT_EQ(Row(console, 1), "Which do you Want to Change (0 to Exit)");
  EXPECT_EQ(record, RecordWithAttributes());
}

}  // namespace
}  // namespace brimlo::test
