/*
 * Plays scripted key presses into the monster browser and the monster editor on a test console,
 * then checks the screen rows, the cursor and the records left behind. The browser tests build a
 * list of made-up monsters in memory, and most stop when the keys run out, so the screen is
 * examined at the point where the next key would be read. The editor tests at the end run on whole
 * saves instead, and compare the file's bytes with the original or with an expected copy in which
 * the changed monsters are written anew. Expected screens come from the same records that fill the
 * list, so a changed record layout must be followed in both helpers.
 */
#include "monsters/monster_browser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "end_of_keys.h"
#include "found_record_lists.h"
#include "nothing_found_test.h"
#include "generated_save.h"
#include "record_screen_test.h"
#include "save_bytes.h"
#include "source_place.h"
#include "temp_game_directory.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

constexpr std::string_view kSearchHeading = "Searching for Monster Data (this will take a while)";

// A monster whose values differ from every other monster's below, so a
// screen opened on the wrong one shows.
CharacterRecord Monster(std::string name, std::string className, std::int16_t base) {
  CharacterRecord monster;
  monster.name = std::move(name);
  monster.className = std::move(className);
  // The two rows run in opposite directions from the base: for base 60 the attributes are 60 to 67
  // and the base attributes 60 down to 53. They agree at index 0 alone, so a screen that mixes
  // them up shows from the second one on.
  for (int i = 0; i < 8; ++i) {
    monster.attributes[i] = static_cast<std::int16_t>(base + i);
    monster.baseAttributes[i] = static_cast<std::int16_t>(base - i);
  }
  monster.gold = base * 10;
  monster.level = static_cast<std::uint8_t>(base / 10);
  monster.currentHitPoints = static_cast<std::int16_t>(base + 30);
  monster.maxHitPoints = static_cast<std::int16_t>(base + 40);
  // Value and use counter grow at different rates, so they differ for every skill but the first.
  // With base 60, skill 13 has the value 73 and skill 14 the counter 60 + 2 * 14 = 88, the numbers
  // the character screen test looks for.
  for (int k = 0; k < kSkillCount; ++k) {
    monster.skills[static_cast<std::size_t>(k)] = {static_cast<std::int16_t>(base + k),
                                                   static_cast<std::int16_t>(base + 2 * k)};
  }
  // This byte and the important skills are the same for every monster, so they cannot tell one
  // monster from another. 0x10 has just the fifth flag on; turning on the first flag as well gives
  // 0x11.
  monster.advantageFlags[9] = 0x10;
  monster.importantSkills = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  return monster;
}

// The bases 50, 60 and 70 give strengths of 50, 60 and 70 and gold of 500, 600 and 700. A new
// record is made on every call, so tests can compare an edited list with an untouched monster.
CharacterRecord OrcSentry() { return Monster("Orc Sentry", "Warrior", 50); }
CharacterRecord GiantBat() { return Monster("Giant Bat", "Monster", 60); }
CharacterRecord Wraith() { return Monster("Wraith", "Mage", 70); }

// A list holding the monsters in order, at anchors 1000, 2000, 3000...
MonsterList MakeList(const std::vector<CharacterRecord>& monsters) { return MakeFoundRecordList(monsters, 1000, 1000); }

// The monsters of the list as edited, first to last.
std::vector<CharacterRecord> Edited(const MonsterList& list) { return EditedRecords(list); }

std::int32_t CountOf(const MonsterList& list) { return FoundRecordCount(list); }

// Browses the list with `keys` that end while the browser waits for a choice.
Console BrowseUntilKeysEnd(MonsterList& list, std::string_view keys,
                           SourcePlace where = SourcePlace::Current()) {
  Console console = MakeTestConsole(keys);
  // A new, empty find text for each run keeps a search made in one case from reaching the next.
  std::string findText;
  // The place defaults to the line that called this helper, so a failure points at the test and
  // not at this line.
  ExpectEndOfKeys([&] { BrowseMonsters(console, list, CountOf(list), findText); }, where);
  return console;
}

// The monster screen's rows 1 to 17 for a monster.
std::vector<std::string> ScreenRows(std::string_view numberRow, const CharacterRecord& monster, RecordOffset anchor) {
  // The first entry is row 1, so entry 3 is the name on row 4. Name and class carry a blank after
  // them on the screen, which the expected rows must keep.
  return {
      "Brimlo v2.0f by Quenwick",
      " ",
      std::string(numberRow),
      "Name:      " + monster.name + " ",
      "Class:     " + monster.className + " ",
      " ",
      "File location: " + std::to_string(anchor),
      " ",
      "Which do you wish to edit (0 to exit)",
      "1. Player info",
      "2. Player Attributes",
      "3. Important skills",
      "4. Skill info",
      "5. Skill use Counters",
      "6. Advantages and Disadvantages",
      "7. Save Game Variables",
      " ",
  };
}

TEST(MonsterScreen, TheOnlyMonsterHasNoNextOrPreviousLineAndReadsTheChoiceOnRow18) {
  // N, P and their lower-case forms do nothing on the only monster; 8 and 9
  // only draw the screen again.
  for (const std::string_view keys : {"", "N\rP\rn\rp\r8\r9\r"}) {
    SCOPED_TRACE(keys);
    MonsterList list = MakeList({OrcSentry()});
    const Console console = BrowseUntilKeysEnd(list, keys);
    ExpectRows(console, 1, ScreenRows("Monster number   1 out of   1", OrcSentry(), 1000));
    // With neither a next nor a previous line, everything between the menu and the help on row 25
    // must stay empty, including the row where the keys were typed.
    for (int row = 18; row <= 24; ++row) EXPECT_EQ(Row(console, row), "") << "row " << row;
    EXPECT_EQ(Row(console, 25), "/ Find   # Go to number");
    // The cursor is back on the choice row after every key list. A refused key would have left its
    // letter there and moved the cursor one row down.
    EXPECT_EQ(WhereX(console), 1);
    EXPECT_EQ(WhereY(console), 18);
    EXPECT_EQ(Edited(list), std::vector<CharacterRecord>{OrcSentry()});
  }
}

TEST(MonsterFind, FindsByNameOrClassAndGoesToANumber) {
  struct Case {
    const char* keys;
    const char* shown;
    // Zero means that no message row is checked for the case.
    int messageRow;
    const char* message;
  };
  // Every case starts on the first of three monsters. "bat" is found inside "Giant Bat" and "MAGE"
  // matches the class Mage, so case and position in the text do not matter. The warrior case
  // starts from the third monster and still reaches the first, so the search goes on past the end
  // of the list. On the first monster row 18 holds the next line and row 19 the choice, which puts
  // a message on row 20; the monster shown stays the same when nothing fits.
  const Case cases[] = {
      {"/\rbat\r", "Monster number   2 out of   3", 0, ""},
      {"/\rMAGE\r", "Monster number   3 out of   3", 0, ""},  // the class only
      {"N\rN\r/\rwarrior\r", "Monster number   1 out of   3", 0, ""},
      {"/\rtroll\r", "Monster number   1 out of   3", 20, "Not found: troll"},
      {"#\r3\r", "Monster number   3 out of   3", 0, ""},
      {"#\r4\r", "Monster number   1 out of   3", 20, "No monster 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MonsterList list = MakeList({OrcSentry(), GiantBat(), Wraith()});
    const Console console = BrowseUntilKeysEnd(list, c.keys);
    EXPECT_EQ(Row(console, 3), c.shown);
    if (c.messageRow > 0) {
      EXPECT_EQ(Row(console, c.messageRow), c.message);
    }
    EXPECT_EQ(Row(console, 25), "/ Find   # Go to number");
  }
}

TEST(MonsterScreen, ShowsNextAndPreviousLinesByThePlaceOfTheMonsterWithoutGaps) {
  struct Case {
    std::vector<CharacterRecord> monsters;
    std::string keys;
    int shown;  // 0-based
    std::vector<std::string_view> below;  // rows from 18 on; the choice is read on the row after them
  };
  const std::vector<CharacterRecord> two = {OrcSentry(), GiantBat()};
  const std::vector<CharacterRecord> three = {OrcSentry(), GiantBat(), Wraith()};
  // The first monster has just the next line, the last just the previous line, and one in the
  // middle has both, next above previous. The previous line moves up to row 18 when there is no
  // next line.
  const Case cases[] = {
      {two, "", 0, {"N. Next Monster "}},
      {two, "N\r", 1, {"P. Previous Monster "}},
      {three, "", 0, {"N. Next Monster "}},
      {three, "N\r", 1, {"N. Next Monster ", "P. Previous Monster "}},
      {three, "N\rN\r", 2, {"P. Previous Monster "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.monsters.size() << " monsters, keys " << c.keys);
    MonsterList list = MakeList(c.monsters);
    const Console console = BrowseUntilKeysEnd(list, c.keys);
    const std::string number = "Monster number   " + std::to_string(c.shown + 1) + " out of   " +
                               std::to_string(c.monsters.size());
    // Anchors are 1000 apart starting at 1000, so the 0-based monster 1 is expected at file
    // location 2000.
    ExpectRows(console, 1,
               ScreenRows(number, c.monsters[static_cast<std::size_t>(c.shown)], 1000 * (c.shown + 1)));
    ExpectRows(console, 18, c.below);
    // The choice follows directly after the lines drawn: row 19 below one line, row 20 below two.
    const int choiceRow = 18 + static_cast<int>(c.below.size());
    EXPECT_EQ(Row(console, choiceRow), "");
    EXPECT_EQ(WhereX(console), 1);
    EXPECT_EQ(WhereY(console), choiceRow);
  }
}

TEST(MonsterScreen, NextAndPreviousStopAtTheEndsInEitherCase) {
  struct Case {
    std::string keys;
    int number;
  };
  // Moving past either end keeps the monster shown and does not wrap around. The last case goes 1,
  // 2, 3, 3, 3 and then back to 2.
  const Case cases[] = {
      {"P\r", 1},
      {"p\rN\r", 2},
      {"N\rP\rP\r", 1},
      {"N\rN\rN\r", 3},
      {"n\rn\rn\rn\rp\r", 2},
  };
  const std::vector<CharacterRecord> monsters = {OrcSentry(), GiantBat(), Wraith()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MonsterList list = MakeList(monsters);
    const Console console = BrowseUntilKeysEnd(list, c.keys);
    const CharacterRecord& shown = monsters[static_cast<std::size_t>(c.number - 1)];
    ExpectRows(console, 3, {"Monster number   " + std::to_string(c.number) + " out of   3", "Name:      " + shown.name + " "});
    // The location is checked along with number and name, so all three must come from the same
    // list entry.
    ExpectRows(console, 7, {"File location: " + std::to_string(c.number * 1000)});
    EXPECT_EQ(Edited(list), monsters);
  }
}

TEST(MonsterScreen, NumbersPastThreeDigitsAreWrittenWhole) {
  MonsterList list = MakeList({Wraith()});
  Console console = MakeTestConsole("");
  std::string findText;
  // The count is handed over separately from the list, which holds a single monster here, so a
  // huge total can be shown without building 70000 records. The number 1 is padded to three
  // columns, while 70000 simply takes the five it needs.
  ExpectEndOfKeys([&] { BrowseMonsters(console, list, 70000, findText); });
  ExpectRows(console, 3, {"Monster number   1 out of 70000"});

  MonsterList one;
  InitFoundRecordList(one);
  // The key given here is the anchor that the screen prints as the file location.
  AppendFoundRecord(one, 123456789, Wraith());
  Console far = MakeTestConsole("");
  ExpectEndOfKeys([&] { BrowseMonsters(far, one, 1, findText); });
  ExpectRows(far, 7, {"File location: 123456789"});
}

TEST(MonsterScreen, ALongNameOrClassIsCutAtColumn80AndTheRowsBelowStay) {
  // A name and a class read far past their fields, as a save without their
  // zero bytes gives them.
  const CharacterRecord monster = Monster(std::string(100, 'N'), std::string(69, 'C'), 50);
  MonsterList list = MakeList({monster, OrcSentry()});
  const Console console = BrowseUntilKeysEnd(list, "");
  std::vector<std::string> rows = ScreenRows("Monster number   1 out of   2", monster, 1000);
  // "Name:" and its blanks take 11 columns, which leaves 69 of the 80 for the text, so 31 of the
  // 100 letters are not shown.
  rows[3] = "Name:      " + std::string(69, 'N');
  rows[4] = "Class:     " + std::string(69, 'C');  // its blank after the class is past column 80
  ExpectRows(console, 1, rows);
  ExpectRows(console, 18, {"N. Next Monster "});
  EXPECT_EQ(Row(console, 19), "");
  EXPECT_EQ(WhereX(console), 1);
  EXPECT_EQ(WhereY(console), 19);
  // The cut concerns the screen alone: the record in the list still has its full 100 letters.
  EXPECT_EQ(Edited(list), (std::vector<CharacterRecord>{monster, OrcSentry()}));
}

// Keys 1 to 7 open the character screens on the monster shown, whose
// values they show.
TEST(MonsterScreen, CharacterScreensOpenOnTheMonsterShown) {
  struct Case {
    std::string keys;  // after "N" to the second monster; the keys run out in the screen
    int row;
    std::string start;
  };
  // The values follow from the second monster's base of 60: strength 60, skill value 60 + 13 = 73,
  // use counter 60 + 28 = 88 and gold 600. The first monster would show 50, 63, 78 and 500
  // instead.
  const Case cases[] = {
      {"1\r", 3, "1. Name                        Giant Bat"},
      {"2\r", 3, "1. Strength:          60"},
      {"3\r", 4, "1. Streetwise"},
      {"4\r", 16, "E. Lockpicking  73 "},
      {"5\r", 17, "F. Mercantile   88 "},
      {"6\r", 2, "Name:      Giant Bat "},  // the set screen's header
      {"7\r", 10, "8. Gold                600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MonsterList list = MakeList({OrcSentry(), GiantBat(), Wraith()});
    const Console console = BrowseUntilKeysEnd(list, "N\r" + c.keys);
    // Only the start of the row is compared, since more may stand to the right of it.
    EXPECT_EQ(RowBytes(console.screen, c.row).substr(0, c.start.size()), c.start);
  }
  // Set 9's fifth flag shows as enabled for the second monster's byte.
  MonsterList list = MakeList({OrcSentry(), GiantBat(), Wraith()});
  const Console console = BrowseUntilKeysEnd(list, "N\r6\r9\r");
  // Index 49 is column 50, where the state of the flag begins.
  EXPECT_EQ(Row(console, 7).substr(49), "       Enabled");
}

// An edit through each character screen changes only the monster shown,
// and the browser shows that monster again afterwards.
TEST(MonsterScreen, EachCharacterScreenEditsOnlyTheMonsterShown) {
  struct Case {
    std::string keys;  // on the second monster, back to the monster screen
    // Makes on the expected record the change that the keys should make on the screen. A plain
    // function pointer is enough because the lambdas capture nothing.
    void (*expect)(CharacterRecord&);
  };
  // Nine backspaces remove the whole of "Giant Bat" before the new name is typed. Screen keys run
  // 1 to 9 and then from A, so d is the 13th entry and is stored as 13, while e is the 14th skill,
  // at index 13. The flags need two zeros, one to leave the set and one to leave the list of sets.
  const Case cases[] = {
      {"1\r1\r" + std::string(9, '\b') + "Vampire Bat\r0\r", [](CharacterRecord& r) { r.name = "Vampire Bat"; }},
      {"2\r1\r" + Retyped("-7") + "\r0\r", [](CharacterRecord& r) { r.attributes[0] = -7; }},
      {"3\r1\rd\r0\r", [](CharacterRecord& r) { r.importantSkills[0] = 13; }},
      {"4\re\r" + Retyped("99") + "\r0\r", [](CharacterRecord& r) { r.skills[13].value = 99; }},
      {"5\rF\r" + Retyped("1234") + "\r0\r", [](CharacterRecord& r) { r.skills[14].useCounter = 1234; }},
      {"6\r9\r1\r0\r0\r", [](CharacterRecord& r) { r.advantageFlags[9] = 0x11; }},
      {"7\r8\r" + Retyped("-123456") + "\r0\r", [](CharacterRecord& r) { r.gold = -123456; }},
  };
  const std::vector<CharacterRecord> monsters = {OrcSentry(), GiantBat(), Wraith()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MonsterList list = MakeList(monsters);
    // The last 0 leaves the browser itself, so the call returns normally here and does not run out
    // of keys.
    Console console = MakeTestConsole("N\r" + c.keys + "0\r");
    std::string findText;
    BrowseMonsters(console, list, 3, findText);
    std::vector<CharacterRecord> expected = monsters;
    c.expect(expected[1]);
    EXPECT_EQ(Edited(list), expected);
    ExpectRows(console, 3, {"Monster number   2 out of   3", "Name:      " + expected[1].name + " "});
    // A record keeps its loaded values beside the edited ones. The loaded side must still equal
    // the starting monster, even for the one just edited.
    auto node = FirstFoundRecord(list);
    for (const CharacterRecord& monster : monsters) {
      EXPECT_EQ(node->record.Loaded(), monster) << "as loaded, at " << node->key;
      ++node;
    }
  }
}

TEST(MonsterScreen, EditsSurviveMovingAwayAndBack) {
  MonsterList list = MakeList({OrcSentry(), GiantBat(), Wraith()});
  // Strength of the first, gold of the second, then back to the first and
  // into its attributes.
  const std::string keys = "2\r1\r" + Retyped("-7") + "\r0\rN\r7\r8\r" + Retyped("5") + "\r0\rN\rP\rP\r2\r";
  // The keys pass through the third monster before going back twice, so both edited monsters are
  // left and reached again.
  const Console console = BrowseUntilKeysEnd(list, keys);
  ExpectRows(console, 3, {"1. Strength:          -7"});
  std::vector<CharacterRecord> expected = {OrcSentry(), GiantBat(), Wraith()};
  expected[0].attributes[0] = -7;
  expected[1].gold = 5;
  EXPECT_EQ(Edited(list), expected);

  // The second shows its new gold after moving there again.
  const Console second = BrowseUntilKeysEnd(list, "N\r7\r");
  // Browsing the same list anew starts at the first monster, hence the N before the gold is looked
  // at.
  ExpectRows(second, 10, {"8. Gold                5"});
}

TEST(MonsterScreen, EightAndNineOnlyDrawTheScreenAgainAndOtherKeysAreRefused) {
  struct Case {
    std::string_view key;
    std::string_view row19;  // what stays where the choice was typed
    int cursorRow;           // 19 after a redraw, 20 below a refused line
  };
  // With two monsters the choice is read on row 19, below the next line. A redraw clears it and
  // puts the cursor back there, while a refused key stays and the next choice is read on row 20.
  // Enter alone counts as refused, although it leaves row 19 empty.
  const Case cases[] = {{"8", "", 19}, {"9", "", 19}, {"A", "A", 20}, {"q", "q", 20}, {"~", "~", 20},
                        {"", "", 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    MonsterList list = MakeList({OrcSentry(), GiantBat()});
    const Console console = BrowseUntilKeysEnd(list, std::string(c.key) + "\r");
    ExpectRows(console, 1, ScreenRows("Monster number   1 out of   2", OrcSentry(), 1000));
    ExpectRows(console, 18, {"N. Next Monster "});
    EXPECT_EQ(Row(console, 19), c.row19);
    EXPECT_EQ(WhereY(console), c.cursorRow);
    EXPECT_EQ(Edited(list), (std::vector<CharacterRecord>{OrcSentry(), GiantBat()}));
  }
}

// ---------------------------------------------------------------------------
// The editor on a save file.

TEST(RunMonsterEditor, WithoutMonstersSaysSoBelowTheSearchWaitsForOneKeyAndWritesNothing) {
  struct Case {
    const char* name;
    FileBytes bytes;
    std::vector<std::string_view> rows;  // from row 2
  };
  SaveBuilder tooShort(700);
  tooShort.Pattern(300, kMonsterTrigger, "Orc Sentry");  // in a file too short to be searched
  SaveBuilder noMonsters(3000, 0x20);
  // The length of 8 is given because a string made from the literal alone would end at its first
  // zero byte. The item and player triggers further down check that other kinds of records are not
  // taken for monsters.
  noMonsters.Bytes(1000, std::string("\x2F\0\0\0\x01" "Imp", 8))  // near misses
      .Bytes(1100, std::string("\x2F\0\0\x01Imp\0", 8))
      .Pattern(100, kMonsterTrigger, "Ghost")  // its locations would lie before the file
      .Pattern(1300, kOwnedItemTrigger, "Dagger")
      .Pattern(1500, kShelfItemTrigger, "Ruby")
      .Pattern(1700, kPlayerTrigger, "Lyra Venn");
  // The 700 byte file gets no search offset row, while the 3000 byte file leaves 2048 on that row,
  // which moves the message one row down.
  const Case cases[] = {
      {"TooShort", tooShort.Data(), {" ", " ", " ", "No Monsters Found", " ", "Press any key to continue."}},
      {"NoMonsterPattern", noMonsters.Data(),
       {"", "Searching Offset: 2048 ", " ", " ", "No Monsters Found", " ", "Press any key to continue."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNothingFound(RunMonsterEditor, c.bytes, kSearchHeading, c.rows);
  }
}

// A small save: a player and three monsters, every other byte random. The
// name fields hold bytes after their zero, which only a store clears.
class MonsterSaveFile {
 public:
  static constexpr RecordOffset kPlayerAnchor = 600;
  static constexpr RecordOffset kAnchors[3] = {2000, 3000, 4200};

  MonsterSaveFile() {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(29);
    SaveBuilder save(6000);
    for (auto& b : save.Data()) b = static_cast<std::uint8_t>(random());
    save.Character(kPlayerAnchor, MakeSampleCharacter(), kPlayerTrigger);
    save.Bytes(kPlayerAnchor + 14, "old");
    const CharacterRecord monsters[3] = {OrcSentry(), GiantBat(), Wraith()};
    for (int i = 0; i < 3; ++i) {
      save.Character(kAnchors[i], monsters[i], kMonsterTrigger);
      // The longest name here, "Orc Sentry", has ten letters, so offset 15 falls after the zero in
      // all three.
      save.Bytes(kAnchors[i] + 15, "stale");
      save.Bytes(kAnchors[i] + 588 + 10, "old");  // after the class's zero
    }
    // Kept before any editor runs, as the measure for what must stay unchanged.
    original_ = save.Data();
    dir_.WriteFile("SAVETREE.DAT", original_);
  }

  std::string Path() const { return dir_.Path() + "SAVETREE.DAT"; }
  FileBytes Contents() const { return dir_.ReadFile("SAVETREE.DAT"); }
  const FileBytes& Original() const { return original_; }

  // The file with each monster i given written anew, as a store writes it.
  FileBytes With(const std::vector<std::pair<int, CharacterRecord>>& stored) const {
    // Starts from the original bytes and writes just the monsters given, which also clears the old
    // bytes behind their names and classes. Monsters not given keep those bytes, so storing an
    // unchanged monster shows up as a difference, even though its values are the same.
    SaveBuilder expected(original_.size());
    expected.Data() = original_;
    for (const auto& [i, monster] : stored) {
      expected.Character(static_cast<std::size_t>(kAnchors[i]), monster, kMonsterTrigger);
    }
    return expected.Data();
  }

 private:
  TempGameDirectory dir_;
  FileBytes original_;
};

TEST(RunMonsterEditor, WritesOnlyTheMonstersChangedEachAtItsAnchor) {
  CharacterRecord weakBat = GiantBat();
  weakBat.attributes[0] = -7;
  CharacterRecord orc = OrcSentry();
  orc.name = "Orc";
  orc.gold = 5;
  CharacterRecord wraith = Wraith();
  wraith.skills[13].value = 99;
  struct Case {
    const char* name;
    std::string keys;
    std::vector<std::pair<int, CharacterRecord>> stored;
  };
  // What counts is whether a record differs at the end, not whether keys were typed: taking off
  // "Sentry" and typing it again, or going from 60 to -7 and back to 60, stores nothing. In the
  // last case seven backspaces cut "Orc Sentry" to "Orc", and the second monster is passed by and
  // must stay as it was.
  const Case cases[] = {
      {"LeftAtOnce", "0\r", {}},
      {"PagedRedrawnAndScreensLeftAtOnce", "N\rN\rP\r8\r9\rn\rp\rp\r1\r0\r2\r0\r3\r0\r4\r0\r5\r0\r6\r0\r7\r0\r0\r",
       {}},
      {"NameRetypedAsItWas", "1\r1\r\b\b\b\b\b\bSentry\r0\r0\r", {}},
      {"ValueChangedAndChangedBack", "N\r2\r1\r" + Retyped("-7") + "\r1\r" + Retyped("60") + "\r0\r0\r", {}},
      {"AttributeOfTheSecond", "N\r2\r1\r" + Retyped("-7") + "\r0\r0\r", {{1, weakBat}}},
      {"FirstAndLast",
       "1\r1\r\b\b\b\b\b\b\b\r0\r7\r8\r" + Retyped("5") + "\r0\rN\rN\r4\re\r" + Retyped("99") + "\r0\r0\r",
       {{0, orc}, {2, wraith}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own new save, so nothing stored by one case reaches the next.
    const MonsterSaveFile file;
    // Triggers lie 4 bytes before their anchors, 1996 for 2000. This also makes sure that the
    // random bytes contain no fourth trigger by chance, which would upset the counts and the
    // screens.
    ASSERT_EQ(FindPatternTriggers(file.Original(), {kMonsterTrigger}), (std::vector<RecordOffset>{1996, 2996, 4196}));
    Console console = MakeTestConsole(c.keys);
    brimlo::Save save(file.Path(), SystemHost(), false);  // no backup: the save alone is checked
    std::string findText;
    RunMonsterEditor(console, save, findText);
    EXPECT_EQ(Row(console, 1), "Brimlo v2.0f by Quenwick");
    // The whole file is compared, so a stray write outside the monsters, for example into the
    // player, fails as well.
    EXPECT_EQ(file.Contents(), file.With(c.stored));
  }
}

TEST(RunMonsterEditor, ShowsTheMonstersFoundInFileOrderWithTheirAnchors) {
  const MonsterSaveFile file;
  Console console = MakeTestConsole("N\r");
  std::string findText;
  ExpectEndOfKeys([&] {
    // The save is made inside the lambda, so it is gone by the time the file is read again below.
    brimlo::Save save(file.Path(), SystemHost(), false);
    RunMonsterEditor(console, save, findText);
  });
  ExpectRows(console, 1, ScreenRows("Monster number   2 out of   3", GiantBat(), 3000));
  ExpectRows(console, 18, {"N. Next Monster ", "P. Previous Monster "});
  // The second of three monsters has two lines below the menu, on rows 18 and 19, so the choice is
  // read on row 20.
  EXPECT_EQ(WhereY(console), 20);
  // The keys run out before the browser is left, and nothing was edited, so the file must be
  // unchanged.
  EXPECT_EQ(file.Contents(), file.Original());
}

}  // namespace
}  // namespace brimlo::test
