// Finding a record by its text and going to its number in a save of tens of
// thousands of records, and an edit made there landing in that record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/record_jump.h"
#include "e2e_support.h"
#include "generated_save.h"
#include "items/item_classes.h"
#include "monsters/monster_browser.h"
#include "save_bytes.h"

namespace brimlo::e2e {
namespace {

using brimlo::test::GenerateSave;
using brimlo::test::ItemFields;
using brimlo::test::SaveBuilder;
using brimlo::test::GeneratedSave;
using brimlo::test::kOwnedItemTrigger;
using brimlo::test::SaveRecipe;

constexpr int kItems = 40000;

// The first item after number `shown` (1-based), round to it, whose name or
// type name holds `text`, as the item screen shows them.
int FirstMatchAfter(const std::vector<ItemFields>& items, int shown, std::string_view text) {
  const int count = static_cast<int>(items.size());
  for (int step = 1; step <= count; ++step) {
    const int number = (shown - 1 + step) % count + 1;
    const ItemFields& item = items[static_cast<std::size_t>(number - 1)];
    ItemTypeNameBuffer spare;
    if (ContainsIgnoringCase(item.name, text) ||
        ContainsIgnoringCase(ItemTypeName(item.itemClass, item.itemSubtype, spare), text)) {
      return number;
    }
  }
  return 0;
}

std::string ItemNumberRow(int number) {
  return "Item number " + RightAligned3(number) + " out of " + std::to_string(kItems);
}

TEST(ItemFind, FindsByNameAndTypeAndGoesToANumberInASaveOf40000ItemsAndEditsThere) {
  SaveRecipe recipe;
  recipe.targetSize = 8 * 1024 * 1024;
  recipe.ownedItems = kItems;
  recipe.shelfItems = 0;
  recipe.monsters = 0;
  GeneratedSave save = GenerateSave(recipe);
  ASSERT_EQ(save.items.size(), static_cast<std::size_t>(kItems));
  // Two named items near the end; the names appear nowhere else.
  SaveBuilder builder(save.bytes.size());
  builder.Data() = save.bytes;
  for (const auto& [number, name] : {std::pair{39990, "Dragonbane Blade"}, std::pair{39998, "Dragonbane Shield"}}) {
    ItemFields& item = save.items[static_cast<std::size_t>(number - 1)];
    item.name = name;
    builder.Item(static_cast<std::size_t>(save.itemAnchors[static_cast<std::size_t>(number - 1)]), item,
                 kOwnedItemTrigger);
  }
  TempGameDirectory game;
  WriteSingleSlotGame(game, builder.Data());
  const std::vector<std::uint8_t> before = builder.Data();
  const int byType = FirstMatchAfter(save.items, 1, "dagger");
  ASSERT_GT(byType, 1) << "the generated save has no dagger after its first item";
  ASSERT_EQ(FirstMatchAfter(save.items, byType, "dragonbane"), 39990);

  TmuxSession session(game.Path(), 25);
  OpenSlotOneMainMenu(session);
  session.Choose("9");
  session.WaitForRowStart(2, ItemNumberRow(1));
  session.WaitForRow(25, std::string(kRecordJumpKeys));

  // By the type's name, then by a name: the field holds the last text,
  // which Backspace takes back.
  session.Choose("/");
  session.WaitForRowStart(22, "Find:");
  session.Choose("dagger");
  session.WaitForRowStart(2, ItemNumberRow(byType));
  session.Choose("/");
  session.WaitForRowStart(22, "Find: dagger");
  session.PressRepeated("BSpace", 6);
  session.Choose("DRAGONBANE");
  session.WaitForRowStart(2, ItemNumberRow(39990));
  session.WaitForRow(3, "1. Name         Dragonbane Blade");
  // Enter takes the last text again: the next match.
  session.Choose("/");
  session.Press({"Enter"});
  session.WaitForRowStart(2, ItemNumberRow(39998));
  session.Choose("/");
  session.PressRepeated("BSpace", 10);
  session.Choose("no such item");
  session.WaitForRow(22, "Not found: no such item");
  session.WaitForRowStart(2, ItemNumberRow(39998));

  session.Choose("#");
  session.WaitForRowStart(22, "Go to number:");
  session.Choose("39999");
  session.WaitForRowStart(2, ItemNumberRow(39999));
  session.Choose("#");
  session.Choose("40001");
  session.WaitForRow(22, "No item 40001");

  // Quality 1234 for item 39999, then leave: only its bytes change.
  const std::string quality = std::to_string(save.items[39998].quality);
  session.Choose("4");
  session.WaitForCursor(17 + static_cast<int>(quality.size()), 6);
  session.PressRepeated("BSpace", static_cast<int>(quality.size()));
  session.Choose("1234");
  session.WaitForRowStart(6, "4. Quality      1234 ");
  session.Choose("0");
  WaitForMainMenu(session);
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);

  ItemFields changed = save.items[39998];
  changed.quality = 1234;
  SaveBuilder expected(before.size());
  expected.Data() = before;
  expected.Item(static_cast<std::size_t>(save.itemAnchors[39998]), changed, kOwnedItemTrigger);
  EXPECT_EQ(ByteDifferences(expected.Data(), game.ReadFile("SAVE0/SAVETREE.DAT"), save.itemAnchors[39998]), "");
}

// The same in the monster browser: a class, a number, an edit there.
TEST(MonsterFind, FindsByClassAndGoesToANumberAndEditsThere) {
  constexpr int kMonsters = 2000;
  SaveRecipe recipe;
  recipe.targetSize = 4 * 1024 * 1024;
  recipe.ownedItems = 0;
  recipe.shelfItems = 0;
  recipe.monsters = kMonsters;
  const GeneratedSave save = GenerateSave(recipe);
  ASSERT_EQ(save.monsters.size(), static_cast<std::size_t>(kMonsters));
  TempGameDirectory game;
  WriteSingleSlotGame(game, save.bytes);
  // The first monster after the first whose class holds the first one's
  // class, as "/" looks for it.
  const std::string className = save.monsters[0].className;
  int byClass = 0;
  for (int number = 2; number <= kMonsters && byClass == 0; ++number) {
    const CharacterRecord& monster = save.monsters[static_cast<std::size_t>(number - 1)];
    if (MonsterMatchesFind(monster, className)) {
      byClass = number;
    }
  }
  ASSERT_GT(byClass, 1) << "no other monster has the class " << className;
  const auto numberRow = [&](int number) {
    return "Monster number " + RightAligned3(number) + " out of " + std::to_string(kMonsters);
  };

  TmuxSession session(game.Path(), 25);
  OpenSlotOneMainMenu(session);
  session.Choose("8");
  session.WaitForRow(3, numberRow(1));
  session.WaitForRow(25, std::string(kRecordJumpKeys));
  session.Choose("/");
  session.Choose(className);
  session.WaitForRow(3, numberRow(byClass));
  session.Choose("#");
  session.Choose("1999");
  session.WaitForRow(3, numberRow(1999));
  session.Choose("#");
  session.Choose("0");
  session.WaitForRowStart(3, numberRow(1999));

  // Monster 1999 renamed "Renamed".
  const CharacterRecord& target = save.monsters[1998];
  session.Choose("1");
  session.WaitForRowStart(3, "1. Name ");
  session.Choose("1");
  session.WaitForCursor(32 + static_cast<int>(target.name.size()), 3);
  session.PressRepeated("BSpace", static_cast<int>(target.name.size()));
  session.Choose("Renamed");
  session.WaitForRow(3, "1. Name                        Renamed");
  session.Choose("0");
  session.WaitForRow(4, "Name:      Renamed");
  session.Choose("0");
  WaitForMainMenu(session);
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);

  CharacterRecord renamed = target;
  renamed.name = "Renamed";
  SaveBuilder expected(save.bytes.size());
  expected.Data() = save.bytes;
  expected.Character(static_cast<std::size_t>(save.monsterAnchors[1998]), renamed, brimlo::test::kMonsterTrigger);
  EXPECT_EQ(ByteDifferences(expected.Data(), game.ReadFile("SAVE0/SAVETREE.DAT"), save.monsterAnchors[1998]), "");
}

}  // namespace
}  // namespace brimlo::e2e
