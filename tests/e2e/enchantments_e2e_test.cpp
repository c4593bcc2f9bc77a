// Enchantments and pictures in a real terminal: the item screen's keys D to M
// set slots through the enchantment groups (a spell from the spell list, a
// line of a group's list, a number typed whole), key 3 picks a picture from
// a group's list, and T empties every slot. The item screen shows each slot
// as text and the picture by name; after "0" each slot holds its four bytes
// at anchor + 67 + 4k, the picture its two bytes at +50 and +51, and every
// other byte of the file is as it was.
#include <gtest/gtest.h>

#include <array>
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

// The three items of the game, in file order.
enum ItemIndex { kSword, kRing, kCloak, kItemCount };

// Where an item's fields lie from its anchor.
constexpr std::size_t kPictureIndexOffset = 50;
constexpr std::size_t kPictureGroupOffset = 51;
constexpr std::size_t kFirstSlotOffset = 67;

// A slot's value from its type code (low half) and parameter (high half).
constexpr std::int32_t Slot(std::uint16_t typeCode, std::uint16_t parameter) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(parameter) << 16) | typeCode);
}

// The ring's ten slots, filled, with the texts the item screen shows for them.
struct ShownSlot {
  std::int32_t value;
  std::string_view text;
};
constexpr std::array<ShownSlot, 10> kRingSlots = {{
    {Slot(0, 1), "Casts W/U Fenrik's Door Jam"},
    {Slot(1, 300), "Casts W/H 19660801"},  // a spell number above 255 keeps the number
    {Slot(8, 0xFFFF), "Repairs Objects"},
    {Slot(3, 11), "Extra SP 720899"},  // a parameter past the words keeps the number
    {Slot(15, 5), "Soul Bound Sabertooth Tiger"},
    {Slot(21, 2), "Health Leech Unless Used Weekly"},
    {Slot(26, 3), "196634"},
    {Slot(25, 4), "Bad Rep with Underworld"},
    {Slot(0xFFFF, 0xFFFB), "-262145"},  // only both halves 0xFFFF are empty
    {Slot(7, 1), "Weight Allowance + 50%"},
}};

// The sword has no enchantments and a picture the item screen shows by its
// numbers; the ring has all ten slots filled; the cloak is never touched.
std::vector<ItemFields> DesignedItems() {
  std::vector<ItemFields> items(kItemCount);
  items[kSword] = {.name = "Steel Longsword", .itemClass = 3, .itemSubtype = 7, .itemValue = 360, .word40 = 0x0102,
                   .idByte = 4, .byte43 = 7, .quality = 700, .maxQuality = 1000, .word48 = 2, .pictureIndex = 131,
                   .pictureGroup = 110, .word52 = 0x100, .material = 1, .armorType = 0, .color = 8, .weight = 36,
                   .word59 = 0xBEEF, .enchantPoints = 0, .long63 = -5};
  items[kRing] = {.name = "Ring of Wards", .itemClass = 25, .itemSubtype = 0, .itemValue = 2400, .idByte = 68,
                  .quality = 300, .maxQuality = 300, .pictureIndex = 4, .pictureGroup = 108, .weight = 1,
                  .enchantPoints = 1200};
  for (std::size_t k = 0; k < kRingSlots.size(); ++k) items[kRing].enchantments[k] = kRingSlots[k].value;
  items[kCloak] = {.name = "Formal Cloak", .itemClass = 6, .itemSubtype = 4, .itemValue = 40, .idByte = 0,
                   .quality = 80, .maxQuality = 80, .pictureIndex = 31, .pictureGroup = 119, .color = 2,
                   .weight = 10};
  items[kCloak].enchantments[3] = Slot(10, 34);
  return items;
}

constexpr std::uint8_t kTriggers[kItemCount] = {kOwnedItemTrigger, kOwnedItemTrigger, kShelfItemTrigger};

ItemGame MakeGame(const TempGameDirectory& game) {
  return MakeItemGame(game, DesignedItems(), {std::begin(kTriggers), std::end(kTriggers)}, 2);
}

// A row of the item screen: `left` from column 1, `right` from column 30.
std::string Columns(std::string left, std::string_view right) {
  left.resize(29, ' ');
  return left + std::string(right);
}

// The label of slot k (0-based) followed by the slot's text.
std::string SlotColumn(std::size_t k, std::string_view text) {
  std::string label = std::string("DEFGHIJKLM").substr(k, 1) + ". Enchant #" + std::to_string(k + 1);
  label.resize(16, ' ');
  return label + std::string(text);
}

// The four bytes of a slot as the file holds them, little-endian.
std::string SlotBytes(const std::vector<std::uint8_t>& file, RecordOffset anchor, std::size_t k) {
  std::string text;
  for (std::size_t i = 0; i < 4; ++i) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::uint8_t byte = file.at(static_cast<std::size_t>(anchor) + kFirstSlotOffset + 4 * k + i);
    if (i > 0) text += ' ';
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  return text;
}

// From the slot list to the main menu of "Lyra Venn", then the item editor
// on its first item.
void OpenItemEditor(TmuxSession& session) {
  OpenSlotOneMainMenu(session);
  session.Choose("9");
  session.WaitForRow(3, "1. Name         Steel Longsword");
  session.WaitForCursor(1, 21);
}

// Leaves the item screen with "0" and waits for the main menu.
void LeaveToMainMenu(TmuxSession& session) {
  session.Choose("0");
  WaitForMainMenu(session);
}

// Opens the enchantment editor with `key` and chooses `group` on its menu,
// in the field below the menu where "0" stands.
void ChooseGroup(TmuxSession& session, std::string_view key, std::string_view group) {
  session.Choose(key);
  session.WaitForRow(3, "Which Group");
  session.WaitForRow(18, "14. Improves Talents");
  session.WaitForCursor(2, 19);
  session.Press({"BSpace"});
  session.Choose(group);
}

// On a parameter list whose field stands at column 1 of `row` with "0" in
// it: takes the 0 back and chooses `line`.
void ChooseLine(TmuxSession& session, int row, std::string_view line) {
  session.WaitForCursor(2, row);
  session.Press({"BSpace"});
  session.Type(line);
  session.WaitForCursor(1 + static_cast<int>(line.size()), row);
  session.Press({"Enter"});
}

// Group 26: the slot's whole value typed over the one shown, `shown`.
void TypeOwnNumber(TmuxSession& session, std::string_view key, std::string_view shown, std::string_view typed) {
  ChooseGroup(session, key, "26");
  session.WaitForRow(1, "Enter the enchantment number");
  session.WaitForRow(3, shown);
  session.WaitForCursor(1 + static_cast<int>(shown.size()), 3);
  session.PressRepeated("BSpace", static_cast<int>(shown.size()));
  session.Type(typed);
  session.WaitForCursor(1 + static_cast<int>(typed.size()), 3);
  session.Press({"Enter"});
}

TEST(ItemEnchantments, SlotsAndPictureSetThroughTheirListsShowOnTheItemScreenAndLandInTheirBytes) {
  TempGameDirectory game;
  const ItemGame made = MakeGame(game);
  std::vector<ItemFields> expected = made.items;

  TmuxSession session(game.Path(), 25);
  OpenItemEditor(session);
  session.WaitForRow(5, "3. Picture      131 110");
  session.WaitForRow(6, Columns("4. Quality      700", "D. Enchant #1"));

  // Slot 1 through group 3 (cast when it strikes): the spell list, its
  // preset 1 taken back, spell 97. A group above 27 is asked for again
  // right after it.
  session.Choose("D");
  session.WaitForRow(3, "Which Group");
  session.WaitForCursor(2, 19);
  session.Press({"BSpace"});
  session.Choose("28");
  session.WaitForCursor(4, 19);
  session.WaitForRow(3, "Which Group");
  session.Press({"BSpace"});
  session.Choose("3");
  session.WaitForRow(1, "1.Fenriks Door Jam 24.Trolls Blood     47.Spell Absorbtion   75.!Somnalius");
  session.WaitForRow(23, "All others are either Error or Not known");
  session.WaitForRow(24, "Which one: 1");
  session.WaitForCursor(13, 24);
  session.Press({"BSpace"});
  session.Choose("97");
  session.WaitForRow(6, Columns("4. Quality      700", "D. Enchant #1   Casts W/S Balyna's Balm"));
  session.WaitForCursor(1, 21);
  expected[kSword].enchantments[0] = Slot(2, 97);

  // Slot 2 through group 16 (soul bound): line 40 is past the list and asked
  // for again; line 5.
  ChooseGroup(session, "e", "16");
  session.WaitForRow(1, "");
  session.WaitForRow(2, "0.  Soul Bound Rat                20. Soul Bound Giant Scorpian");
  session.WaitForRow(21, "19. Soul Bound Mummy              39. Soul Bound Horse");
  session.WaitForRow(22, "Which One");
  ChooseLine(session, 24, "40");
  ChooseLine(session, 24, "5");
  session.WaitForRow(7, Columns("5. Max Quality  1000", "E. Enchant #2   Soul Bound Sabertooth Tiger"));
  session.WaitForCursor(1, 21);
  expected[kSword].enchantments[1] = Slot(15, 5);

  // Slot 3 through group 11 (improves skills): the last skill, 34.
  ChooseGroup(session, "F", "11");
  session.WaitForRow(2, "0.  Medical                       18. Climbing");
  session.WaitForRow(19, "17. Swimming");
  session.WaitForRow(20, "Which One");
  ChooseLine(session, 23, "34");
  session.WaitForRow(8, Columns("6. Id Byte      Reg Weapon", "F. Enchant #3   Enhance skill Critical Strike"));
  session.WaitForCursor(1, 21);
  expected[kSword].enchantments[2] = Slot(10, 34);

  // Slots 9 and 10 through group 26: a negative number (type code 8 with
  // no parameter) and one whose type code no group offers, each typed over
  // the -1 of the empty slot.
  TypeOwnNumber(session, "L", "-1", "-65528");
  session.WaitForRow(14, Columns("C. Value        360", "L. Enchant #9   Repairs Objects"));
  session.WaitForCursor(1, 21);
  expected[kSword].enchantments[8] = Slot(8, 0xFFFF);
  TypeOwnNumber(session, "m", "-1", std::to_string(Slot(18, 18)));
  session.WaitForRow(15, Columns("R. Identify All", "M. Enchant #10  1179666"));
  session.WaitForCursor(1, 21);
  expected[kSword].enchantments[9] = Slot(18, 18);

  // The picture through group 127 (reagents): the group typed over 110, the
  // picture over 131.
  session.Choose("3");
  session.WaitForRow(1, "Which Group  (More Groups will be added in next version)");
  session.WaitForRow(20, "216. Artifacts");
  session.WaitForRow(22, "110");
  session.WaitForCursor(4, 22);
  session.PressRepeated("BSpace", 3);
  session.Choose("127");
  session.WaitForRow(1, "0.Ruby            20.Ginkgo Leaves       40.              60.");
  session.WaitForRow(20, "19.Clover         39.Small Scorp stinger 59.Small Tooth");
  session.WaitForRow(21, "131");
  session.WaitForCursor(4, 21);
  session.PressRepeated("BSpace", 3);
  session.Choose("56");
  session.WaitForRow(5, "3. Picture      Amulet");
  session.WaitForCursor(1, 21);
  expected[kSword].pictureIndex = 56;
  expected[kSword].pictureGroup = 127;

  const std::vector<std::string> rows = {
      "3. Picture      Amulet",
      Columns("4. Quality      700", "D. Enchant #1   Casts W/S Balyna's Balm"),
      Columns("5. Max Quality  1000", "E. Enchant #2   Soul Bound Sabertooth Tiger"),
      Columns("6. Id Byte      Reg Weapon", "F. Enchant #3   Enhance skill Critical Strike"),
      Columns("7. Material     Steel", "G. Enchant #4"),
      Columns("8. Armor Type   Leather", "H. Enchant #5"),
      Columns("9. Color        8", "I. Enchant #6"),
      Columns("A. Weight       36", "J. Enchant #7"),
      Columns("B. Enchant pts. 0", "K. Enchant #8"),
      Columns("C. Value        360", "L. Enchant #9   Repairs Objects"),
      Columns("R. Identify All", "M. Enchant #10  1179666"),
      Columns("S. Repair All", "T. Unenchant"),
  };
  const auto expectRows = [&](std::string_view when) {
    const PaneRows pane = session.Screen();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(pane[i + 4], rows[i]) << when << ", row " << i + 5 << "\n" << FormatRows(pane);
    }
  };
  expectRows("after the edits");

  LeaveToMainMenu(session);
  // A second visit reads the slots and the picture back from the file.
  session.Choose("9");
  session.WaitForRow(3, "1. Name         Steel Longsword");
  session.WaitForCursor(1, 21);
  expectRows("on a second visit");
  LeaveToMainMenu(session);
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);

  const std::vector<std::uint8_t> file = game.ReadFile("SAVE0/SAVETREE.DAT");
  const RecordOffset sword = made.anchors[kSword];
  ASSERT_EQ(file.size(), made.bytes.size());
  EXPECT_EQ(SlotBytes(file, sword, 0), "02 00 61 00");
  EXPECT_EQ(SlotBytes(file, sword, 1), "0F 00 05 00");
  EXPECT_EQ(SlotBytes(file, sword, 2), "0A 00 22 00");
  EXPECT_EQ(SlotBytes(file, sword, 8), "08 00 FF FF");
  EXPECT_EQ(SlotBytes(file, sword, 9), "12 00 12 00");
  for (const std::size_t k : {3, 4, 5, 6, 7}) EXPECT_EQ(SlotBytes(file, sword, k), "FF FF FF FF") << "slot " << k + 1;
  EXPECT_EQ(file[static_cast<std::size_t>(sword) + kPictureIndexOffset], 56);
  EXPECT_EQ(file[static_cast<std::size_t>(sword) + kPictureGroupOffset], 127);
  EXPECT_EQ(ByteDifferences(made.With(expected), file, sword), "");
}

TEST(ItemEnchantments, UnenchantEmptiesEverySlotOfTheItemShownInTheFile) {
  TempGameDirectory game;
  const ItemGame made = MakeGame(game);
  std::vector<ItemFields> expected = made.items;

  TmuxSession session(game.Path(), 24);
  OpenItemEditor(session);
  session.Choose("N");
  session.WaitForRow(3, "1. Name         Ring of Wards");
  session.WaitForCursor(1, 21);
  const auto expectSlotTexts = [&](const std::array<std::string_view, 10>& texts, std::string_view when) {
    const PaneRows pane = session.Screen();
    for (std::size_t k = 0; k < texts.size(); ++k) {
      const std::string row = TrimmedRight(pane[k + 5]);
      EXPECT_EQ(row.size() > 29 ? row.substr(29) : std::string(), TrimmedRight(SlotColumn(k, texts[k])))
          << when << ", row " << k + 6 << "\n" << FormatRows(pane);
    }
  };
  std::array<std::string_view, 10> filled{};
  for (std::size_t k = 0; k < kRingSlots.size(); ++k) filled[k] = kRingSlots[k].text;
  expectSlotTexts(filled, "as read");

  // Group 0 leaves a slot as it was.
  ChooseGroup(session, "D", "0");
  session.WaitForRow(3, "1. Name         Ring of Wards");
  session.WaitForCursor(1, 21);
  expectSlotTexts(filled, "after group 0");

  session.Choose("t");
  session.WaitForRow(15, Columns("R. Identify All", "M. Enchant #10"));
  session.WaitForCursor(1, 21);
  expectSlotTexts({}, "after T");
  expected[kRing].enchantments.fill(-1);

  LeaveToMainMenu(session);
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);

  const std::vector<std::uint8_t> file = game.ReadFile("SAVE0/SAVETREE.DAT");
  ASSERT_EQ(file.size(), made.bytes.size());
  for (std::size_t k = 0; k < 10; ++k) {
    EXPECT_EQ(SlotBytes(file, made.anchors[kRing], k), "FF FF FF FF") << "slot " << k + 1;
  }
  // The sword and the cloak, not changed, are not written.
  EXPECT_EQ(ByteDifferences(made.With(expected), file, made.anchors[kRing]), "");
}

}  // namespace
}  // namespace brimlo::e2e
