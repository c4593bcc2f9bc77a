#include "items/item_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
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

constexpr std::string_view kSearchHeading = "Searching for Item Data (this will take a while)";

// An owned magic sword with slots 1, 2 and 10 filled. Their type codes (18,
// 26 and 19) and the picture (group 110) are ones the item screen shows by
// their numbers.
ItemRecord OwnedSword() {
  ItemRecord item;
  item.name = "Elven Longsword";
  item.itemClass = 3;
  item.itemSubtype = 7;
  item.itemValue = 1850;
  item.idByte = 36;
  item.quality = 1200;
  item.maxQuality = 1500;
  item.pictureIndex = 131;
  item.pictureGroup = 110;
  item.material = 3;
  item.armorType = 0;
  item.color = 12;
  item.weight = -3;
  item.enchantPoints = 640;
  item.enchantments.fill(kEmptyEnchantment);
  item.enchantments[0] = 0x00050012;
  item.enchantments[1] = 26;
  item.enchantments[9] = 19;
  item.ownerTag = kOwnedItemTag;
  return item;
}

// A plain helm on a shop's shelf, every slot empty.
ItemRecord ShelfHelm() {
  ItemRecord item;
  item.name = "Chain Helm";
  item.itemClass = 2;
  item.itemSubtype = 5;
  item.itemValue = 210;
  item.idByte = 0;
  item.quality = 800;
  item.maxQuality = 800;
  item.pictureIndex = 140;
  item.pictureGroup = 107;
  item.material = 1;
  item.armorType = 1;
  item.color = 0;
  item.weight = 36;
  item.enchantPoints = 0;
  item.enchantments.fill(kEmptyEnchantment);
  item.ownerTag = kShelfItemTag;
  return item;
}

// An item named `name` of class 0 with nothing else set.
ItemRecord Named(std::string name) {
  ItemRecord item;
  item.name = std::move(name);
  item.enchantments.fill(kEmptyEnchantment);
  item.ownerTag = kOwnedItemTag;
  return item;
}

// A list holding the items in order, at anchors 1000, 1200, 1400...
ItemList MakeList(const std::vector<ItemRecord>& items) { return MakeFoundRecordList(items, 1000, 200); }

// The items of the list as edited, first to last.
std::vector<ItemRecord> Edited(const ItemList& list) { return EditedRecords(list); }

std::int32_t CountOf(const ItemList& list) { return FoundRecordCount(list); }

// Browses the list with `keys` that end while the browser waits for a choice.
Console BrowseUntilKeysEnd(ItemList& list, std::string_view keys,
                           SourcePlace where = SourcePlace::Current()) {
  Console console = MakeTestConsole(keys);
  std::string findText;
  ExpectEndOfKeys([&] { BrowseItems(console, list, CountOf(list), findText); }, where);
  return console;
}

// The item screen on one item, as a screen on its record.
void OneItemScreen(Console& console, ItemRecord& item) {
  ItemList list = MakeList({item});
  std::string findText;
  BrowseItems(console, list, 1, findText);
  item = Edited(list)[0];
}

// A row with `left` from column 1 and `right` from column 30.
std::string Columns(std::string left, std::string_view right) {
  left.resize(29, ' ');
  return left + std::string(right);
}

std::string Repeated(std::string_view keys, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += keys;
  return all;
}

TEST(ItemScreen, ShowsEveryFieldOfTheOnlyItemWithTheSlotsAtColumn30) {
  const std::vector<std::string> rows = {
      "Brimlo v2.0f by Quenwick",
      "Item number   1 out of   1  Item is owned by Player",
      "1. Name         Elven Longsword",
      "2. Item Type    LongSword",
      "3. Picture      131 110 ",
      Columns("4. Quality      1200", "D. Enchant #1   327698"),
      Columns("5. Max Quality  1500", "E. Enchant #2   26"),
      Columns("6. Id Byte      Mag 2 ench", "F. Enchant #3    "),
      Columns("7. Material     Elven", "G. Enchant #4    "),
      Columns("8. Armor Type   Leather", "H. Enchant #5    "),
      Columns("9. Color        12", "I. Enchant #6    "),
      Columns("A. Weight       -3", "J. Enchant #7    "),
      Columns("B. Enchant pts. 640", "K. Enchant #8    "),
      Columns("C. Value        1850", "L. Enchant #9    "),
      Columns("R. Identify All", "M. Enchant #10  19"),
      Columns("S. Repair All", "T. Unenchant"),
      "0. Exit & Save",
      "",
      " ",  // no next item
      " ",  // no previous item
  };
  // With one item, N and P do nothing but draw the same screen again.
  for (const std::string_view keys : {"", "N\rP\rn\rp\r"}) {
    SCOPED_TRACE(keys);
    ItemList list = MakeList({OwnedSword()});
    const Console console = BrowseUntilKeysEnd(list, keys);
    ExpectRows(console, 1, rows);
    EXPECT_EQ(Row(console, 21), "");
    EXPECT_EQ(WhereX(console), 1);
    EXPECT_EQ(WhereY(console), 21);
    EXPECT_EQ(Edited(list), std::vector<ItemRecord>{OwnedSword()});
  }
}

// `length` letters, "abc...z" over and over.
std::string Letters(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

TEST(ItemScreen, CutsALongNameOrPictureNameAtColumn80AndKeepsEveryOtherRow) {
  ItemList shortList = MakeList({OwnedSword()});
  const Console reference = BrowseUntilKeysEnd(shortList, "");
  struct Case {
    const char* what;
    void (*lengthen)(ItemRecord&);
    int row;
    std::string shown;  // all 80 columns of the row
  };
  const Case cases[] = {
      // The longest picture name, 65 characters after the 16 of the label.
      {"picture", [](ItemRecord& r) { r.pictureIndex = 154; r.pictureGroup = 102; }, 5,
       "3. Picture      3 Treasure Chests: 1 cratelike;1 normal;1 normal with Green Cove"},
      // A name whose zero the scan found far past its 32-byte field.
      {"name", [](ItemRecord& r) { r.name = Letters(157); }, 3, "1. Name         " + Letters(64)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemRecord item = OwnedSword();
    c.lengthen(item);
    ItemList list = MakeList({item});
    const Console console = BrowseUntilKeysEnd(list, "");
    EXPECT_EQ(RowBytes(console.screen, c.row), c.shown);
    for (int row = 1; row <= kScreenRows; ++row) {
      if (row != c.row) {
        EXPECT_EQ(Row(console, row), Row(reference, row)) << "row " << row;
      }
    }
    ExpectRows(console, 17, {"0. Exit & Save"});
    EXPECT_EQ(WhereX(console), 1);
    EXPECT_EQ(WhereY(console), 21);
    EXPECT_EQ(Edited(list), std::vector<ItemRecord>{item});  // only what is shown is cut
  }
}

TEST(ItemScreen, ShowsNextAndPreviousByThePlaceOfTheItem) {
  struct Case {
    std::string keys;
    std::string_view row2;
    std::string_view row19;
    std::string_view row20;
  };
  const Case cases[] = {
      {"", "Item number   1 out of   3  Item is owned by Player", "N. Next Item ", " "},
      {"N\r", "Item number   2 out of   3  Item is on Store Shelf", "N. Next Item ", "P. Previous Item "},
      {"N\rN\r", "Item number   3 out of   3  Item is owned by Player", " ", "P. Previous Item "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ItemList list = MakeList({OwnedSword(), ShelfHelm(), Named("Arrow")});
    const Console console = BrowseUntilKeysEnd(list, c.keys);
    ExpectRows(console, 2, {c.row2});
    ExpectRows(console, 19, {c.row19, c.row20});
    EXPECT_EQ(WhereY(console), 21);
  }

  // The shelf item in the middle, in full.
  ItemList list = MakeList({OwnedSword(), ShelfHelm(), Named("Arrow")});
  const Console console = BrowseUntilKeysEnd(list, "N\r");
  ExpectRows(console, 3, {
      "1. Name         Chain Helm",
      "2. Item Type    Helm",
      "3. Picture      140 107 ",
      Columns("4. Quality      800", "D. Enchant #1    "),
      Columns("5. Max Quality  800", "E. Enchant #2    "),
      Columns("6. Id Byte      Reg Item", "F. Enchant #3    "),
      Columns("7. Material     Steel", "G. Enchant #4    "),
      Columns("8. Armor Type   Chain", "H. Enchant #5    "),
      Columns("9. Color        0", "I. Enchant #6    "),
      Columns("A. Weight       36", "J. Enchant #7    "),
      Columns("B. Enchant pts. 0", "K. Enchant #8    "),
      Columns("C. Value        210", "L. Enchant #9    "),
      Columns("R. Identify All", "M. Enchant #10   "),
      Columns("S. Repair All", "T. Unenchant"),
      "0. Exit & Save",
  });
}

// The items the find and go-to tests browse: two katanas apart, a dagger,
// and a cap whose type (Helm) its name does not hold.
std::vector<ItemRecord> FindItems() {
  ItemRecord cap = ShelfHelm();
  cap.name = "Old Cap";
  return {Named("Dai-Katana of Fire"), Named("Steel Dagger"), Named("dai-katana"), cap, Named("Arrow")};
}

// The first 26 columns of row 2: which item is shown.
std::string ShownItem(const Console& console) { return Row(console, 2).substr(0, 26); }

TEST(ItemFind, LooksFromTheNextItemRoundToTheShownOneAndSaysWhenNothingMatches) {
  struct Case {
    const char* keys;
    const char* shown;
    const char* message;  // row 22, below the choice
  };
  const Case cases[] = {
      {"/\rKATANA\r", "Item number   3 out of   5", ""},            // case folded, from the next item on
      {"N\rN\r/\rkatana\r", "Item number   1 out of   5", ""},     // round from the first
      {"N\r/\rdagger\r", "Item number   2 out of   5", ""},         // the shown item, last of all
      {"/\rhelm\r", "Item number   4 out of   5", ""},             // the type's name only
      {"/\rkatana\r/\r\r", "Item number   1 out of   5", ""},       // Enter repeats the last text
      {"N\r/\rzzz\r", "Item number   2 out of   5", "Not found: zzz"},
      {"/\r\r", "Item number   1 out of   5", "Not found:"},       // an empty text
      {"/\rzzz\r/\r\b\b\b\r", "Item number   1 out of   5", "Not found:"},  // the last text taken back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ItemList list = MakeList(FindItems());
    const Console console = BrowseUntilKeysEnd(list, c.keys);
    EXPECT_EQ(ShownItem(console), c.shown);
    EXPECT_EQ(Row(console, 22), c.message);
    EXPECT_EQ(Row(console, 25), "/ Find   # Go to number");
    EXPECT_EQ(WhereY(console), 21);
  }
}

TEST(ItemFind, TheFieldHoldsTheLastTextAndTheMessageGoesAtTheNextChoice) {
  ItemList list = MakeList(FindItems());
  // The field shows the last text, which Backspace takes back.
  const Console asking = BrowseUntilKeysEnd(list, "/\rzzz\r/\r");
  EXPECT_EQ(Row(asking, 22), "Find: zzz");
  ItemList again = MakeList(FindItems());
  const Console next = BrowseUntilKeysEnd(again, "/\rzzz\rN\r");
  EXPECT_EQ(ShownItem(next), "Item number   2 out of   5");
  EXPECT_EQ(Row(next, 22), "");
}

// The text is the caller's: the next visit's "/" offers the last one.
TEST(ItemFind, TheNextVisitOffersTheLastText) {
  std::string findText;
  ItemList list = MakeList(FindItems());
  Console first = MakeTestConsole("/\rkatana\r0\r");
  BrowseItems(first, list, CountOf(list), findText);
  EXPECT_EQ(findText, "katana");
  Console next = MakeTestConsole("/\r");
  ExpectEndOfKeys([&] { BrowseItems(next, list, CountOf(list), findText); });
  EXPECT_EQ(Row(next, 22), "Find: katana");
}

TEST(ItemGoTo, ShowsTheItemOfANumberFrom1ToTheCountAndNamesAnyOther) {
  struct Case {
    const char* keys;
    const char* shown;
    const char* message;
  };
  const Case cases[] = {
      {"N\rN\r#\r1\r", "Item number   1 out of  12", ""},
      {"#\r12\r", "Item number  12 out of  12", ""},
      {"N\r#\r0\r", "Item number   2 out of  12", "No item 0"},
      {"#\r13\r", "Item number   1 out of  12", "No item 13"},
      {"#\r-1\r", "Item number   1 out of  12", "No item -1"},
      {"#\rx\r", "Item number   1 out of  12", "No item x"},
      {"#\r123\r", "Item number  12 out of  12", ""},  // the field takes two digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ItemList list = MakeList(std::vector<ItemRecord>(12, Named("Arrow")));
    const Console console = BrowseUntilKeysEnd(list, c.keys);
    EXPECT_EQ(ShownItem(console), c.shown);
    EXPECT_EQ(Row(console, 22), c.message);
  }
}

TEST(ItemFind, EditsStayWithTheirItemsAcrossFindsAndJumps) {
  ItemList list = MakeList(FindItems());
  // Quality 777 for the first item, a find and a jump away and back, then
  // the name of the fourth, found anew once the last text is taken back.
  const Console console =
      BrowseUntilKeysEnd(list, "4\r\b\b\b\b777\r/\rcap\r#\r1\r/\r\b\b\bhelm\r1\r\b\b\b\b\b\b\bNew Cap\r#\r1\r");
  EXPECT_EQ(Row(console, 6).substr(0, 19), "4. Quality      777");
  std::vector<ItemRecord> expected = FindItems();
  expected[0].quality = 777;
  expected[3].name = "New Cap";
  EXPECT_EQ(Edited(list), expected);
}

TEST(ItemScreen, NumbersPastThreeDigitsAreWrittenWhole) {
  std::vector<ItemRecord> items;
  for (int i = 1; i <= 1000; ++i) items.push_back(Named("Item " + std::to_string(i)));
  ItemList list = MakeList(items);
  const Console last = BrowseUntilKeysEnd(list, Repeated("N\r", 999));
  ExpectRows(last, 2, {"Item number 1000 out of 1000  Item is owned by Player", "1. Name         Item 1000"});

  ItemList one = MakeList({ShelfHelm()});
  Console console = MakeTestConsole("");
  std::string findText;
  ExpectEndOfKeys([&] { BrowseItems(console, one, 12345, findText); });
  ExpectRows(console, 2, {"Item number   1 out of 12345  Item is on Store Shelf"});
}

TEST(ItemScreen, NextAndPreviousStopAtTheEnds) {
  struct Case {
    std::string keys;
    int number;
  };
  const Case cases[] = {
      {"P\r", 1},
      {"N\rP\rP\r", 1},
      {"N\rN\rN\r", 3},
      {"N\rN\rN\rN\rP\r", 2},
      {"n\rn\rp\r", 2},
  };
  const std::vector<ItemRecord> items = {Named("First"), Named("Second"), Named("Third")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ItemList list = MakeList(items);
    const Console console = BrowseUntilKeysEnd(list, c.keys);
    ExpectRows(console, 2, {"Item number   " + std::to_string(c.number) + " out of   3  Item is owned by Player",
                            "1. Name         " + items[static_cast<std::size_t>(c.number - 1)].name.str()});
    EXPECT_EQ(Edited(list), items);
  }
}

// Keys 1, 4, 5, A, B and C edit their value in place at column 17 of its
// row; typing past the editor's width adds nothing.
TEST(ItemScreen, ValueKeysEditInPlaceAtColumn17WithTheirWidths) {
  struct Case {
    EditCase<ItemRecord> edit;
    std::string overflow;        // typed after the value shown, without Enter
    std::string_view overflowShown;  // what stands from column 17 on while waiting
  };
  const Case cases[] = {
      {{"1", 3, "Elven Longsword", std::string(15, '\b') + "Moonblade",
        [](ItemRecord& r) { r.name = "Moonblade"; }, "Moonblade"},
       "abcdefghijklmnopqrstuvwxyz", "Elven Longswordabcdefghijklmnopq"},
      // A name left empty is not taken: the item keeps (and shows) its name.
      {{"1", 3, "Elven Longsword", std::string(15, '\b'), [](ItemRecord&) {}, "Elven Longsword"},
       "abcdefghijklmnopqrstuvwxyz", "Elven Longswordabcdefghijklmnopq"},
      {{"4", 6, "1200", Retyped("77"), [](ItemRecord& r) { r.quality = 77; }, "77 "},
       Retyped("123456789"), "12345678"},
      {{"5", 7, "1500", Retyped("65535"), [](ItemRecord& r) { r.maxQuality = 65535; }},
       Retyped("123456789"), "12345678"},
      {{"A", 12, "-3", Retyped("-250"), [](ItemRecord& r) { r.weight = -250; }, "-250 "},
       Retyped("-1234567890"), "-123456"},
      {{"b", 13, "640", Retyped("-1"), [](ItemRecord& r) { r.enchantPoints = -1; }, "-1 "},
       Retyped("-1234567890"), "-1234567"},
      {{"C", 14, "1850", Retyped("-2000000"), [](ItemRecord& r) { r.itemValue = -2000000; }, "-2000000 "},
       Retyped("12345678901234"), "123456789012"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit.choice);
    ExpectEditsInPlace(OneItemScreen, OwnedSword(), 17, c.edit);

    Console console;
    RunScreenUntilKeysEnd(OneItemScreen, std::string(c.edit.choice) + "\r" + c.overflow, OwnedSword(), console);
    EXPECT_EQ(RowBytes(console.screen, c.edit.row).substr(16, c.overflowShown.size() + 1),
              std::string(c.overflowShown) + " ");
    EXPECT_EQ(WhereX(console), 17 + static_cast<int>(c.overflowShown.size()));
    EXPECT_EQ(WhereY(console), c.edit.row);
  }
}

TEST(ItemScreen, PickerKeysChangeTheirFieldsOnly) {
  struct Case {
    std::string keys;  // before the "0" that leaves
    void (*expect)(ItemRecord&);
  };
  const Case cases[] = {
      {"2\r\b4\r\b9\r", [](ItemRecord& r) { r.itemSubtype = 9; }},  // Weapons, Claymore
      {"2\r\b6\r", [](ItemRecord& r) { r.itemClass = 7; r.itemSubtype = 3; }},  // Books
      {"2\r\r", [](ItemRecord&) {}},  // group 0
      {"6\r\b\b\b16\r", [](ItemRecord& r) { r.idByte = 16; }},
      {"7\r9\r", [](ItemRecord& r) { r.material = 9; }},
      {"8\r2\r", [](ItemRecord& r) { r.armorType = 2; }},
      {"9\r1\r\b\b\b16\r", [](ItemRecord& r) { r.color = 16; }},
      {"9\r2\r\b\b\b5\r", [](ItemRecord& r) { r.color = 5; }},
      {"9\r0\r", [](ItemRecord&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Console console;
    ItemRecord expected = OwnedSword();
    c.expect(expected);
    EXPECT_EQ(RunScreen(OneItemScreen, c.keys + "0\r", OwnedSword(), console), expected);
    EXPECT_EQ(Row(console, 1), "Brimlo v2.0f by Quenwick");  // back on the item screen
  }
}

// An item with `slots` filled in its first enchantment slots.
ItemRecord Identifiable(std::int16_t itemClass, std::int16_t itemSubtype, std::vector<std::int32_t> slots,
                        std::uint8_t idByte = 77) {
  ItemRecord item = Named("Thing");
  item.itemClass = itemClass;
  item.itemSubtype = itemSubtype;
  item.idByte = idByte;
  for (std::size_t k = 0; k < slots.size(); ++k) item.enchantments[k] = slots[k];
  return item;
}

TEST(IdentifyAll, SetsTheMagicTypeByClassSubtypeAndCountedEnchantments) {
  struct Case {
    std::int16_t itemClass;
    std::int16_t itemSubtype;
    std::vector<std::int32_t> slots;
    std::uint8_t identified;  // from 77
  };
  const std::vector<std::int32_t> one = {5};
  const std::vector<std::int32_t> two = {5, 0x00280010};
  const std::vector<std::int32_t> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 26};
  const Case cases[] = {
      // No enchantment: by class, and for weapons by subtype.
      {0, 0, {}, 0}, {2, 9, {}, 0}, {6, 40, {}, 0}, {12, 0, {}, 0}, {21, 0, {}, 0}, {28, 0, {}, 0},
      {14, 0, {}, 1}, {19, 3, {}, 1},
      {20, 0, {}, 9},
      {3, 0, {}, 4}, {3, 1, {}, 4}, {3, 3, {}, 4}, {3, 8, {}, 4}, {3, 11, {}, 4}, {3, 18, {}, 4},
      {3, 2, {}, 16}, {3, 9, {}, 16}, {3, 10, {}, 16}, {3, 12, {}, 16}, {3, 17, {}, 16},
      {3, 19, {}, 77}, {3, -1, {}, 77},
      {1, 0, {}, 77}, {4, 0, {}, 77}, {5, 0, {}, 77}, {7, 3, {}, 77}, {11, 0, {}, 77}, {13, 0, {}, 77},
      {29, 0, {}, 77}, {-1, 0, {}, 77},
      // Enchanted: reagents and liquids 4n + 29, the others that can be 4n + 28.
      {14, 0, one, 33}, {20, 0, two, 37}, {19, 0, ten, 69},
      {1, 0, one, 32}, {2, 0, two, 36}, {6, 0, one, 32}, {12, 0, ten, 68}, {21, 0, one, 32}, {28, 0, two, 36},
      {0, 0, one, 77}, {3, 9, two, 77}, {4, 0, one, 77}, {5, 0, one, 77}, {13, 0, one, 77},
      {29, 0, one, 77}, {-1, 0, one, 77},
      // Only slots whose low 16 bits, unsigned, are at most 26 count.
      {20, 0, {5, 30, 26}, 37},
      {20, 0, {-1, 27, 0x0001FFFF}, 9},
      {20, 0, {-2}, 9},                       // 0xFFFE: not -1, but no known type
      {20, 0, {static_cast<std::int32_t>(0xFFFF001A)}, 33},  // type 26, parameter all ones
      {3, 9, {27, 28}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "class " << c.itemClass << " subtype " << c.itemSubtype << " with "
                                      << c.slots.size() << " slots");
    const ItemRecord item = Identifiable(c.itemClass, c.itemSubtype, c.slots);
    EXPECT_EQ(IdentifiedMagicType(item), c.identified);
  }
}

TEST(IdentifyAll, IdentifiesEveryItemAndStaysOnTheItemShown) {
  const std::vector<ItemRecord> items = {
      Identifiable(3, 9, {}, 4),       // first item: two-handed
      Identifiable(3, 9, {5, 6}, 44),  // weapons keep theirs when enchanted
      Identifiable(14, 0, {}),
      Identifiable(20, 0, {5, 30, 26}),
      Identifiable(25, 2, {18, 19, 26}, 0),  // shown: item 5
      Identifiable(13, 0, {}),
      Identifiable(6, 10, {}, 32),
      Identifiable(7, 3, {9}),
      Identifiable(2, 0, {4}, 0),  // last item
  };
  const std::uint8_t identified[] = {16, 44, 1, 37, 40, 77, 0, 32, 32};

  ItemList list = MakeList(items);
  const Console console = BrowseUntilKeysEnd(list, "N\rN\rN\rn\rR\r");
  ExpectRows(console, 2, {"Item number   5 out of   9  Item is owned by Player"});
  ExpectRows(console, 8, {Columns("6. Id Byte      Mag 3 ench", "F. Enchant #3   26")});
  std::vector<ItemRecord> expected = items;
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i].idByte = identified[i];
  EXPECT_EQ(Edited(list), expected);

  // The item shown is still item 5: P and N move from there.
  const Console after = BrowseUntilKeysEnd(list, "N\rN\rN\rN\rr\rP\r");
  ExpectRows(after, 2, {"Item number   4 out of   9  Item is owned by Player"});
}

TEST(RepairAll, SetsEveryQualityToItsMaximumAndStaysOnTheItemShown) {
  std::vector<ItemRecord> items = {OwnedSword(), ShelfHelm(), OwnedSword()};
  items[1].quality = 3;
  items[2].quality = 0;
  items[2].maxQuality = 65535;
  ItemList list = MakeList(items);
  const Console console = BrowseUntilKeysEnd(list, "N\rS\r");
  ExpectRows(console, 2, {"Item number   2 out of   3  Item is on Store Shelf"});
  ExpectRows(console, 6, {Columns("4. Quality      800", "D. Enchant #1    ")});
  for (ItemRecord& item : items) item.quality = item.maxQuality;
  EXPECT_EQ(Edited(list), items);
}

TEST(Unenchant, EmptiesEverySlotOfTheItemShownAndKeepsItsMagicType) {
  ItemRecord magic = OwnedSword();
  for (std::size_t k = 0; k < magic.enchantments.size(); ++k) magic.enchantments[k] = static_cast<std::int32_t>(k);
  const std::vector<ItemRecord> items = {OwnedSword(), magic, OwnedSword()};
  ItemList list = MakeList(items);
  const Console console = BrowseUntilKeysEnd(list, "N\rT\r");
  ExpectRows(console, 2, {"Item number   2 out of   3  Item is owned by Player"});
  ExpectRows(console, 6, {
      Columns("4. Quality      1200", "D. Enchant #1    "),
      Columns("5. Max Quality  1500", "E. Enchant #2    "),
      Columns("6. Id Byte      Mag 2 ench", "F. Enchant #3    "),
  });
  ExpectRows(console, 15, {Columns("R. Identify All", "M. Enchant #10   ")});
  std::vector<ItemRecord> expected = items;
  expected[1].enchantments.fill(kEmptyEnchantment);
  EXPECT_EQ(Edited(list), expected);
}

TEST(ItemScreen, OAndQOnlyDrawTheScreenAgainAndOtherLettersAreRefused) {
  struct Case {
    std::string_view key;
    std::string_view row21;  // what stays where the choice was typed
  };
  const Case cases[] = {{"O", ""}, {"o", ""}, {"Q", ""}, {"q", ""}, {"U", "U"}, {"u", "u"}, {"~", "~"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ItemList list = MakeList({OwnedSword(), ShelfHelm()});
    const Console console = BrowseUntilKeysEnd(list, std::string(c.key) + "\r");
    ExpectRows(console, 1, {"Brimlo v2.0f by Quenwick", "Item number   1 out of   2  Item is owned by Player"});
    EXPECT_EQ(Row(console, 21), c.row21);
    EXPECT_EQ(WhereY(console), c.row21.empty() ? 21 : 22);
    EXPECT_EQ(Edited(list), (std::vector<ItemRecord>{OwnedSword(), ShelfHelm()}));
  }
}

TEST(ItemScreen, LowerCaseLettersActLikeCapitals) {
  ItemRecord current = OwnedSword();
  current.itemClass = 25;  // three enchantments: Identify All gives 40
  current.idByte = 77;
  current.quality = 1;
  const std::vector<ItemRecord> items = {ShelfHelm(), current, ShelfHelm()};
  // Each starts on item 2 and does one thing there.
  const std::string_view letters[] = {"a", "b", "c", "n", "p", "r", "s", "t"};
  for (const std::string_view letter : letters) {
    SCOPED_TRACE(letter);
    const std::string upper(1, static_cast<char>(letter[0] - 'a' + 'A'));
    const std::string typed = "\r" + Retyped("-42") + "\r";  // for the editors; a menu refuses it
    ItemList lowerList = MakeList(items);
    ItemList upperList = MakeList(items);
    ItemList untouched = MakeList(items);
    const Console lower = BrowseUntilKeysEnd(lowerList, "N\r" + std::string(letter) + typed);
    const Console capital = BrowseUntilKeysEnd(upperList, "N\r" + upper + typed);
    const Console before = BrowseUntilKeysEnd(untouched, "N\r");
    EXPECT_EQ(Edited(lowerList), Edited(upperList));
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(lower, row), Row(capital, row)) << "row " << row;
    bool changed = Edited(upperList) != items;
    for (int row = 1; row <= 20; ++row) changed = changed || Row(capital, row) != Row(before, row);
    EXPECT_TRUE(changed) << "the capital has no effect to compare with";
  }
}

// ---------------------------------------------------------------------------
// The editor on a save file.

// Runs the item editor on the file with `keys`; returns the console.
Console RunEditor(const std::string& path, std::string_view keys, std::shared_ptr<TestConsoleLog> log = nullptr) {
  Console console = MakeTestConsole(keys, std::move(log));
  brimlo::Save save(path, SystemHost(), false);  // no backup: the save alone is checked
  std::string findText;
  RunItemEditor(console, save, findText);
  return console;
}

TEST(RunItemEditor, WithoutItemsSaysSoBelowTheSearchWaitsForOneKeyAndWritesNothing) {
  struct Case {
    const char* name;
    FileBytes bytes;
    std::vector<std::string_view> rows;  // from row 2
  };
  SaveBuilder tooShort(700);
  tooShort.Item(4, {.name = "Dagger", .itemClass = 3});  // in a file too short to be searched
  SaveBuilder noItems(2000, 0x20);
  noItems.Bytes(100, std::string("\x34\0\0\0\x01" "Dagger", 11))  // near misses
      .Bytes(300, std::string("\x2B\0\0\0Dag\x80ger", 11))
      .Pattern(500, kMonsterTrigger, "Orc Sentry")
      .Pattern(900, kPlayerTrigger, "Lyra Venn");
  const Case cases[] = {
      {"TooShort", tooShort.Data(), {" ", " ", " ", "No Items Found", " ", "Press any key to continue."}},
      {"NoPattern", noItems.Data(),
       {"", "Searching Offset: 1280 ", " ", " ", "No Items Found", " ", "Press any key to continue."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNothingFound(RunItemEditor, c.bytes, kSearchHeading, c.rows);
  }
}

// A small save: a player and three items, every other byte random.
class ItemSaveFile {
 public:
  static constexpr RecordOffset kPlayerAnchor = 600;
  static constexpr RecordOffset kAnchors[3] = {1500, 2100, 2700};

  ItemSaveFile() {
    std::mt19937 random(23);
    SaveBuilder save(4000);
    for (auto& b : save.Data()) b = static_cast<std::uint8_t>(random());
    save.Character(kPlayerAnchor, MakeSampleCharacter());
    save.Item(kAnchors[0], DaggerFields(), kOwnedItemTrigger);
    save.Item(kAnchors[1], RubyFields(), kShelfItemTrigger);
    // Bytes after the name's zero that a store would clear.
    save.Bytes(kAnchors[1] + 5, "Gem");
    save.Item(kAnchors[2], RingFields(), kOwnedItemTrigger);
    original_ = save.Data();
    dir_.WriteFile("SAVETREE.DAT", original_);
  }

  // Repaired and identified, one enchantment.
  static ItemFields DaggerFields() {
    ItemFields item{.name = "Iron Dagger", .itemClass = 3, .itemSubtype = 0, .itemValue = 30, .word40 = 0x1234,
                    .idByte = 4, .byte43 = 0x56, .quality = 50, .maxQuality = 100};
    item.word48 = 2;
    item.word52 = 0x100;
    item.word59 = 0xBEEF;
    item.long63 = -5;
    item.enchantments[0] = 0x00030005;
    return item;
  }
  // Repaired, identified, nothing to unenchant.
  static ItemFields RubyFields() {
    return {.name = "Ruby", .itemClass = 14, .itemSubtype = 0, .itemValue = 500, .idByte = 1, .quality = 20,
            .maxQuality = 20};
  }
  // Two enchantments and a magic type of none: Identify All gives it 36.
  static ItemFields RingFields() {
    ItemFields item{.name = "Silver Ring", .itemClass = 25, .itemSubtype = 2, .itemValue = 300, .idByte = 0,
                    .quality = 10, .maxQuality = 10};
    item.enchantments[0] = 7;
    item.enchantments[1] = 0x00100002;
    return item;
  }

  std::string Path() const { return dir_.Path() + "SAVETREE.DAT"; }
  FileBytes Contents() const { return dir_.ReadFile("SAVETREE.DAT"); }
  const FileBytes& Original() const { return original_; }

 private:
  TempGameDirectory dir_;
  FileBytes original_;
};

TEST(RunItemEditor, WritesOnlyTheItemsChangedEachAtItsAnchor) {
  struct Patch {
    int item;
    int offset;
    FileBytes bytes;
  };
  FileBytes starRuby(32, 0);
  for (std::size_t i = 0; i < 9; ++i) starRuby[i] = static_cast<std::uint8_t>("Star Ruby"[i]);
  struct Case {
    const char* name;
    std::string keys;
    std::vector<Patch> patches;
  };
  const Case cases[] = {
      {"LeftAtOnce", "0\r", {}},
      {"PagedAndRedrawn", "N\rN\rP\rO\rQ\rn\rp\rp\r0\r", {}},
      {"IdentifyAll", "N\rR\r0\r", {{2, 42, {36}}}},
      {"RepairAll", "N\rN\rS\r0\r", {{0, 44, {100, 0}}}},
      {"Unenchant", "T\r0\r", {{0, 67, FileBytes(40, 0xFF)}}},
      {"UnenchantWithoutSlots", "N\rT\r0\r", {}},
      {"NameRetypedAsItWas", "N\r1\r\b\b\b\bRuby\r0\r", {}},
      {"Name", "N\r1\r\b\b\b\bStar Ruby\r0\r", {{1, 0, starRuby}}},
      {"EveryBulkAction", "N\rN\rR\rS\rT\r0\r",
       {{2, 42, {36}}, {0, 44, {100, 0}}, {2, 67, FileBytes(40, 0xFF)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ItemSaveFile file;
    ASSERT_EQ(FindPatternTriggers(file.Original(), {kOwnedItemTrigger, kShelfItemTrigger}),
              (std::vector<RecordOffset>{1496, 2096, 2696}));
    const Console console = RunEditor(file.Path(), c.keys);
    EXPECT_EQ(Row(console, 1), "Brimlo v2.0f by Quenwick");
    FileBytes expected = file.Original();
    for (const Patch& patch : c.patches) {
      std::copy(patch.bytes.begin(), patch.bytes.end(),
                expected.begin() + ItemSaveFile::kAnchors[patch.item] + patch.offset);
    }
    EXPECT_EQ(file.Contents(), expected);
  }
}

TEST(RunItemEditor, ShowsTheItemsFoundInFileOrderWithTheirOwners) {
  const ItemSaveFile file;
  Console console = MakeTestConsole("N\r");
  std::string findText;
  ExpectEndOfKeys([&] {
    brimlo::Save save(file.Path(), SystemHost(), false);
    RunItemEditor(console, save, findText);
  });
  ExpectRows(console, 1, {
      "Brimlo v2.0f by Quenwick",
      "Item number   2 out of   3  Item is on Store Shelf",
      "1. Name         Ruby",
      "2. Item Type    Ruby",
  });
}

}  // namespace
}  // namespace brimlo::test
