// Renames typed in a real terminal, with letters beyond ASCII among the keys:
// a name takes only what the record search finds a name by, so the player,
// the item and the monster renamed are the ones found on the next visit and
// the next run; a class takes the letters as code page 437 bytes. And "/"
// keeps its text for the whole run and folds accented capitals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "generated_save.h"
#include "item_game.h"
#include "save_bytes.h"

namespace brimlo::e2e {
namespace {

using brimlo::test::GenerateSave;
using brimlo::test::GeneratedSave;
using brimlo::test::SaveRecipe;

std::string ItemRow(int number, int count) {
  return "Item number " + RightAligned3(number) + " out of " + RightAligned3(count);
}

std::string MonsterRow(int number, int count) {
  return "Monster number " + RightAligned3(number) + " out of " + RightAligned3(count);
}

// From the item or monster screen's cursor: takes back `length` characters
// of the field the last choice opened and types `text` there.
void Retype(TmuxSession& session, std::size_t length, std::string_view text) {
  session.PressRepeated("BSpace", static_cast<int>(length));
  session.Type(text);
}

// Checks a visit to the item editor and to the monster editor: the counts
// they find and the first record's name; leaves both and waits for the main
// menu of `player`.
void ExpectBrowsers(TmuxSession& session, int items, std::string_view itemName, int monsters,
                    std::string_view monsterName, std::string_view player) {
  session.Choose("9");
  session.WaitForRowStart(2, ItemRow(1, items));
  session.WaitForRow(3, "1. Name         " + std::string(itemName));
  session.Choose("0");
  session.WaitForRow(2, "Name:      " + std::string(player));
  session.Choose("8");
  session.WaitForRow(3, MonsterRow(1, monsters));
  session.WaitForRow(4, "Name:      " + std::string(monsterName));
  session.Choose("0");
  session.WaitForRow(2, "Name:      " + std::string(player));
  session.WaitForCursor(1, 15);
}

TEST(AccentedRenames, TheRenamedPlayerItemAndMonsterAreFoundAgain) {
  SaveRecipe recipe;
  const GeneratedSave save = GenerateSave(recipe);
  ASSERT_EQ(recipe.player.name, "Lyra Venn");
  ASSERT_EQ(recipe.player.className, "Spellsword");
  const int items = static_cast<int>(save.items.size());
  const int monsters = static_cast<int>(save.monsters.size());
  TempGameDirectory game;
  WriteSingleSlotGame(game, save.bytes);

  TmuxSession session(game.Path(), 25);
  OpenSlotOneMainMenu(session);
  // The player: "Jérôme" as a name keeps its ASCII letters; as a class,
  // "Chevalière" is stored with its code page 437 "è"; the euro sign, which
  // code page 437 lacks, adds nothing to either.
  session.Choose("1");
  session.Choose("1");
  session.WaitForCursor(32 + 9, 3);
  Retype(session, 9, "Jé€rôme");
  session.WaitForRow(3, "1. Name                        Jrme");
  session.WaitForCursor(32 + 4, 3);
  session.Press({"Enter"});
  session.Choose("2");
  session.WaitForCursor(32 + 10, 4);
  Retype(session, 10, "Cheva€lière");
  session.WaitForRow(4, "2. Class                       Chevalière");
  session.Press({"Enter"});
  session.WaitForCursor(1, 17);
  session.Choose("0");
  session.WaitForRow(2, "Name:      Jrme");
  session.WaitForRow(3, "Class:     Chevalière");

  // Item 1 renamed "Bottés", monster 1 "Mümmy".
  const std::string& itemName = save.items[0].name;
  session.Choose("9");
  session.WaitForRowStart(2, ItemRow(1, items));
  session.Choose("1");
  session.WaitForCursor(17 + static_cast<int>(itemName.size()), 3);
  Retype(session, itemName.size(), "Bottés");
  session.WaitForRow(3, "1. Name         Botts");
  session.Press({"Enter"});
  session.WaitForCursor(1, 21);
  session.Choose("0");
  session.WaitForRow(2, "Name:      Jrme");
  const std::string& monsterName = save.monsters[0].name;
  session.Choose("8");
  session.WaitForRow(3, MonsterRow(1, monsters));
  session.Choose("1");
  session.Choose("1");
  session.WaitForCursor(32 + static_cast<int>(monsterName.size()), 3);
  Retype(session, monsterName.size(), "Mümmy");
  session.WaitForRow(3, "1. Name                        Mmmy");
  session.Press({"Enter"});
  session.Choose("0");
  session.WaitForRow(4, "Name:      Mmmy");
  session.Choose("0");
  session.WaitForRow(2, "Name:      Jrme");

  // The next visits find every record, the renamed ones first.
  ExpectBrowsers(session, items, "Botts", monsters, "Mmmy", "Jrme");
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);

  CharacterRecord player = recipe.player;
  player.name = "Jrme";
  player.className = "Chevali\x8Are";
  brimlo::test::ItemFields item = save.items[0];
  item.name = "Botts";
  CharacterRecord monster = save.monsters[0];
  monster.name = "Mmmy";
  SaveBuilder expected(save.bytes.size());
  expected.Data() = save.bytes;
  expected.Character(static_cast<std::size_t>(save.playerAnchor), player, brimlo::test::kPlayerTrigger);
  expected.Item(static_cast<std::size_t>(save.itemAnchors[0]), item, save.itemTriggers[0]);
  expected.Character(static_cast<std::size_t>(save.monsterAnchors[0]), monster, brimlo::test::kMonsterTrigger);
  EXPECT_EQ(ByteDifferences(expected.Data(), game.ReadFile("SAVE0/SAVETREE.DAT"), save.playerAnchor), "");

  // The next run finds the same player, items and monsters.
  TmuxSession next(game.Path(), 25);
  next.WaitForRow(10, "  6. ");
  next.Choose("1");
  next.WaitForRow(2, "Name:      Jrme");
  next.WaitForRow(3, "Class:     Chevalière");
  next.WaitForCursor(1, 15);
  ExpectBrowsers(next, items, "Botts", monsters, "Mmmy", "Jrme");
  next.Choose("0");
  EXPECT_EQ(next.WaitForExit(), 0);
}

// Items for "/": two swords apart, and a blade whose name holds "ÉPÉE" past
// the twenty characters the record search looks at.
TEST(FindText, IsKeptForTheRunOneForItemsOneForMonstersAndFoldsAccentedCapitals) {
  std::vector<ItemFields> designed = {
      {.name = "Steel Shield", .itemClass = 2, .itemSubtype = 0},
      {.name = "Short Sword", .itemClass = 3, .itemSubtype = 4},
      {.name = "Blade of the Western \x90P\x90" "E", .itemClass = 0, .itemSubtype = 0},
      {.name = "Long Sword", .itemClass = 3, .itemSubtype = 5},
  };
  TempGameDirectory game;
  const std::uint8_t owned = brimlo::test::kOwnedItemTrigger;
  MakeItemGame(game, designed, {owned, owned, owned, owned}, 3);
  const FileTree before = SnapshotTree(game.Path());

  TmuxSession session(game.Path(), 25);
  OpenSlotOneMainMenu(session);
  session.Choose("9");
  session.WaitForRowStart(2, ItemRow(1, 4));
  session.Choose("/");
  session.WaitForRowStart(22, "Find:");
  session.Choose("sword");
  session.WaitForRowStart(2, ItemRow(2, 4));
  session.Choose("0");
  WaitForMainMenu(session);

  // The next visit starts at item 1 and offers "sword" again: Enter finds
  // the first sword after it.
  session.Choose("9");
  session.WaitForRowStart(2, ItemRow(1, 4));
  session.Choose("/");
  session.WaitForRow(22, "Find: sword");
  session.WaitForCursor(12, 22);
  session.Press({"Enter"});
  session.WaitForRowStart(2, ItemRow(2, 4));
  session.Choose("/");
  session.Press({"Enter"});
  session.WaitForRowStart(2, ItemRow(4, 4));
  // "épée" finds "ÉPÉE".
  session.Choose("/");
  session.WaitForRow(22, "Find: sword");
  Retype(session, 5, "épée");
  session.Press({"Enter"});
  session.WaitForRowStart(2, ItemRow(3, 4));
  session.WaitForRow(3, "1. Name         Blade of the Western ÉPÉE");
  session.Choose("0");
  WaitForMainMenu(session);

  // The monster browser keeps a text of its own, empty until it searches.
  session.Choose("8");
  session.WaitForRow(3, MonsterRow(1, 3));
  session.Choose("/");
  session.WaitForRowStart(20, "Find:");
  session.WaitForCursor(7, 20);
  EXPECT_EQ(session.Screen()[19], "Find:");
  session.Press({"Enter"});
  session.WaitForRow(20, "Not found:");
  session.Choose("0");
  WaitForMainMenu(session);
  session.Choose("9");
  session.WaitForRowStart(2, ItemRow(1, 4));
  session.Choose("/");
  session.WaitForRow(22, "Find: épée");
  session.Press({"Enter"});
  session.WaitForRowStart(2, ItemRow(3, 4));
  session.Choose("0");
  WaitForMainMenu(session);
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

}  // namespace
}  // namespace brimlo::e2e
