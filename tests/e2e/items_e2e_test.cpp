// The item editor in a real terminal: opened from the main menu with "9",
// paged with N and P, its fields edited by hand and through the pickers, the
// bulk actions applied, and the items followed into the save file: after "0"
// each changed item holds its new fields at its anchor, every other byte of
// the file is as it was, and a second visit finds what was stored.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_support.h"
#include "item_game.h"
#include "generated_save.h"
#include "save_bytes.h"

namespace brimlo::e2e {
namespace {

using brimlo::test::FindPatternTriggers;
using brimlo::test::GenerateSave;
using brimlo::test::GeneratedSave;
using brimlo::test::ItemFields;
using brimlo::test::SaveBuilder;
using brimlo::test::SaveRecipe;
using brimlo::test::kOwnedItemTrigger;
using brimlo::test::kShelfItemTrigger;

constexpr std::string_view kSearchHeading = "Searching for Item Data (this will take a while)";

// The six items of the item game, in file order.
enum ItemIndex { kSword, kClaymore, kRuby, kAmulet, kCuirass, kPants, kItemCount };

// The sword's picture (group 110) and the amulet's enchantments (type codes
// 18 and 26) are ones the item screen shows by their numbers.
std::vector<ItemFields> DesignedItems() {
  std::vector<ItemFields> items(kItemCount);
  items[kSword] = {.name = "Steel Longsword", .itemClass = 3, .itemSubtype = 7, .itemValue = 360, .word40 = 0x0102,
                   .idByte = 4, .byte43 = 7, .quality = 700, .maxQuality = 1000, .word48 = 2, .pictureIndex = 131,
                   .pictureGroup = 110, .word52 = 0x100, .material = 1, .armorType = 0, .color = 8, .weight = 36,
                   .word59 = 0xBEEF, .enchantPoints = 0, .long63 = -5};
  items[kClaymore] = {.name = "Iron Claymore", .itemClass = 3, .itemSubtype = 9, .itemValue = 180, .idByte = 4,
                      .quality = 200, .maxQuality = 900, .pictureIndex = 130, .pictureGroup = 103, .color = 4,
                      .weight = 56};
  items[kRuby] = {.name = "Ruby", .itemClass = 14, .itemSubtype = 0, .itemValue = 500, .idByte = 1, .quality = 20,
                  .maxQuality = 20, .pictureIndex = 25, .pictureGroup = 100, .weight = 1};
  items[kAmulet] = {.name = "Silver Amulet", .itemClass = 25, .itemSubtype = 0, .itemValue = 1400, .idByte = 36,
                    .quality = 300, .maxQuality = 300, .pictureIndex = 21, .pictureGroup = 102, .weight = 1,
                    .enchantPoints = 800};
  items[kAmulet].enchantments[0] = 0x00100012;
  items[kAmulet].enchantments[1] = 0x0005001A;
  items[kCuirass] = {.name = "Leather Cuirass", .itemClass = 2, .itemSubtype = 0, .itemValue = 250, .idByte = 0,
                     .quality = 400, .maxQuality = 400, .pictureIndex = 139, .pictureGroup = 103, .weight = 116};
  items[kPants] = {.name = "Casual Pants", .itemClass = 6, .itemSubtype = 10, .itemValue = 8, .idByte = 32,
                   .quality = 50, .maxQuality = 50, .pictureIndex = 140, .pictureGroup = 119, .color = 3,
                   .weight = 8};
  return items;
}

constexpr std::uint8_t kTriggers[kItemCount] = {kOwnedItemTrigger, kOwnedItemTrigger, kShelfItemTrigger,
                                                kOwnedItemTrigger, kShelfItemTrigger, kOwnedItemTrigger};

// The item game: the sword's and the ruby's name fields hold bytes after
// the name's zero, which only a store of the item clears.
ItemGame MakeGame(const TempGameDirectory& game) {
  return MakeItemGame(game, DesignedItems(), {std::begin(kTriggers), std::end(kTriggers)}, 3,
                      [](SaveBuilder& builder, const std::vector<RecordOffset>& anchors) {
                        builder.Bytes(static_cast<std::size_t>(anchors[kSword]) + 16, "xq");
                        builder.Bytes(static_cast<std::size_t>(anchors[kRuby]) + 5, "Gem");
                      });
}

// A row of the item screen: `left` from column 1, `right` from column 30.
std::string Columns(std::string left, std::string_view right) {
  left.resize(29, ' ');
  return left + std::string(right);
}

std::string ItemNumberRow(int number, int count, bool onShelf) {
  return "Item number " + RightAligned3(number) + " out of " + RightAligned3(count) +
         (onShelf ? "  Item is on Store Shelf" : "  Item is owned by Player");
}

// Waits for item `index` (0-based) of the item game on the item screen,
// awaiting a choice.
void WaitForItem(TmuxSession& session, int index) {
  session.WaitForRow(2, ItemNumberRow(index + 1, kItemCount, kTriggers[index] == kShelfItemTrigger));
  session.WaitForRow(3, "1. Name         " + DesignedItems()[static_cast<std::size_t>(index)].name);
  session.WaitForCursor(1, 21);
}

// From the slot list to the main menu of "Lyra Venn", then the item editor.
void OpenItemEditor(TmuxSession& session) {
  OpenSlotOneMainMenu(session);
  session.Choose("9");
}

// Leaves the item screen with "0" and waits for the main menu.
void LeaveToMainMenu(TmuxSession& session) {
  session.Choose("0");
  WaitForMainMenu(session);
}

// Opens a value editor with `key` on `row`, whose value `shown` stands from
// column 17, takes it back and types `typed`.
void Retype(TmuxSession& session, std::string_view key, int row, std::string_view shown, std::string_view typed) {
  session.Choose(key);
  session.WaitForCursor(17 + static_cast<int>(shown.size()), row);
  session.PressRepeated("BSpace", static_cast<int>(shown.size()));
  session.Type(typed);
  session.WaitForCursor(17 + static_cast<int>(typed.size()), row);
  session.Press({"Enter"});
  session.WaitForCursor(1, 21);
}

TEST(ItemEditor, EditsLandInTheirItemsAndASecondVisitShowsThem) {
  TempGameDirectory game;
  const ItemGame made = MakeGame(game);
  std::vector<ItemFields> expected = made.items;

  TmuxSession session(game.Path(), 25);
  OpenItemEditor(session);
  WaitForItem(session, kSword);
  {
    const PaneRows pane = session.Screen();
    const std::vector<std::string> rows = {
        std::string(kTitle),
        ItemNumberRow(1, kItemCount, false),
        "1. Name         Steel Longsword",
        "2. Item Type    LongSword",
        "3. Picture      131 110",
        Columns("4. Quality      700", "D. Enchant #1"),
        Columns("5. Max Quality  1000", "E. Enchant #2"),
        Columns("6. Id Byte      Reg Weapon", "F. Enchant #3"),
        Columns("7. Material     Steel", "G. Enchant #4"),
        Columns("8. Armor Type   Leather", "H. Enchant #5"),
        Columns("9. Color        8", "I. Enchant #6"),
        Columns("A. Weight       36", "J. Enchant #7"),
        Columns("B. Enchant pts. 0", "K. Enchant #8"),
        Columns("C. Value        360", "L. Enchant #9"),
        Columns("R. Identify All", "M. Enchant #10"),
        Columns("S. Repair All", "T. Unenchant"),
        "0. Exit & Save",
        "",
        "N. Next Item",
        "",
        "",
    };
    ExpectTopRows(pane, rows);
  }

  // The sword: its name, quality, a negative weight and its value, typed in place.
  session.Choose("1");
  session.WaitForCursor(17 + 15, 3);
  session.PressRepeated("BSpace", 9);
  session.Type("Moonblade");
  session.WaitForRow(3, "1. Name         Steel Moonblade");
  session.Press({"Enter"});
  session.WaitForCursor(1, 21);
  Retype(session, "4", 6, "700", "1234");
  Retype(session, "a", 12, "36", "-12");
  Retype(session, "C", 14, "360", "123456");
  session.WaitForRow(6, Columns("4. Quality      1234", "D. Enchant #1"));
  session.WaitForRow(12, Columns("A. Weight       -12", "J. Enchant #7"));
  session.WaitForRow(14, Columns("C. Value        123456", "L. Enchant #9"));
  expected[kSword].name = "Steel Moonblade";
  expected[kSword].quality = 1234;
  expected[kSword].weight = -12;
  expected[kSword].itemValue = 123456;

  // To the cuirass: an armor from the group list, its material, armor type
  // and a weapon and armor color.
  for (int i = 0; i < kCuirass; ++i) session.Choose("N");
  WaitForItem(session, kCuirass);
  session.Choose("2");
  session.WaitForRow(1, "Select the Group (0 to Exit)");
  session.WaitForCursor(2, 17);
  session.Press({"BSpace"});
  session.Choose("3");
  session.WaitForRow(1, "Which one");
  session.WaitForCursor(2, 14);
  session.Press({"BSpace"});
  session.Choose("9");
  session.WaitForRow(4, "2. Item Type    Kite Shield");
  session.Choose("7");
  session.WaitForRow(1, "Change to what Material");
  session.WaitForCursor(1, 13);
  session.Choose("9");
  session.WaitForRow(9, Columns("7. Material     Daedric", "G. Enchant #4"));
  session.Choose("8");
  session.WaitForRow(1, "Change to what Armor Type");
  session.WaitForCursor(1, 12);
  session.Choose("2");
  session.WaitForRow(10, Columns("8. Armor Type   Plate", "H. Enchant #5"));
  session.Choose("9");
  session.WaitForRow(1, "What Type of Colors does the Item Use");
  session.WaitForCursor(1, 7);
  session.Choose("1");
  session.WaitForRow(1, "Change Armor / Weapon to what Color");
  session.WaitForCursor(2, 15);
  session.Press({"BSpace"});
  session.Choose("16");
  session.WaitForRow(11, Columns("9. Color        16", "I. Enchant #6"));
  session.WaitForCursor(1, 21);
  expected[kCuirass].itemSubtype = 9;
  expected[kCuirass].material = 9;
  expected[kCuirass].armorType = 2;
  expected[kCuirass].color = 16;

  // The pants: a magic type and a clothing color.
  session.Choose("n");
  WaitForItem(session, kPants);
  session.WaitForRow(19, "");
  session.WaitForRow(20, "P. Previous Item");
  session.Choose("6");
  session.WaitForRow(1, "Which one");
  session.WaitForCursor(3, 18);
  session.PressRepeated("BSpace", 2);
  session.Choose("33");
  session.WaitForRow(8, Columns("6. Id Byte      Mag 1 ench", "F. Enchant #3"));
  session.Choose("9");
  session.WaitForCursor(1, 7);
  session.Choose("2");
  session.WaitForRow(1, "Change Cloths to what Color");
  session.WaitForCursor(2, 19);
  session.Press({"BSpace"});
  session.Choose("5");
  session.WaitForRow(11, Columns("9. Color        5", "I. Enchant #6"));
  expected[kPants].idByte = 33;
  expected[kPants].color = 5;

  // Back one item: the cuirass as it was edited; N stops at the last item.
  session.Choose("P");
  session.WaitForRow(2, ItemNumberRow(5, kItemCount, true));
  session.WaitForRow(4, "2. Item Type    Kite Shield");
  session.Choose("N");
  session.Choose("N");
  session.WaitForRow(2, ItemNumberRow(6, kItemCount, false));
  session.WaitForRow(19, "");

  LeaveToMainMenu(session);
  EXPECT_EQ(ByteDifferences(made.With(expected), game.ReadFile("SAVE0/SAVETREE.DAT"), made.anchors[kSword]), "");

  // A second visit searches the file again and shows what was stored.
  session.Choose("9");
  session.WaitForRow(2, ItemNumberRow(1, kItemCount, false));
  session.WaitForRow(3, "1. Name         Steel Moonblade");
  session.WaitForRow(12, Columns("A. Weight       -12", "J. Enchant #7"));
  for (int i = 0; i < kCuirass; ++i) session.Choose("N");
  session.WaitForRow(2, ItemNumberRow(5, kItemCount, true));
  session.WaitForRow(4, "2. Item Type    Kite Shield");
  session.WaitForRow(9, Columns("7. Material     Daedric", "G. Enchant #4"));
  session.WaitForRow(10, Columns("8. Armor Type   Plate", "H. Enchant #5"));
  session.Choose("N");
  session.WaitForRow(2, ItemNumberRow(6, kItemCount, false));
  session.WaitForRow(8, Columns("6. Id Byte      Mag 1 ench", "F. Enchant #3"));
  session.WaitForRow(11, Columns("9. Color        5", "I. Enchant #6"));
  LeaveToMainMenu(session);

  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
  EXPECT_EQ(ByteDifferences(made.With(expected), game.ReadFile("SAVE0/SAVETREE.DAT"), made.anchors[kSword]), "");
}

TEST(ItemEditor, BulkActionsWriteOnlyTheItemsTheyChange) {
  TempGameDirectory game;
  const ItemGame made = MakeGame(game);
  std::vector<ItemFields> expected = made.items;

  TmuxSession session(game.Path(), 24);
  OpenItemEditor(session);
  WaitForItem(session, kSword);
  session.Choose("N");
  session.Choose("N");
  WaitForItem(session, kRuby);

  // Identify All and Repair All on the ruby: every item is done, and the
  // ruby is still item 3 of 6.
  session.Choose("R");
  session.Choose("s");
  session.Choose("P");
  session.WaitForRow(2, ItemNumberRow(2, kItemCount, false));
  session.WaitForRow(6, Columns("4. Quality      900", "D. Enchant #1"));
  session.WaitForRow(8, Columns("6. Id Byte      Reg 2xWeapon", "F. Enchant #3"));
  session.Choose("P");
  session.WaitForRow(2, ItemNumberRow(1, kItemCount, false));
  session.WaitForRow(6, Columns("4. Quality      1000", "D. Enchant #1"));
  session.WaitForRow(20, "");
  session.Choose("P");  // no previous item
  expected[kSword].quality = 1000;
  expected[kClaymore].quality = 900;
  expected[kClaymore].idByte = 16;
  expected[kPants].idByte = 0;

  // Unenchant the amulet: its slots empty, its magic type stays.
  for (int i = 0; i < kAmulet; ++i) session.Choose("N");
  session.WaitForRow(2, ItemNumberRow(4, kItemCount, false));
  session.WaitForRow(6, Columns("4. Quality      300", "D. Enchant #1   1048594"));
  session.Choose("T");
  session.WaitForRow(6, Columns("4. Quality      300", "D. Enchant #1"));
  session.WaitForRow(7, Columns("5. Max Quality  300", "E. Enchant #2"));
  session.WaitForRow(8, Columns("6. Id Byte      Mag 2 ench", "F. Enchant #3"));
  expected[kAmulet].enchantments[0] = -1;
  expected[kAmulet].enchantments[1] = -1;

  LeaveToMainMenu(session);
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
  // The ruby and the cuirass were not changed: not even the bytes after the
  // ruby's name are cleared.
  EXPECT_EQ(ByteDifferences(made.With(expected), game.ReadFile("SAVE0/SAVETREE.DAT"), made.anchors[kSword]), "");
}

TEST(ItemEditor, BrowsingWithoutEditsLeavesTheGameAsItWas) {
  TempGameDirectory game;
  const std::vector<DemoSlot> slots = MakeDemoLikeGame(game);
  const std::vector<std::uint8_t> saveTree = game.ReadFile(slots[0].directory + "/" + slots[0].saveTreeFile);
  const int count = static_cast<int>(FindPatternTriggers(saveTree, {kOwnedItemTrigger, kShelfItemTrigger}).size());
  ASSERT_GT(count, 2);
  const FileTree before = SnapshotTree(game.Path());

  TmuxSession session(game.Path(), 25);
  session.WaitForRow(10, "  6. ");
  session.Choose(slots[0].key);
  session.WaitForRow(2, "Name:      " + slots[0].playerName + " ");
  session.WaitForCursor(1, 15);
  session.Choose("9");
  session.WaitForRowStart(2, "Item number   1 out of " + RightAligned3(count) + "  Item is ");
  session.WaitForCursor(1, 21);

  // Paging, redrawing, and editors and pickers left as they started.
  session.Choose("N");
  session.WaitForRowStart(2, "Item number   2 ");
  session.Choose("p");
  session.WaitForRowStart(2, "Item number   1 ");
  for (const std::string_view key : {"O", "q", "1", "4", "b", "6"}) {
    session.Choose(key);
    if (key != "O" && key != "q") session.Press({"Enter"});
    session.WaitForCursor(1, 21);
  }
  session.Choose("2");
  session.WaitForCursor(2, 17);
  session.Press({"Enter"});  // group 0
  session.WaitForCursor(1, 21);
  session.Choose("9");
  session.WaitForCursor(1, 7);
  session.Choose("0");
  session.WaitForCursor(1, 21);
  session.Choose("u");  // not a key of the item screen: typed again below
  session.WaitForCursor(1, 22);
  session.WaitForRow(21, "u");
  session.WaitForRowStart(2, "Item number   1 ");

  session.Choose("0");
  session.WaitForRow(2, "Name:      " + slots[0].playerName + " ");
  session.WaitForCursor(1, 15);
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

TEST(ItemEditor, SaveWithoutItemsSaysNoItemsFound) {
  TempGameDirectory game;
  SaveRecipe recipe;
  recipe.targetSize = 64 * 1024;
  recipe.ownedItems = 0;
  recipe.shelfItems = 0;
  recipe.verify = true;
  const GeneratedSave save = GenerateSave(recipe);
  WriteSingleSlotGame(game, save.bytes);
  const FileTree before = SnapshotTree(game.Path());

  TmuxSession session(game.Path(), 24);
  OpenItemEditor(session);
  ExpectNothingFoundScreen(session, kSearchHeading, "No Items Found", save.bytes.size());

  // An arrow is one key press: nothing of it reaches the main menu.
  session.Press({"Down"});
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
