/*
 * Checks two skill screens, one editing the values and one the use counters, which share layout
 * and keys but change different halves of a SkillEntry. The tests compare drawn rows, whole
 * returned records and, for two skills, the bytes in a save. Key, row and column all follow from a
 * skill's index, so moving a skill shifts all three. The Change All tests run once per screen and
 * also cover the number its prompt remembers during a visit.
 */
#include "character/skill_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_screen_test.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

// Values 100 + k and counters 500 + k, so every number on screen names its
// skill; Medical holds -1 in both halves.
CharacterRecord RecordWithSkills() {
  CharacterRecord record;
  record.name = "Arlen";
  record.className = "Spellsword";
  for (int k = 0; k < kSkillCount; ++k)
    record.skills[k] = {static_cast<std::int16_t>(100 + k), static_cast<std::int16_t>(500 + k)};
  record.skills[0] = {-1, -1};
  // Non-zero data outside the skills, so that a screen that cleared it would fail the whole-record
  // comparisons.
  record.attributes[7] = 55;
  record.importantSkills[11] = 13;
  return record;
}

// A screen row holding a left entry and a right entry from column 40.
std::string TwoColumns(const std::string& left, const std::string& right) {
  std::string row = left;
  // Pads a short left entry to 39 characters so the right one starts at column 40; a longer one
  // would be cut.
  row.resize(39, ' ');
  return row + right;
}

using SkillScreen = RecordScreen<CharacterRecord>;

TEST(SkillValuesScreenTest, DrawsBothColumns) {
  Console console;
  EXPECT_EQ(RunScreen(EditSkillValues, "0\r", RecordWithSkills(), console), RecordWithSkills());
  const std::vector<std::string> expected = {
      "Which do you want to edit (0 to Exit)",
      " ",
      TwoColumns("1. Medical      -1", "J. Climing      118"),
      TwoColumns("2. Etiquette    101", "K. Backstabbing 119"),
      TwoColumns("3. Streetwise   102", "L. Dodging      120"),
      TwoColumns("4. Jumping      103", "M. Running      121"),
      TwoColumns("5. Orcish       104", "N. Destruction  122"),
      TwoColumns("6. Harpy        105", "O. Restoration  123"),
      TwoColumns("7. Giantish     106", "P. Illusion     124"),
      TwoColumns("8. Dragonish    107", "Q. Alteration   125"),
      TwoColumns("9. Nymph        108", "R. Thaumaturgy  126"),
      TwoColumns("A. Deadric      109", "S. Mysticism    127"),
      TwoColumns("B. Spriggan     110", "T. Short Blade  128"),
      TwoColumns("C. Centauran    111", "U. Long Blade   129"),
      TwoColumns("D. Impish       112", "V. Hand to Hand 130"),
      TwoColumns("E. Lockpicking  113", "W. Axe          131"),
      TwoColumns("F. Mercantile   114", "X. Blunt Weapon 132"),
      TwoColumns("G. Pickpocket   115", "Y. Archery      133"),
      TwoColumns("H. Stealth      116", "Z. Crit. Strike 134"),
      "I. Swimming     117",
      "~,`. Change All",
      "0",  // the choice is typed on row 22
  };
  ExpectRows(console, 1, expected);
}

// Key A reads Deaderic here and Deadric on the values screen, so the two label sets cannot be
// merged without failing a test. J shows 518 because it is skill 18, counted from 0.
TEST(SkillUseCountersScreenTest, ShowsCountersAndItsOwnKeyALabel) {
  Console console;
  RunScreen(EditSkillUseCounters, "0\r", RecordWithSkills(), console);
  EXPECT_EQ(Row(console, 1), "Which do you want to edit (0 to Exit)");
  EXPECT_EQ(Row(console, 3), TwoColumns("1. Medical      -1", "J. Climing      518"));
  EXPECT_EQ(Row(console, 12), TwoColumns("A. Deaderic     509", "S. Mysticism    527"));
  EXPECT_EQ(Row(console, 19), TwoColumns("H. Stealth      516", "Z. Crit. Strike 534"));
  EXPECT_EQ(Row(console, 20), "I. Swimming     517");
  EXPECT_EQ(Row(console, 21), "~,`. Change All");
}

// Every key edits the number shown beside its label: the editor starts
// there, and after the edit the redrawn row shows the new number there.
TEST(SkillScreensTest, EachKeyEditsTheNumberBesideItsLabel) {
  // A character's position is its skill's index: 1 is skill 0, A is skill 9 and Z is skill 34.
  const std::string keys = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (const bool values : {true, false}) {
    const SkillScreen screen = values ? EditSkillValues : EditSkillUseCounters;
    for (int skill = 0; skill < kSkillCount; ++skill) {
      // The left column holds skills 0 to 17 on rows 3 to 20; the right one starts again at row 3
      // with skill 18.
      const bool left = skill < 18;
      const int row = 3 + (left ? skill : skill - 18);
      const int numberColumn = left ? 17 : 56;
      // Odd skills use the lower-case letter, so both cases are tried: skill 9 is chosen with a,
      // skill 10 with B.
      const char key = skill % 2 == 0 ? keys[skill] : static_cast<char>(keys[skill] >= 'A' ? keys[skill] + ('a' - 'A') : keys[skill]);
      const std::string shown = std::to_string(values ? RecordWithSkills().skills[skill].value
                                                      : RecordWithSkills().skills[skill].useCounter);
      SCOPED_TRACE(std::string("key ") + key);
      const std::string choice(1, key);
      // Three backspaces clear a three-digit number; for Medical's -1 the third finds nothing left
      // to erase.
      ExpectEditsInPlace(screen, RecordWithSkills(), numberColumn,
                         {choice, row, shown, "\b\b\b-777",
                          [values, skill](CharacterRecord& r) {
                            (values ? r.skills[skill].value : r.skills[skill].useCounter) = -777;
                          },
                          "-777 "});
    }
  }
}

TEST(SkillScreensTest, LockpickingAndMercantileLandAtTheirFileOffsets) {
  const RecordFile file(RecordWithSkills());
  // Both screens on the record loaded once, then one store.
  file.Edit("e\r\b\b\b1000\rF\r\b\b\b2000\r0\r" "E\r\b\b\b-3\rf\r\b\b\b4444\r0\r",
            [](Console& console, CharacterRecord& record) {
              // This call reads up to its 0 and Enter; the rest of the keys are left for the next
              // screen.
              EditSkillValues(console, record);
              EditSkillUseCounters(console, record);
            });
  // A value and its counter take four bytes, but the two skills lie six apart, and the two bytes
  // between must keep what they held. 1000 is 0x03E8, stored as E8 03.
  EXPECT_EQ(file.Contents(), file.OriginalWith({
                                 {235, {0xE8, 0x03}},  // Lockpicking value 1000
                                 {237, {0xFD, 0xFF}},  // Lockpicking use counter -3
                                 {241, {0xD0, 0x07}},  // Mercantile value 2000
                                 {243, {0x5C, 0x11}},  // Mercantile use counter 4444
                             }));
}

struct ChangeAll {
  const char* name;
  SkillScreen screen;
  // Points at the half the screen changes, so one test body can build the expected record for
  // both.
  std::int16_t SkillEntry::*changed;
};

class SkillChangeAllTest : public ::testing::TestWithParam<ChangeAll> {};

TEST_P(SkillChangeAllTest, ChangesOneHalfOfEverySkillOnly) {
  const ChangeAll param = GetParam();
  // The first script erases the offered 0; the second types after it, and 042 also reads as 42.
  for (const char* keys : {"~\r\b42\r0\r", "`\r42\r0\r"}) {  // the editor starts from 0
    SCOPED_TRACE(keys);
    CharacterRecord expected = RecordWithSkills();
    for (SkillEntry& entry : expected.skills) entry.*param.changed = 42;
    Console console;
    EXPECT_EQ(RunScreen(param.screen, keys, RecordWithSkills(), console), expected);
  }
}

TEST_P(SkillChangeAllTest, OffersTheLastNumberUntilTheScreenIsLeft) {
  const ChangeAll param = GetParam();
  // A first change all to 42, then a second one on the same visit.
  Console console;
  // The keys run out at the second prompt, which leaves it on screen with the offered 42
  // untouched.
  CharacterRecord record = RunScreenUntilKeysEnd(param.screen, "~\r\b42\r`\r", RecordWithSkills(), console);
  EXPECT_EQ(Row(console, 22), "Change all to What 42");
  EXPECT_EQ(WhereX(console), 22);
  EXPECT_EQ(WhereY(console), 22);

  // Leaving and coming back offers 0 again.
  Console again = MakeTestConsole("~\r\b42\r0\r`\r");
  // Both visits use one console and one record, so a 42 kept past the exit would show in the
  // second.
  param.screen(again, record);
  ExpectEndOfKeys([&] { param.screen(again, record); });
  EXPECT_EQ(Row(again, 22), "Change all to What 0");
  EXPECT_EQ(WhereX(again), 21);
}

INSTANTIATE_TEST_SUITE_P(Screens, SkillChangeAllTest,
                         ::testing::Values(ChangeAll{"Values", EditSkillValues, &SkillEntry::value},
                                           ChangeAll{"UseCounters", EditSkillUseCounters, &SkillEntry::useCounter}),
                         [](const ::testing::TestParamInfo<ChangeAll>& caseInfo) { return caseInfo.param.name; });

TEST(SkillScreensTest, OtherPunctuationIsRejectedWithoutRedraw) {
  // ^ and @ are what ~ and ` become when 32 is subtracted, as upper-casing a letter does, so a
  // screen that folded punctuation as well would mix them up.
  for (const char* rejected : {"!", "-", "^", "'", "{", "|", "}", "@"}) {
    SCOPED_TRACE(rejected);
    const Console console = ExpectRejectedWithoutRedraw(EditSkillValues, RecordWithSkills(),
                                                        "Which do you want to edit (0 to Exit)", 22, {rejected, ""});
    EXPECT_EQ(Row(console, 21), "~,`. Change All");
  }
}

}  // namespace
}  // namespace brimlo::test
