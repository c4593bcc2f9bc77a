// The monster editor in a real terminal: opened from the main menu with
// "8", paged with N and P, monsters edited through the character screens,
// and the monsters followed into the save file: after "0" each changed
// monster holds its new fields at its anchor, the player's record and every
// other byte of the file are as they were, and a second visit finds what was
// stored.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_support.h"
#include "generated_save.h"
#include "save_bytes.h"

namespace brimlo::e2e {
namespace {

using brimlo::CharacterRecord;
using brimlo::test::FindPatternTriggers;
using brimlo::test::GenerateSave;
using brimlo::test::GeneratedSave;
using brimlo::test::SaveBuilder;
using brimlo::test::SaveRecipe;
using brimlo::test::kMonsterTrigger;

constexpr std::string_view kSearchHeading = "Searching for Monster Data (this will take a while)";

// The four monsters of the monster game, in file order.
enum MonsterIndex { kOrc, kBat, kLamia, kWraith, kMonsterCount };

// A generated save whose four monster records hold the generator's values
// under names and classes of our own, with the fields the test edits set to
// known values. The orc's and the bat's name fields hold bytes after the
// name's zero, which only a store of the monster clears.
struct MonsterGame {
  std::vector<std::uint8_t> bytes;
  RecordOffset playerAnchor = 0;
  std::vector<RecordOffset> anchors;
  std::vector<CharacterRecord> monsters;

  // The file with every monster that differs from the one made written anew
  // with its fields, as the character record's store writes it.
  std::vector<std::uint8_t> With(const std::vector<CharacterRecord>& changed) const {
    SaveBuilder expected(bytes.size());
    expected.Data() = bytes;
    for (std::size_t i = 0; i < monsters.size(); ++i) {
      if (!(changed[i] == monsters[i])) {
        expected.Character(static_cast<std::size_t>(anchors[i]), changed[i], kMonsterTrigger);
      }
    }
    return expected.Data();
  }
};

MonsterGame MakeMonsterGame(const TempGameDirectory& game) {
  SaveRecipe recipe;
  recipe.targetSize = 96 * 1024;
  recipe.ownedItems = 3;
  recipe.shelfItems = 1;
  recipe.monsters = kMonsterCount;
  recipe.verify = true;
  const GeneratedSave save = GenerateSave(recipe);
  MonsterGame made{save.bytes, save.playerAnchor, save.monsterAnchors, save.monsters};
  if (made.anchors.size() != kMonsterCount) throw std::logic_error("the monster game needs four monster records");
  const std::string_view names[kMonsterCount] = {"Orc Sentry", "Giant Bat", "Lamia", "Wraith"};
  const std::string_view classes[kMonsterCount] = {"Warrior", "Monster", "Mage", "Battlemage"};
  SaveBuilder builder(made.bytes.size());
  builder.Data() = made.bytes;
  for (std::size_t i = 0; i < kMonsterCount; ++i) {
    CharacterRecord& monster = made.monsters[i];
    monster.name = names[i];
    monster.className = classes[i];
    monster.attributes[0] = static_cast<std::int16_t>(60 + i);
    monster.skills[13].value = 40;
    monster.skills[14].useCounter = 7;
    monster.gold = 180;
    builder.Character(static_cast<std::size_t>(made.anchors[i]), monster, kMonsterTrigger);
  }
  builder.Bytes(static_cast<std::size_t>(made.anchors[kOrc]) + 14, "xq");
  builder.Bytes(static_cast<std::size_t>(made.anchors[kBat]) + 16, "old");
  made.bytes = builder.Data();
  std::vector<RecordOffset> triggers;
  for (const RecordOffset anchor : made.anchors) triggers.push_back(anchor - 4);
  if (FindPatternTriggers(made.bytes, {kMonsterTrigger}) != triggers) {
    throw std::logic_error("the designed monsters make the save hold monster patterns of their own");
  }
  WriteSingleSlotGame(game, made.bytes);
  return made;
}

std::string MonsterNumberRow(int number, int count) {
  return "Monster number " + RightAligned3(number) + " out of " + RightAligned3(count);
}

// Waits for monster `index` (0-based) of the monster game on the monster
// screen, awaiting a choice below its N and P lines.
void WaitForMonster(TmuxSession& session, const MonsterGame& made, int index, std::string_view name) {
  session.WaitForRow(3, MonsterNumberRow(index + 1, kMonsterCount));
  session.WaitForRow(4, "Name:      " + std::string(name));
  session.WaitForRow(7, "File location: " + std::to_string(made.anchors[static_cast<std::size_t>(index)]));
  const bool next = index + 1 < kMonsterCount;
  const bool previous = index > 0;
  session.WaitForRow(18, next ? "N. Next Monster" : "P. Previous Monster");
  if (next && previous) session.WaitForRow(19, "P. Previous Monster");
  session.WaitForCursor(1, next && previous ? 20 : 19);
}

// From the slot list to the main menu of "Lyra Venn", then the monster editor.
void OpenMonsterEditor(TmuxSession& session) {
  OpenSlotOneMainMenu(session);
  session.Choose("8");
}

// Leaves the monster screen with "0" and waits for the main menu.
void LeaveToMainMenu(TmuxSession& session) {
  session.Choose("0");
  WaitForMainMenu(session);
}

// On a character screen: `key` opens the value editor at `column`, `row`,
// showing `shown`; it is taken back and `typed` entered; the screen is then
// left with "0".
void RetypeAndLeave(TmuxSession& session, std::string_view key, int column, int row, std::string_view shown,
                    std::string_view typed) {
  session.Choose(key);
  session.WaitForCursor(column + static_cast<int>(shown.size()), row);
  session.PressRepeated("BSpace", static_cast<int>(shown.size()));
  session.Type(typed);
  session.WaitForCursor(column + static_cast<int>(typed.size()), row);
  session.Press({"Enter"});
  session.Choose("0");
}

TEST(MonsterEditor, EditsLandInTheirMonstersAndEveryOtherByteStays) {
  TempGameDirectory game;
  const MonsterGame made = MakeMonsterGame(game);
  std::vector<CharacterRecord> expected = made.monsters;

  TmuxSession session(game.Path(), 25);
  OpenMonsterEditor(session);
  WaitForMonster(session, made, kOrc, "Orc Sentry");
  {
    const PaneRows pane = session.Screen();
    const std::vector<std::string> rows = {
        std::string(kTitle),
        "",
        MonsterNumberRow(1, kMonsterCount),
        "Name:      Orc Sentry",
        "Class:     Warrior",
        "",
        "File location: " + std::to_string(made.anchors[kOrc]),
        "",
        "Which do you wish to edit (0 to exit)",
        "1. Player info",
        "2. Player Attributes",
        "3. Important skills",
        "4. Skill info",
        "5. Skill use Counters",
        "6. Advantages and Disadvantages",
        "7. Save Game Variables",
        "",
        "N. Next Monster",
        "",
        "",
    };
    ExpectTopRows(pane, rows);
  }

  // The bat: its name, its strength, its lockpicking and its gold.
  session.Choose("N");
  WaitForMonster(session, made, kBat, "Giant Bat");
  session.Choose("1");
  session.WaitForRow(3, "1. Name                        Giant Bat");
  session.Choose("1");
  session.WaitForCursor(32 + 9, 3);
  session.PressRepeated("BSpace", 3);
  session.Type("Vampire");
  session.WaitForRow(3, "1. Name                        Giant Vampire");
  session.Press({"Enter"});
  session.WaitForCursor(1, 17);
  session.Choose("0");
  WaitForMonster(session, made, kBat, "Giant Vampire");
  session.WaitForRow(5, "Class:     Monster");
  session.Choose("2");
  session.WaitForRow(3, "1. Strength:          61");
  RetypeAndLeave(session, "1", 23, 3, "61", "-7");
  session.WaitForCursor(1, 20);
  session.Choose("4");
  session.WaitForRowStart(16, "E. Lockpicking  40 ");
  RetypeAndLeave(session, "e", 17, 16, "40", "99");
  session.WaitForCursor(1, 20);
  session.Choose("7");
  session.WaitForRow(10, "8. Gold                180");
  RetypeAndLeave(session, "8", 24, 10, "180", "-123456");
  WaitForMonster(session, made, kBat, "Giant Vampire");
  expected[kBat].name = "Giant Vampire";
  expected[kBat].attributes[0] = -7;
  expected[kBat].skills[13].value = 99;
  expected[kBat].gold = -123456;

  // The wraith, the last: no N line; its mercantile use counter.
  session.Choose("n");
  WaitForMonster(session, made, kLamia, "Lamia");
  session.Choose("N");
  WaitForMonster(session, made, kWraith, "Wraith");
  session.WaitForRow(19, "");
  session.Choose("N");  // no next monster: the wraith stays
  WaitForMonster(session, made, kWraith, "Wraith");
  session.Choose("5");
  session.WaitForRowStart(17, "F. Mercantile   7 ");
  RetypeAndLeave(session, "F", 17, 17, "7", "1234");
  WaitForMonster(session, made, kWraith, "Wraith");
  expected[kWraith].skills[14].useCounter = 1234;

  // Back to the bat: its edits are still there.
  session.Choose("P");
  WaitForMonster(session, made, kLamia, "Lamia");
  session.Choose("p");
  WaitForMonster(session, made, kBat, "Giant Vampire");
  session.Choose("2");
  session.WaitForRow(3, "1. Strength:          -7");
  session.Choose("0");
  WaitForMonster(session, made, kBat, "Giant Vampire");

  LeaveToMainMenu(session);
  EXPECT_EQ(ByteDifferences(made.With(expected), game.ReadFile("SAVE0/SAVETREE.DAT"), made.anchors[kBat]), "");

  // A second visit searches the file again and shows what was stored.
  session.Choose("8");
  WaitForMonster(session, made, kOrc, "Orc Sentry");
  session.Choose("N");
  WaitForMonster(session, made, kBat, "Giant Vampire");
  session.Choose("7");
  session.WaitForRow(10, "8. Gold                -123456");
  session.Choose("0");
  WaitForMonster(session, made, kBat, "Giant Vampire");
  LeaveToMainMenu(session);

  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
  // The orc and the lamia were not changed, nor the player: not even the
  // bytes after the orc's name are cleared.
  EXPECT_EQ(ByteDifferences(made.With(expected), game.ReadFile("SAVE0/SAVETREE.DAT"), made.anchors[kBat]), "");
}

TEST(MonsterEditor, BrowsingWithoutEditsLeavesTheGameAsItWas) {
  TempGameDirectory game;
  const std::vector<DemoSlot> slots = MakeDemoLikeGame(game);
  const std::vector<std::uint8_t> saveTree = game.ReadFile(slots[0].directory + "/" + slots[0].saveTreeFile);
  const int count = static_cast<int>(FindPatternTriggers(saveTree, {kMonsterTrigger}).size());
  ASSERT_GT(count, 2);
  const FileTree before = SnapshotTree(game.Path());

  TmuxSession session(game.Path(), 24);
  session.WaitForRow(10, "  6. ");
  session.Choose(slots[0].key);
  session.WaitForRow(2, "Name:      " + slots[0].playerName + " ");
  session.WaitForCursor(1, 15);
  session.Choose("8");
  session.WaitForRow(3, MonsterNumberRow(1, count));
  session.WaitForCursor(1, 19);

  // Paging, redrawing, and every character screen left as it started.
  session.Choose("N");
  session.WaitForRow(3, MonsterNumberRow(2, count));
  session.WaitForCursor(1, 20);
  for (const std::string_view key : {"8", "9", "1", "2", "3", "4", "5", "6", "7"}) {
    session.Choose(key);
    if (key != "8" && key != "9") {
      session.WaitUntil("a character screen", [](const PaneRows& rows) { return rows[2].rfind("Monster", 0) != 0; });
      session.Choose("0");
    }
    session.WaitForRow(3, MonsterNumberRow(2, count));
    session.WaitForCursor(1, 20);
  }
  session.Choose("1");
  session.WaitForRow(1, " Which do you want to change (0 to exit)");
  session.Choose("1");
  session.WaitForRowStart(3, "1. Name ");
  session.Press({"Enter"});  // the name kept as it was
  session.WaitForCursor(1, 17);
  session.Choose("0");
  session.WaitForCursor(1, 20);
  session.Choose("x");  // not a key of the monster screen: typed again below
  session.WaitForRow(20, "x");
  session.WaitForCursor(1, 21);
  session.Choose("p");
  session.WaitForRow(3, MonsterNumberRow(1, count));

  session.Choose("0");
  session.WaitForRow(2, "Name:      " + slots[0].playerName + " ");
  session.WaitForCursor(1, 15);
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

TEST(MonsterEditor, SaveWithoutMonstersSaysNoMonstersFound) {
  TempGameDirectory game;
  SaveRecipe recipe;
  recipe.targetSize = 64 * 1024;
  recipe.monsters = 0;
  recipe.verify = true;
  const GeneratedSave save = GenerateSave(recipe);
  WriteSingleSlotGame(game, save.bytes);
  const FileTree before = SnapshotTree(game.Path());

  TmuxSession session(game.Path(), 24);
  OpenMonsterEditor(session);
  ExpectNothingFoundScreen(session, kSearchHeading, "No Monsters Found", save.bytes.size());

  // A letter is one key press, read without echo: nothing of it reaches the
  // main menu.
  session.Type("q");
  WaitForMainMenu(session);
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  std::vector<Line> last = MainMenuRows("Lyra Venn", recipe.player.className);
  last.emplace_back("0");
  last.emplace_back("");
  ExpectPaneAfterExit(session, 24, last);
  ExpectTerminalRestored(session);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

}  // namespace
}  // namespace brimlo::e2e
