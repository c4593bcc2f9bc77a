/*
 * Tests the screen that assigns skills to the twelve important-skill entries, the chooser it
 * opens, and the writer of skill names. A menu key selects an entry, the chooser's key supplies a
 * skill number, and the screen is then drawn again with that skill's name. Both steps read keys
 * from the same script, so a key's meaning depends on which of the two is waiting. PickSkill is
 * also run alone on a single byte.
 */
#include "character/important_skills.h"

#include <gtest/gtest.h>

#include <string>

#include "character/skill_names.h"
#include "record_screen_test.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

CharacterRecord RecordWithImportantSkills() {
  CharacterRecord record;
  record.name = "Arlen";
  // 200 has no skill name and so must be drawn as "Unknown". The other numbers differ from each
  // other, so an entry drawn from the wrong index shows.
  record.importantSkills = {0, 9, 2, 3, 4, 5, 6, 7, 18, 200, 32, 28};
  record.skills[13] = {40, 41};
  return record;
}

TEST(ImportantSkillsScreenTest, DrawsThreeGroupsByName) {
  Console console;
  EXPECT_EQ(RunScreen(EditImportantSkills, "0\r", RecordWithImportantSkills(), console), RecordWithImportantSkills());
  ExpectRows(console, 1, {
      "Which do you wish to edit",
      "",
      "Primary Skills",
      "1. Medical",
      "2. Daedric",
      "3. Streetwise",
      "",
      "Major Skills",
      "4. Jumping",
      "5. Orcish",
      "6. Harpy",
      "",
      "Minor Skills",
      "7. Giantish",
      "8. Dragonish",
      "9. Climbing",
      "A. Unknown",
      "B. Blunt",
      "C. Short Blade",
      "0",  // the choice is typed on row 20
  });
}

TEST(ImportantSkillsScreenTest, WriteSkillNameEndsTheLine) {
  Console console = MakeTestConsole("");
  // 34 is the last number with a name and 35 the first without one. Each call ends its line, so
  // three calls leave the cursor at the start of row 4.
  WriteSkillName(console, 34);
  WriteSkillName(console, 35);
  WriteSkillName(console, 255);
  EXPECT_EQ(Row(console, 1), "Critical Strike");
  EXPECT_EQ(Row(console, 2), "Unknown");
  EXPECT_EQ(Row(console, 3), "Unknown");
  EXPECT_EQ(WhereX(console), 1);
  EXPECT_EQ(WhereY(console), 4);
}

// The keys leave out the final 0, which the test adds. Headings and blank lines shift the rows by
// group: entries 0 to 2 are on rows 4 to 6, 3 to 5 on rows 9 to 11, and 6 to 11 on rows 14 to 19.
struct Pick {
  const char* keys;
  int entry;
  std::uint8_t skill;
  int row;
  const char* shown;
};

class ImportantSkillPickTest : public ::testing::TestWithParam<Pick> {};

TEST_P(ImportantSkillPickTest, StoresTheChosenSkillInTheEntry) {
  const Pick pick = GetParam();
  Console console;
  const CharacterRecord record =
      RunScreen(EditImportantSkills, std::string(pick.keys) + "0\r", RecordWithImportantSkills(), console);
  CharacterRecord expected = RecordWithImportantSkills();
  expected.importantSkills[pick.entry] = pick.skill;
  EXPECT_EQ(record, expected);
  EXPECT_EQ(Row(console, pick.row), pick.shown);
}

// Letters count on from 10 in the chooser, so Y is 10 + 24 = 34 and W is 32. In the menu, A to C
// are entries 9 to 11. The 0 after "a" picks skill 0 and does not leave the screen. The pick for
// "b" is the skill already there, so that record must stay as it was.
INSTANTIATE_TEST_SUITE_P(Keys, ImportantSkillPickTest,
                         ::testing::Values(Pick{"C\rY\r", 11, 34, 19, "C. Critical Strike"},
                                           Pick{"1\rd\r", 0, 13, 4, "1. Lockpicking"},
                                           Pick{"a\r0\r", 9, 0, 17, "A. Medical"},
                                           Pick{"b\rW\r", 10, 32, 18, "B. Blunt"},
                                           Pick{"9\r9\r", 8, 9, 16, "9. Daedric"}));

TEST(ImportantSkillsScreenTest, SameSkillMayStandInSeveralEntries) {
  Console console;
  // D is skill 13 in the chooser for either case; 2 and 7 are entries 1 and 6.
  const CharacterRecord record = RunScreen(EditImportantSkills, "2\rD\r7\rd\r0\r", RecordWithImportantSkills(), console);
  EXPECT_EQ(record.importantSkills[1], 13);
  EXPECT_EQ(record.importantSkills[6], 13);
  EXPECT_EQ(Row(console, 5), "2. Lockpicking");
  EXPECT_EQ(Row(console, 14), "7. Lockpicking");
}

TEST(ImportantSkillsScreenTest, KeysPastCAreRejectedWithoutRedraw) {
  // D is a valid chooser key, but the menu must refuse it because its entries end at C.
  ExpectRejectedWithoutRedraw(EditImportantSkills, RecordWithImportantSkills(), "Which do you wish to edit", 20,
                              {"D", "z"});
}

TEST(SkillChooserTest, DrawsTwoColumnsUnderItsTitle) {
  Console console;
  // 200 is no line of the chooser, so getting it back shows that nothing is stored while the
  // chooser still waits.
  EXPECT_EQ(RunScreenUntilKeysEnd(PickSkill, "", 200, console), 200);
  ExpectRows(console, 1, {" Change to what"});
  EXPECT_EQ(Row(console, 2), "0. Medical                     I. Climbing");
  EXPECT_EQ(Row(console, 11), "9. Deaderic                    R. Mysticism");
  EXPECT_EQ(Row(console, 16), "E. Mercantile                  W. Blunt Weapon");
  EXPECT_EQ(Row(console, 18), "G. Stealth                     Y. Critical Strike");
  // The left column has 18 lines and the right 17, so this row has no right half.
  EXPECT_EQ(Row(console, 19), "H. Swimming");
  EXPECT_EQ(WhereX(console), 1);
  EXPECT_EQ(WhereY(console), 20);
}

// Each chooser key stores the skill number of the line it heads (keys 0 to 9
// and A to Y for 0 to 34, lower case alike), and the entry then shows that
// skill's name.
TEST(SkillChooserTest, EveryKeyStoresTheSkillOfItsLine) {
  for (int number = 0; number < kSkillCount; ++number) {
    const char key = static_cast<char>(number < 10 ? '0' + number : 'A' + (number - 10));
    // A digit has no lower case, so digits are simply typed twice.
    const char lower = static_cast<char>(number < 10 ? key : key + ('a' - 'A'));
    for (const char typed : {key, lower}) {
      SCOPED_TRACE(std::string("key ") + typed);
      Console console;
      // The keys end while the screen, drawn again, waits.
      const CharacterRecord record =
          RunScreenUntilKeysEnd(EditImportantSkills, std::string("1\r") + typed + "\r", RecordWithImportantSkills(), console);
      EXPECT_EQ(record.importantSkills[0], number);
      EXPECT_EQ(Row(console, 4), "1. " + std::string(SkillNames[number]));
    }
    // The key heads the line of that number: left column rows 2 to 19 for
    // 0 to 17, right column (character 32) rows 2 to 18 for 18 to 34.
    Console chooser;
    RunScreenUntilKeysEnd(PickSkill, "", 0, chooser);
    const bool left = number < 18;
    // Number 20, key K, is in the right column on row 2 + 20 - 18 = 4. Its text begins at
    // character 32, which is index 31 in the string.
    const std::string line = RowBytes(chooser.screen, 2 + (left ? number : number - 18));
    EXPECT_EQ(line.substr(left ? 0 : 31, 3), std::string(1, key) + ". ") << "skill " << number;
  }
}

TEST(SkillChooserTest, RejectsZAndKeepsAsking) {
  Console console;
  // A valid key ends the chooser by itself, so no closing 0 follows. Z would be number 35, one
  // past the last skill.
  EXPECT_EQ(RunScreen(PickSkill, "Z\rz\r\r5\r", 200, console), 5);
  ExpectRows(console, 20, {"Z", "z", "", "5"});
}

}  // namespace
}  // namespace brimlo::test
