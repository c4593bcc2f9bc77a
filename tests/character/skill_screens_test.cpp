#include "character/skill_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "save_builder.h"
#include "base/runtime_error.h"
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
  record.attributes[7] = 55;
  record.importantSkills[11] = 13;
  return record;
}

// A screen row holding a left entry and a right entry from column 40.
std::string TwoColumns(const std::string& left, const std::string& right) {
  std::string row = left;
  row.resize(39, ' ');
  return row + right;
}

using SkillScreen = void (*)(Console&, CharacterRecord&);

TEST(SkillValuesScreenTest, DrawsBothColumns) {
  CharacterRecord record = RecordWithSkills();
  Console console = MakeTestConsole("0\r");
  EditSkillValues(console, record);

  const std::vector<std::string> expected = {
      "Which do you want to edit (0 to Exit)",
      "",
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
  for (int row = 1; row <= 22; ++row) EXPECT_EQ(Row(console, row), expected[row - 1]) << "row " << row;
  EXPECT_EQ(RowBytes(console.screen, 2), Padded(" "));
  EXPECT_EQ(record, RecordWithSkills());
}

TEST(SkillUseCountersScreenTest, ShowsCountersAndItsOwnKeyALabel) {
  CharacterRecord record = RecordWithSkills();
  Console console = MakeTestConsole("0\r");
  EditSkillUseCounters(console, record);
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
  const std::string keys = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (const bool values : {true, false}) {
    const SkillScreen screen = values ? EditSkillValues : EditSkillUseCounters;
    for (int skill = 0; skill < kSkillCount; ++skill) {
      const bool left = skill < 18;
      const int row = 3 + (left ? skill : skill - 18);
      const int numberColumn = left ? 17 : 56;
      const char key = skill % 2 == 0 ? keys[skill] : static_cast<char>(keys[skill] >= 'A' ? keys[skill] + ('a' - 'A') : keys[skill]);
      const std::string shown = std::to_string(values ? RecordWithSkills().skills[skill].value
                                                      : RecordWithSkills().skills[skill].useCounter);

      CharacterRecord waiting = RecordWithSkills();
      Console editing = MakeTestConsole(std::string(1, key) + "\r");
      EXPECT_THROW(screen(editing, waiting), RuntimeError);
      EXPECT_EQ(WhereX(editing), numberColumn + static_cast<int>(shown.size())) << key;
      EXPECT_EQ(WhereY(editing), row) << key;

      CharacterRecord record = RecordWithSkills();
      Console console = MakeTestConsole(std::string(1, key) + "\r\b\b\b-777\r0\r");
      screen(console, record);
      CharacterRecord expected = RecordWithSkills();
      (values ? expected.skills[skill].value : expected.skills[skill].useCounter) = -777;
      EXPECT_EQ(record, expected) << key;
      EXPECT_EQ(RowBytes(console.screen, row).substr(numberColumn - 1, 5), "-777 ") << key;
    }
  }
}

TEST(SkillScreensTest, LockpickingAndMercantileLandAtTheirFileOffsets) {
  constexpr std::size_t kAnchor = 4000;
  constexpr std::size_t kSize = 6000;
  TempGameDirectory game;
  SaveBuilder save(kSize, 0x5A);
  save.Character(kAnchor, RecordWithSkills());
  game.WriteFile("SAVE0/SAVETREE.DAT", save.Data());
  const std::string path = game.Path() + "SAVE0/SAVETREE.DAT";

  CharacterRecord record = LoadCharacterRecord(path, kAnchor);
  Console values = MakeTestConsole("e\r\b\b\b1000\rF\r\b\b\b2000\r0\r");
  EditSkillValues(values, record);
  Console counters = MakeTestConsole("E\r\b\b\b-3\rf\r\b\b\b4444\r0\r");
  EditSkillUseCounters(counters, record);
  StoreCharacterRecord(path, kAnchor, record);

  std::vector<std::uint8_t> expected = save.Data();
  const auto putWord = [&expected](std::size_t at, std::int16_t v) {
    expected[at] = static_cast<std::uint8_t>(v & 0xFF);
    expected[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  };
  putWord(kAnchor + 235, 1000);  // Lockpicking value
  putWord(kAnchor + 237, -3);    // Lockpicking use counter
  putWord(kAnchor + 241, 2000);  // Mercantile value
  putWord(kAnchor + 243, 4444);  // Mercantile use counter
  const std::vector<std::uint8_t> stored = game.ReadFile("SAVE0/SAVETREE.DAT");
  ASSERT_EQ(stored.size(), expected.size());
  for (std::size_t at = 0; at < expected.size(); ++at)
    EXPECT_EQ(stored[at], expected[at]) << "byte at anchor + " << static_cast<long>(at) - static_cast<long>(kAnchor);
}

struct ChangeAll {
  const char* name;
  SkillScreen screen;
  std::int16_t SkillEntry::*changed;
};

class SkillChangeAllTest : public ::testing::TestWithParam<ChangeAll> {};

TEST_P(SkillChangeAllTest, ChangesOneHalfOfEverySkillOnly) {
  const ChangeAll param = GetParam();
  for (const char* keys : {"~\r\b42\r0\r", "`\r42\r0\r"}) {  // the editor starts from 0
    CharacterRecord record = RecordWithSkills();
    Console console = MakeTestConsole(keys);
    param.screen(console, record);
    CharacterRecord expected = RecordWithSkills();
    for (SkillEntry& entry : expected.skills) entry.*param.changed = 42;
    EXPECT_EQ(record, expected) << keys;
  }
}

TEST_P(SkillChangeAllTest, OffersTheLastNumberUntilTheScreenIsLeft) {
  const ChangeAll param = GetParam();
  CharacterRecord record = RecordWithSkills();
  // A first change all to 42, then a second one on the same visit.
  Console console = MakeTestConsole("~\r\b42\r`\r");
  EXPECT_THROW(param.screen(console, record), RuntimeError);
  EXPECT_EQ(Row(console, 22), "Change all to What 42");
  EXPECT_EQ(WhereX(console), 22);
  EXPECT_EQ(WhereY(console), 22);

  // Leaving and coming back offers 0 again.
  Console again = MakeTestConsole("~\r\b42\r0\r`\r");
  param.screen(again, record);
  EXPECT_THROW(param.screen(again, record), RuntimeError);
  EXPECT_EQ(Row(again, 22), "Change all to What 0");
  EXPECT_EQ(WhereX(again), 21);
}

INSTANTIATE_TEST_SUITE_P(Screens, SkillChangeAllTest,
                         ::testing::Values(ChangeAll{"Values", EditSkillValues, &SkillEntry::value},
                                           ChangeAll{"UseCounters", EditSkillUseCounters, &SkillEntry::useCounter}),
                         [](const ::testing::TestParamInfo<ChangeAll>& info) { return info.param.name; });

TEST(SkillScreensTest, OtherPunctuationIsRejectedWithoutRedraw) {
  for (const char* rejected : {"!", "-", "^", "'", "{", "|", "}", "@"}) {
    CharacterRecord record = RecordWithSkills();
    Console console = MakeTestConsole(std::string(rejected) + "\r\r0\r");
    EditSkillValues(console, record);
    EXPECT_EQ(Row(console, 22), rejected);
    EXPECT_EQ(Row(console, 23), "");
    EXPECT_EQ(Row(console, 24), "0");
    EXPECT_EQ(Row(console, 21), "~,`. Change All");
    EXPECT_EQ(record, RecordWithSkills());
  }
}

}  // namespace
}  // namespace brimlo::test
