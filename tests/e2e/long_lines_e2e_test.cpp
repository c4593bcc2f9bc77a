// Long texts on the item screen in a real terminal: the longest picture name
// and an item name read far past its 32-byte field are cut at column 80, so
// every row of the screen stays where it belongs, and browsing them changes
// nothing in the game.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_support.h"
#include "generated_save.h"
#include "item_game.h"
#include "save_bytes.h"

namespace brimlo::e2e {
namespace {

using brimlo::test::ItemFields;
using brimlo::test::kOwnedItemTrigger;

enum ItemIndex { kChest, kScroll, kItemCount };

// The scroll's name as the scan reads it: the bytes from its anchor up to the
// first zero, which lies 157 bytes on, far past the name's field and the
// record itself.
std::string LongName() {
  std::string name;
  while (name.size() < 157) name += "Scroll of Endless Words ";
  name.resize(157);
  return name;
}

// A chest with the longest picture name (group 102, index 154), and a scroll
// whose record holds no zero byte until 157 bytes after its anchor.
ItemGame MakeGame(const TempGameDirectory& game) {
  std::vector<ItemFields> items(kItemCount);
  items[kChest] = {.name = "Treasure Chest", .itemClass = 1, .itemSubtype = 10, .itemValue = 90, .idByte = 0,
                   .quality = 100, .maxQuality = 100, .pictureIndex = 154, .pictureGroup = 102, .weight = 20};
  items[kScroll] = {.name = "Scroll", .itemClass = 7, .itemSubtype = 3};
  return MakeItemGame(game, items, {kOwnedItemTrigger, kOwnedItemTrigger}, 1,
                      [](SaveBuilder& builder, const std::vector<RecordOffset>& anchors) {
                        const auto at = static_cast<std::size_t>(anchors[kScroll]);
                        const std::string name = LongName();
                        builder.Bytes(at, name).Byte(at + name.size(), 0);
                      });
}

// A row of the item screen: `left` from column 1, `right` from column 30.
std::string Columns(std::string left, std::string_view right) {
  left.resize(29, ' ');
  return left + std::string(right);
}

TEST(LongLines, TheItemScreenCutsLongNamesAtColumn80AndKeepsItsRows) {
  TempGameDirectory game;
  MakeGame(game);
  const FileTree before = SnapshotTree(game.Path());

  TmuxSession session(game.Path(), 25);
  OpenSlotOneMainMenu(session);
  session.Choose("9");
  session.WaitForRow(2, "Item number   1 out of   2  Item is owned by Player");
  session.WaitForCursor(1, 21);
  {
    const PaneRows pane = session.Screen();
    const std::vector<std::string> rows = {
        std::string(kTitle),
        "Item number   1 out of   2  Item is owned by Player",
        "1. Name         Treasure Chest",
        "2. Item Type    Large Chest",
        "3. Picture      3 Treasure Chests: 1 cratelike;1 normal;1 normal with Green Cove",
        Columns("4. Quality      100", "D. Enchant #1"),
        Columns("5. Max Quality  100", "E. Enchant #2"),
        Columns("6. Id Byte      Reg Item", "F. Enchant #3"),
        Columns("7. Material     Iron", "G. Enchant #4"),
        Columns("8. Armor Type   Leather", "H. Enchant #5"),
        Columns("9. Color        0", "I. Enchant #6"),
        Columns("A. Weight       20", "J. Enchant #7"),
        Columns("B. Enchant pts. 0", "K. Enchant #8"),
        Columns("C. Value        90", "L. Enchant #9"),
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

  // The scroll: its record's fields are the name's bytes, so only the labels
  // are known; each stands on its own row, at column 1 or 30.
  session.Choose("N");
  session.WaitForRow(2, "Item number   2 out of   2  Item is owned by Player");
  session.WaitForCursor(1, 21);
  {
    const PaneRows pane = session.Screen();
    EXPECT_EQ(pane[2], "1. Name         " + LongName().substr(0, 64)) << FormatRows(pane);
    // The text of row `row` (1-based) from `column` on, `length` characters of it.
    const auto part = [&pane](std::size_t row, std::size_t column, std::size_t length) {
      std::string text = pane[row - 1];
      text.resize(kPaneColumns, ' ');
      return text.substr(column - 1, length);
    };
    const std::string_view left[] = {"2. Item Type    ", "3. Picture      ", "4. Quality      ", "5. Max Quality  ",
                                     "6. Id Byte      ", "7. Material     ", "8. Armor Type   ", "9. Color        ",
                                     "A. Weight       ", "B. Enchant pts. ", "C. Value        ", "R. Identify All",
                                     "S. Repair All"};
    for (std::size_t i = 0; i < std::size(left); ++i) {
      EXPECT_EQ(part(4 + i, 1, left[i].size()), left[i]) << "row " << 4 + i << "\n" << FormatRows(pane);
    }
    const std::string_view right[] = {"D. Enchant #1 ", "E. Enchant #2 ", "F. Enchant #3 ", "G. Enchant #4 ",
                                      "H. Enchant #5 ", "I. Enchant #6 ", "J. Enchant #7 ", "K. Enchant #8 ",
                                      "L. Enchant #9 ", "M. Enchant #10", "T. Unenchant"};
    for (std::size_t i = 0; i < std::size(right); ++i) {
      EXPECT_EQ(part(6 + i, 30, right[i].size()), right[i]) << "row " << 6 + i << "\n" << FormatRows(pane);
    }
    EXPECT_EQ(pane[16], "0. Exit & Save");
    EXPECT_EQ(pane[17], "");
    EXPECT_EQ(pane[18], "");
    EXPECT_EQ(pane[19], "P. Previous Item");
    EXPECT_EQ(pane[20], "");
  }

  // Editing the name shows what fits on its row, with the cursor in column
  // 80, and leaves the rows below alone; Enter keeps the name whole.
  session.Choose("1");
  session.WaitForCursor(80, 3);
  {
    const PaneRows pane = session.Screen();
    EXPECT_EQ(pane[2], "1. Name         " + LongName().substr(0, 64)) << FormatRows(pane);
    EXPECT_EQ(pane[3].substr(0, 16), "2. Item Type    ") << FormatRows(pane);
    EXPECT_EQ(pane[4].substr(0, 16), "3. Picture      ") << FormatRows(pane);
    EXPECT_EQ(pane[5].substr(0, 16), "4. Quality      ") << FormatRows(pane);
  }
  session.Press({"Enter"});
  session.WaitForCursor(1, 21);
  session.WaitForRow(3, "1. Name         " + LongName().substr(0, 64));

  session.Choose("0");
  WaitForMainMenu(session);
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

// The character screens on a player whose name runs 101 bytes to its first
// zero and on a monster whose name runs 100: the names are cut at column 80,
// every row stays in its place, and the class editor writes on the class's
// own row.
TEST(LongLines, TheCharacterScreensCutLongNamesAtColumn80AndKeepTheirRows) {
  const brimlo::test::GeneratedSave save = brimlo::test::GenerateSave(brimlo::test::SaveRecipe{});
  ASSERT_FALSE(save.monsters.empty());
  const auto player = static_cast<std::size_t>(save.playerAnchor);
  const auto monster = static_cast<std::size_t>(save.monsterAnchors[0]);
  SaveBuilder builder(save.bytes.size());
  builder.Data() = save.bytes;
  builder.Bytes(player, std::string(101, 'N')).Byte(player + 101, 0);
  builder.Bytes(monster, std::string(100, 'M')).Byte(monster + 100, 0);
  TempGameDirectory game;
  WriteSingleSlotGame(game, builder.Data());
  const std::string monsterClass = save.monsters[0].className;
  const std::string playerName = "Name:      " + std::string(69, 'N');

  TmuxSession session(game.Path(), 25);
  session.WaitForRow(10, "  6. ");
  session.Choose("1");
  session.WaitForCursor(1, 15);
  ExpectTopRows(session.Screen(), {std::string(kTitle), playerName, "Class:     Spellsword", "",
                                   "Which do you wish to edit (0 to exit)", "1. Player info"});
  session.Choose("6");
  session.WaitForRow(5, " Which Set do you wish to edit (0 to exit)");
  ExpectTopRows(session.Screen(), {std::string(kTitle), playerName, "Class:     Spellsword", ""});
  session.Choose("0");
  session.WaitForCursor(1, 15);
  session.Choose("1");
  session.WaitForRow(4, "2. Class                       Spellsword");
  ExpectTopRows(session.Screen(), {" Which do you want to change (0 to exit)", "",
                                   "1. Name                        " + std::string(49, 'N'),
                                   "2. Class                       Spellsword"});
  session.Choose("0");
  session.WaitForCursor(1, 15);

  session.Choose("8");
  session.WaitForRow(4, "Name:      " + std::string(69, 'M'));
  session.WaitForRow(5, "Class:     " + monsterClass);
  session.Choose("1");
  session.WaitForRow(4, "2. Class                       " + monsterClass);
  session.Choose("2");
  session.WaitForCursor(32 + static_cast<int>(monsterClass.size()), 4);
  session.PressRepeated("BSpace", static_cast<int>(monsterClass.size()));
  session.Type("Lich");
  session.WaitForRow(4, "2. Class                       Lich");
  session.Press({"Enter"});
  ExpectTopRows(session.Screen(), {" Which do you want to change (0 to exit)", "",
                                   "1. Name                        " + std::string(49, 'M'),
                                   "2. Class                       Lich",
                                   "3. Race                        Unknown"});  // its byte is an "M" of the name
  session.Choose("0");
  session.WaitForRow(5, "Class:     Lich");
  session.Choose("0");
  session.WaitForCursor(1, 15);
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);

  // Only the monster's class changed; both long names stand as they were.
  std::string lich = "Lich";
  lich.resize(15, '\0');
  builder.Bytes(monster + 588, lich);
  EXPECT_EQ(ByteDifferences(builder.Data(), game.ReadFile("SAVE0/SAVETREE.DAT"), save.monsterAnchors[0]), "");
}

}  // namespace
}  // namespace brimlo::e2e
