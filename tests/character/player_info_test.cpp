/*
 * Drives the character screen and its race and speed pickers with scripted keys, then compares the
 * screen rows, the cursor and the edited record with what is expected. Most tests start from the
 * same sample record, run a screen on it and check the whole record, so a change to a neighbouring
 * field fails too. A script has to end with "0" to leave the main screen; tests that want to look
 * at an open editor or picker let the keys run out there instead. The last tests go one step
 * further and follow a key into the bytes of a save file.
 */
#include "character/player_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "record_screen_test.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

using CharacterEdit = EditCase<CharacterRecord>;

CharacterRecord SampleRecord() {
  CharacterRecord record;
  record.name = "Aldric";
  record.className = "Spellsword";
  record.race = 3;
  record.secondRace = 8;
  record.sex = 1;
  record.faceNumber = 7;
  record.speedSetting = 2;
  record.levelUpModifier = 12;
  record.hitPointsAtLevelUp = 9;
  // Indexed in screen order, A for [0] to E for [4]. -32768 is the lowest value a signed 16-bit
  // word holds and, with six characters, the widest text among the five.
  record.reputation = {-120, 15, 0, 33, -32768};
  return record;
}

TEST(PlayerInfoScreen, DrawsEveryRowWithItsValueAtColumn32) {
  Console console;
  RunScreen(EditPlayerInfo, "0\r", SampleRecord(), console);
  ExpectRows(console, 1, {
      " Which do you want to change (0 to exit)",
      " ",
      "1. Name                        Aldric",
      "2. Class                       Spellsword",
      "3. Race                        Dark Elf",
      "4. 2nd Race (for vamps/lycan)  Vampire",
      "5. Sex                         Female",
      "6. Face number:                7",
      "7. Speed Setting:              Average",
      "8. Levup Modifier              12",
      "9. Hit points at level up      9",
      "A. Rep with Underworld         -120",
      "B. Rep with Nobility           15",
      "C. Rep with Scholars           0",
      "D. Rep with Merchants          33",
      "E. Rep with Commoners          -32768",
  });
  // The choice is typed on the line after the last row.
  EXPECT_EQ(Row(console, 17), "0");
  // Two heading rows and fourteen menu rows put the choice on row 17; its Enter then moves the
  // cursor to the start of row 18.
  EXPECT_EQ(WhereX(console), 1);
  EXPECT_EQ(WhereY(console), 18);
}

// 11 and 5 are the first codes past the last race (10, Wereboar) and the last speed (4, Slowest);
// 255 is the highest a byte can hold.
TEST(PlayerInfoScreen, CodesWithoutANameShowUnknown) {
  CharacterRecord record = SampleRecord();
  record.race = 11;
  record.secondRace = 255;
  record.speedSetting = 5;
  Console console;
  RunScreen(EditPlayerInfo, "0\r", record, console);
  EXPECT_EQ(Row(console, 5), "3. Race                        Unknown");
  EXPECT_EQ(Row(console, 6), "4. 2nd Race (for vamps/lycan)  Unknown");
  EXPECT_EQ(Row(console, 9), "7. Speed Setting:              Unknown");
}

// A name or class read from the save that is longer than its row (a record
// whose name runs on to the first zero far past its field) is cut at column
// 80: every row keeps its place, and the class is edited on its own row.
TEST(PlayerInfoScreen, LongTextsFromTheSaveKeepEveryRowInPlace) {
  // Both texts are longer than the 49 cells from column 32 to column 80, so a row written without
  // a cut would wrap and push the later rows down.
  CharacterRecord record = SampleRecord();
  record.name = std::string(100, 'N');
  record.className = std::string(60, 'C');
  Console console;
  RunScreenUntilKeysEnd(EditPlayerInfo, "2\r", record, console);  // waiting in the class editor
  ExpectRows(console, 3, {
      "1. Name                        " + std::string(49, 'N'),
      "2. Class                       " + std::string(49, 'C'),  // the editor's text to column 79
      "3. Race                        Dark Elf",
  });
  // The editor shows 48 characters, in columns 32 to 79, and keeps column 80 for the cursor. The C
  // in that last cell comes from the menu row drawn before the editor opened.
  EXPECT_EQ(WhereX(console), 80);
  EXPECT_EQ(WhereY(console), 4);

  // The class shortened to fit, and a name accented letters cannot enter.
  const CharacterRecord edited =
      RunScreen(EditPlayerInfo,
                "2\r" + std::string(50, '\b') + "\x82t\xE9\r1\r" + std::string(96, '\b') + "J\x82r\x93me\r0\r", record,
                console);
  // Backspace works on the whole stored text, not just the visible part: 60 characters less 50
  // leave ten, and the three typed bytes make 13, within the limit of 14.
  EXPECT_EQ(edited.className, std::string(10, 'C') + "\x82t\xE9");
  // 100 characters less 96 leave four. The name editor ignores the bytes 0x82 and 0x93, so only J,
  // r, m and e are added.
  EXPECT_EQ(edited.name, "NNNNJrme");
}

// "F" is the first letter after the last menu key, E. The five rejected lines stand on rows 17 to
// 21 and the final "0" on row 22, so nothing scrolls and the title can still be checked on row 1.
TEST(PlayerInfoScreen, KeysOutsideTheMenuAreRejectedWithoutRedrawing) {
  ExpectRejectedWithoutRedraw(EditPlayerInfo, SampleRecord(), " Which do you want to change (0 to exit)", 17,
                              {"F", "f", "Z", "", "-"});
}

class PlayerInfoEdit : public testing::TestWithParam<CharacterEdit> {};

// Every value starts at column 32.
TEST_P(PlayerInfoEdit, EditsInPlaceWithinItsWidth) {
  // The check runs the screen twice: once with keys that stop inside the editor, to see its row,
  // starting text and cursor, and once through Enter and "0", to see what is stored.
  ExpectEditsInPlace(EditPlayerInfo, SampleRecord(), 32, GetParam());
}

// Typed text is first cut to the field's width, then numbers wrap to the size of the field. "2999"
// keeps three characters, and 299 modulo 256 is 43; "-1234567" keeps "-123456", and adding 131072
// gives 7616. Cases without Retyped append to the old text, so "3" after "33" gives 333. A
// lower-case key must reach the same field as its capital.
INSTANTIATE_TEST_SUITE_P(
    Fields, PlayerInfoEdit,
    testing::Values(
        CharacterEdit{"1", 3, "Aldric", Retyped("ABCDEFGHIJKLMNOPQRSTUVWXY"),
                 [](CharacterRecord& r) { r.name = "ABCDEFGHIJKLMNOPQRST"; }},
        // A name left empty is not taken: the record keeps (and shows) its name.
        CharacterEdit{"1", 3, "Aldric", Retyped(""), [](CharacterRecord&) {}, "Aldric"},
        CharacterEdit{"2", 4, "Spellsword", Retyped("ABCDEFGHIJKLMNOPQRST"),
                 [](CharacterRecord& r) { r.className = "ABCDEFGHIJKLMN"; }},
        CharacterEdit{"6", 8, "7", Retyped("123"), [](CharacterRecord& r) { r.faceNumber = 12; }},
        CharacterEdit{"8", 10, "12", Retyped("2999"), [](CharacterRecord& r) { r.levelUpModifier = 43; }},
        CharacterEdit{"9", 11, "9", Retyped("3000"), [](CharacterRecord& r) { r.hitPointsAtLevelUp = 44; }},
        // Seven characters at most: "-123456", taken modulo 65536.
        CharacterEdit{"A", 12, "-120", Retyped("-1234567"), [](CharacterRecord& r) { r.reputation[0] = 7616; }},
        CharacterEdit{"a", 12, "-120", Retyped("-42"), [](CharacterRecord& r) { r.reputation[0] = -42; }},
        CharacterEdit{"B", 13, "15", Retyped("1000"), [](CharacterRecord& r) { r.reputation[1] = 1000; }},
        CharacterEdit{"b", 13, "15", Retyped("-1"), [](CharacterRecord& r) { r.reputation[1] = -1; }},
        CharacterEdit{"C", 14, "0", Retyped("-7"), [](CharacterRecord& r) { r.reputation[2] = -7; }},
        CharacterEdit{"c", 14, "0", "5", [](CharacterRecord& r) { r.reputation[2] = 5; }},
        CharacterEdit{"D", 15, "33", "3", [](CharacterRecord& r) { r.reputation[3] = 333; }},
        CharacterEdit{"d", 15, "33", Retyped("-300"), [](CharacterRecord& r) { r.reputation[3] = -300; }},
        CharacterEdit{"E", 16, "-32768", Retyped("32767"), [](CharacterRecord& r) { r.reputation[4] = 32767; }},
        CharacterEdit{"e", 16, "-32768", "\b7", [](CharacterRecord& r) { r.reputation[4] = -32767; }}));

// The stored byte and the text on row 7, before and after the menu key 5 is used once.
struct SexCase {
  std::uint8_t before;
  std::string_view shownBefore;
  std::uint8_t after;
  std::string_view shownAfter;
};

class PlayerInfoSex : public testing::TestWithParam<SexCase> {};

TEST_P(PlayerInfoSex, ShowsValueModuloTwoAndTogglesOneToZeroElseToOne) {
  const SexCase& c = GetParam();
  CharacterRecord record = SampleRecord();
  record.sex = c.before;
  Console console;
  RunScreen(EditPlayerInfo, "0\r", record, console);
  EXPECT_EQ(Row(console, 7), "5. Sex                         " + std::string(c.shownBefore));

  // Key 5 opens no editor: the value changes at once and the menu is drawn again, so the next line
  // is already the "0" that leaves.
  const CharacterRecord toggled = RunScreen(EditPlayerInfo, "5\r0\r", record, console);
  EXPECT_EQ(toggled.sex, c.after);
  EXPECT_EQ(Row(console, 7), "5. Sex                         " + std::string(c.shownAfter));
}

// 2 and 3 set the two rules apart. The text follows the lowest bit, but only an exact 1 turns into
// 0, so 3 becomes 1 and the row reads "Female" both times.
INSTANTIATE_TEST_SUITE_P(Values, PlayerInfoSex,
                         testing::Values(SexCase{0, "Male", 1, "Female"}, SexCase{1, "Female", 0, "Male"},
                                         SexCase{2, "Male", 1, "Female"}, SexCase{3, "Female", 1, "Female"}));

// The two race fields hold different codes, 11 and 8, so the picker's first row tells which of
// them it was given. The keys end inside the picker to keep that row on the screen.
TEST(PlayerInfoScreen, RacePickerNamesTheFieldBeingChanged) {
  CharacterRecord record = SampleRecord();
  record.race = 11;
  Console console;
  RunScreenUntilKeysEnd(EditPlayerInfo, "3\r", record, console);
  EXPECT_EQ(Row(console, 1), "Your Current Race is Unknown");

  RunScreenUntilKeysEnd(EditPlayerInfo, "4\r", record, console);
  EXPECT_EQ(Row(console, 1), "Your Current Race is Vampire");
}

// Each picked code differs from the sample's value for that field (3, 8 and 2), so a picker that
// stored nothing would fail. Comparing whole records also catches a race stored in the other race
// field.
TEST(PlayerInfoScreen, PickersStoreIntoTheirOwnField) {
  struct Case {
    std::string_view keys;
    void (*expect)(CharacterRecord&);
  };
  const Case cases[] = {
      {"3\rA\r0\r", [](CharacterRecord& r) { r.race = 10; }},
      {"4\ra\r0\r", [](CharacterRecord& r) { r.secondRace = 10; }},
      {"3\r0\r0\r", [](CharacterRecord& r) { r.race = 0; }},
      {"4\r9\r0\r", [](CharacterRecord& r) { r.secondRace = 9; }},
      // The speed picker's 0 stores "Fastest"; only the second 0 leaves the screen.
      {"7\r0\r0\r", [](CharacterRecord& r) { r.speedSetting = 0; }},
      {"7\r4\r0\r", [](CharacterRecord& r) { r.speedSetting = 4; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Console console;
    const CharacterRecord record = RunScreen(EditPlayerInfo, c.keys, SampleRecord(), console);
    CharacterRecord expected = SampleRecord();
    c.expect(expected);
    EXPECT_EQ(record, expected);
  }
}

// The list fills rows 1 to 14. "B", an empty line and "b" are refused and stay on rows 15 to 17,
// each next line going below; "a" counts as "A" and returns 10.
TEST(RacePicker, ListsTheRacesAndTakesOnlyItsKeys) {
  Console console;
  EXPECT_EQ(RunScreen(PickRace, "B\r\rb\ra\r", 3, console), 10);
  ExpectRows(console, 1, {
      "Your Current Race is Dark Elf",
      " ",
      "Which race do you wish to change to ",
      "0. Breton",
      "1. Redguard",
      "2. Nord",
      "3. Dark Elf",
      "4. High Elf",
      "5. Wood Elf",
      "6. Khajitt",
      "7. Argonian",
      "8. Vampire",
      "9. Werewolf",
      "A. Wereboar",
      "B",
      "",
      "b",
      "a",
  });
}

// The starting code 9 is not a listed speed, so the 3 returned can only come from the key. "5",
// one past the last entry, is refused and stays on row 8.
TEST(SpeedPicker, ListsTheSpeedsAndTakesOnly0To4) {
  Console console;
  EXPECT_EQ(RunScreen(PickSpeed, "5\r3\r", 9, console), 3);
  ExpectRows(console, 1, {
      "Change speed to what",
      " ",
      "0. Fastest",
      "1. Faster",
      "2. Average",
      "3. Slower",
      "4. Slowest",
      "5",
      "3",
  });
}

TEST(NameWriters, WriteTheNameOrUnknownAndEndTheLine) {
  struct Case {
    void (*write)(Console&, std::uint8_t);
    std::uint8_t code;
    std::string_view name;
  };
  const Case cases[] = {
      {WriteRaceName, 0, "Breton"},   {WriteRaceName, 7, "Argonain"},  {WriteRaceName, 10, "Wereboar"},
      {WriteRaceName, 11, "Unknown"}, {WriteRaceName, 255, "Unknown"}, {WriteSpeedName, 0, "Fastest"},
      {WriteSpeedName, 4, "Slowest"}, {WriteSpeedName, 5, "Unknown"},  {WriteSpeedName, 255, "Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Console console = MakeTestConsole("");
    // Starting away from column 1 shows that the name is written at the cursor, after four blank
    // cells, and that the line end returns to column 1 of the next row.
    GotoXY(console, 5, 3);
    c.write(console, c.code);
    EXPECT_EQ(Row(console, 3), "    " + std::string(c.name));
    EXPECT_EQ(WhereX(console), 1);
    EXPECT_EQ(WhereY(console), 4);
  }
}

// From a key on the screen to the bytes in the save.
CharacterRecord FileRecord() {
  // A name that fills its field leaves old letters behind any shorter one, which the padding test
  // below relies on.
  CharacterRecord record = SampleRecord();
  record.name = "Aldric of Wayrest II";  // the full 20 characters
  return record;
}

// Offsets count from the start of the record. Only the two ends trade places: reputation[0] is at
// 153 and reputation[4] at 145, while B, C and D keep their order between them.
TEST(PlayerInfoFile, EachReputationKeyLandsInItsOwnWord) {
  struct Case {
    std::string_view choice;
    int offset;
  };
  // The file holds the words Commoners first, the screen Underworld first.
  const Case cases[] = {{"E", 145}, {"B", 147}, {"C", 149}, {"D", 151}, {"A", 153}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    // A new file for each key keeps one edit from showing up in the next comparison.
    const RecordFile file(FileRecord());
    file.Edit(std::string(c.choice) + "\r" + Retyped("-300") + "\r0\r", EditPlayerInfo);
    // -300 is 65236 as an unsigned word, or 0xFED4, and the file holds the low byte first. The
    // whole file is compared, so a stray write outside the record fails as well.
    EXPECT_EQ(file.Contents(), file.OriginalWith(c.offset, {0xD4, 0xFE}));
  }
}

// The field is 21 bytes, 20 characters and a closing zero. Writing only "Bob" and one zero would
// leave the tail of the old name after it, so all 18 bytes behind "Bob" must be zero.
TEST(PlayerInfoFile, ShortenedNameIsWrittenPaddedWithZeros) {
  const RecordFile file(FileRecord());
  file.Edit("1\r" + std::string(20, '\b') + "Bob\r0\r", EditPlayerInfo);
  FileBytes name = {'B', 'o', 'b'};
  name.resize(21, 0);
  EXPECT_EQ(file.Contents(), file.OriginalWith(0, name));
}

}  // namespace
}  // namespace brimlo::test
