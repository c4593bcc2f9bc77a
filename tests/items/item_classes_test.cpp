/*
 * Drives the item type and magic type pickers with scripted keys and checks the values they leave,
 * the text on the rows and the cursor, with rows and columns counted from 1. One helper runs the
 * item picker to its end and returns the pair. The other stops it at an editor whose keys have run
 * out, so the half-finished screen can be read. Key strings follow the order of the questions,
 * group then subtype, or class then subtype after group 26, so an added or dropped question shifts
 * the meaning of all later keys. The name writers are checked on a console without keys.
 */
#include "items/item_classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "end_of_keys.h"
#include "record_screen_test.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

// Runs the item type picker on (itemClass, itemSubtype) with `keys`; the
// pair comes back as the picker left it.
struct PickedType {
  // Class comes first in the braces, so {3, 200} is class 3, subtype 200. Signed 16-bit fields
  // matter to the group 26 test, which expects negative values and a wrapped one.
  std::int16_t itemClass;
  std::int16_t itemSubtype;
  // Lets one EXPECT_EQ compare both numbers at once.
  bool operator==(const PickedType&) const = default;
};

// `start` is a by-value copy that the picker edits in place, so the caller's pair stays as it was.
// The console is replaced first and handed back through the reference, which lets a test read the
// final screen as well as the pair. The keys must answer every question the picker asks.
PickedType RunPickItemType(std::string_view keys, PickedType start, Console& console) {
  console = MakeTestConsole(keys);
  PickItemType(console, start.itemClass, start.itemSubtype);
  return start;
}

// Runs the picker on `keys` that end while it waits in an editor.
Console WaitInPickItemType(std::string_view keys) {
  Console console = MakeTestConsole(keys);
  // These starting values reach the screen only through group 26, whose class editor opens on this
  // 1; the test of that group expects it on row 2.
  std::int16_t itemClass = 1;
  std::int16_t itemSubtype = 2;
  ExpectEndOfKeys([&] { PickItemType(console, itemClass, itemSubtype); });
  return console;
}

// Keys that empty the group or subtype editor (which starts at 0) and type `number`.
// (Backspace as a char: at -O3 GCC 12 warns wrongly of overlapping copies in "\b" + a string.)
std::string Typed(int number) { return '\b' + std::to_string(number) + '\r'; }

// Named and unnamed subtypes are tested side by side at the table's edges: 7/20 is still Book
// while 7/21 shows its numbers. The cursor must end at column 1 of row 2, so the writer also
// finishes its line.
TEST(ItemTypeName, NamesTheTableAndFallsBackToTheNumbers) {
  struct Case {
    std::int16_t itemClass;
    std::int16_t itemSubtype;
    std::string_view shown;  // the row without its trailing blanks
  };
  const Case cases[] = {
      {7, 0, "Book"},
      {7, 20, "Book"},
      {7, 21, "7   21"},
      {13, 30, "Painting"},
      {13, 31, "13  31"},
      {6, 25, "Short Shirt"},
      {6, 26, "Long Shirt"},
      {6, 40, "Champion Straps"},
      {6, 41, "6   41"},
      {4, 0, "4   0"},  // class 4 names nothing
      {5, 12, "5   12"},
      {3, 200, "3   200"},
      {100, -1, "100 -1"},
      {0, -1, "0   -1"},
      {-1, 0, "-1  0"},
      {29, 0, "29  0"},
      {-32768, 1000, "-32768 1000"},  // longer numbers are kept whole
      {4, 4, "4   4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.itemClass) + "/" + std::to_string(c.itemSubtype));
    Console console = MakeTestConsole("");
    WriteItemTypeName(console, c.itemClass, c.itemSubtype);
    EXPECT_EQ(Row(console, 1), c.shown);
    EXPECT_EQ(WhereX(console), 1);
    EXPECT_EQ(WhereY(console), 2);
  }
  // The numbers' padding is part of the name that "/" searches.
  ItemTypeNameBuffer spare;
  EXPECT_EQ(ItemTypeName(5, 12, spare), "5   12 ");
  EXPECT_EQ(ItemTypeName(4, 4, spare), "4   4  ");
  EXPECT_EQ(ItemTypeName(-32768, -32768, spare), "-32768 -32768");
}

// The title is on row 1, the 13 list lines fill rows 3 to 15 and the editor sits on row 17. Column
// 2 is the place just after the single 0.
TEST(ItemTypePicker, ListsTheGroupsAndReadsTheGroupOnRow17FromZero) {
  const Console console = WaitInPickItemType("");
  ExpectRows(console, 1, {
      "Select the Group (0 to Exit)",
      " ",
      "1.  Drugs                          14. Plant Reagents #2",
      "2.  Containers                     15. Monster Peices",
      "3.  Armor                          16. Monster Peices #2",
      "4.  Weapons                        17. Monster Peices #3",
      "5.  Male Clothes                   18. Liquids",
      "6.  Books                          19. Elements",
      "7.  Furnature                      20. Other Materials",
      "8.  Light Sources & Parchment      21. Transportation Types",
      "9.  Religeous Things               22. Wearable Types",
      "10. Womens Clothes                 23. Mischellaneous Types",
      "11. Paintings                      24. Important Types",
      "12. Jewels                         25. Gold Peices",
      "13. Plant Reagents                 26. Enter Your Own",
      " ",
      "0",
  });
  EXPECT_EQ(WhereX(console), 2);
  EXPECT_EQ(WhereY(console), 17);
}

// The keys hold a group number and nothing more, so a further question would find no key left.
// Group 6 must set subtype 3 itself, as the pair starts with subtype 2.
TEST(ItemTypePicker, GroupZeroChangesNothingAndBooksPaintingsAndGoldNeedNoList) {
  struct Case {
    std::string keys;
    PickedType picked;
  };
  const Case cases[] = {
      {"\r", {1, 2}},          // the 0 the editor starts from
      {Typed(0), {1, 2}},
      {Typed(6), {7, 3}},
      {Typed(11), {13, 0}},
      {Typed(25), {28, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Console console;
    EXPECT_EQ(RunPickItemType(c.keys, {1, 2}, console), c.picked);
    EXPECT_EQ(Row(console, 1), "Select the Group (0 to Exit)");  // no list was drawn
  }
}

// The refused 27 stays visible on row 17 while the new editor opens one row higher. Later refusals
// reuse row 16 and do not climb further.
TEST(ItemTypePicker, AsksAgainOnRow16ForAGroupAbove26) {
  const Console waiting = WaitInPickItemType(Typed(27));
  EXPECT_EQ(Row(waiting, 17), "27");
  EXPECT_EQ(Row(waiting, 16), "0");
  EXPECT_EQ(WhereX(waiting), 2);
  EXPECT_EQ(WhereY(waiting), 16);

  const Console again = WaitInPickItemType(Typed(27) + Typed(99));
  EXPECT_EQ(WhereX(again), 2);
  EXPECT_EQ(WhereY(again), 16);

  Console console;
  // Two refusals, then group 4 and subtype 200. The 4 also shows that each retry starts from 0
  // again: if the 99 were still in the editor, one backspace and a 4 would make 94, which is
  // refused too.
  EXPECT_EQ(RunPickItemType(Typed(27) + Typed(99) + Typed(4) + Typed(200), {1, 2}, console),
            (PickedType{3, 200}));
  EXPECT_EQ(Row(console, 1), "Which one");
}

// Every group with a list sets its own class and the subtype typed, which the
// list does not bound.
TEST(ItemTypePicker, EachListedGroupSetsItsClassAndTheTypedSubtype) {
  // Pairs of group and expected class. The class is no fixed offset from the group: 4 gives 3, 5
  // gives 6 and 22 gives 25. Groups 6, 11 and 25 are absent because they ask for no subtype, and
  // 26 because it asks for the class itself.
  const std::pair<int, std::int16_t> groupClasses[] = {
      {1, 0},   {2, 1},   {3, 2},   {4, 3},   {5, 6},   {7, 8},   {8, 9},   {9, 10},
      {10, 12}, {12, 14}, {13, 15}, {14, 16}, {15, 17}, {16, 18}, {17, 19}, {18, 20},
      {19, 21}, {20, 22}, {21, 23}, {22, 25}, {23, 26}, {24, 27},
  };
  for (const auto& [group, itemClass] : groupClasses) {
    SCOPED_TRACE(group);
    Console console;
    // No group in the table yields -5, so a number the picker failed to set would show up here.
    EXPECT_EQ(RunPickItemType(Typed(group) + Typed(255), {-5, -5}, console), (PickedType{itemClass, 255}));
  }
  Console console;
  // Enter alone takes the 0 the subtype editor opens on, not the -5 the caller passed in.
  EXPECT_EQ(RunPickItemType(Typed(4) + "\r", {-5, -5}, console), (PickedType{3, 0}));
}

struct GroupListCase {
  // Typed at the first question, and also the source of the case's name, so no two cases may share
  // a group.
  int group;
  // Expected lines from row 3 down, with a blank line written as " ". The views point at string
  // literals, which outlive the tests.
  std::vector<std::string_view> list;
  int editorRow;  // the subtype is read here, from 0
};

class ItemTypeGroupList : public testing::TestWithParam<GroupListCase> {};

// Rows 1 and 2 are the same for every group. The editor follows directly after the list, so
// editorRow is 3 plus the number of list lines: 10 lines for group 4 put it on row 13.
TEST_P(ItemTypeGroupList, LaysOutTheListInItsColumnsAndReadsTheSubtypeBelowIt) {
  const GroupListCase& c = GetParam();
  const Console console = WaitInPickItemType(Typed(c.group));
  ExpectRows(console, 1, {"Which one", " "});
  ExpectRows(console, 3, c.list);
  ExpectRows(console, c.editorRow, {"0"});
  EXPECT_EQ(WhereX(console), 2);
  EXPECT_EQ(WhereY(console), c.editorRow);
}

// Covers lists of one, two and three columns, numbered down each column before the next one
// starts. Group 20 ends in a blank line that counts as a list line, so its two entries still put
// the editor on row 6.
INSTANTIATE_TEST_SUITE_P(
    ItemTypeLists, ItemTypeGroupList,
    testing::Values(
        GroupListCase{1,
                      {
                          "0. Indulcet",
                          "1. Sursum",
                          "2. Quaesto Vil",
                          "3. Aegropot",
                      },
                      7},
        GroupListCase{4,
                      {
                          "0.  Dagger               10. Dai-Katana",
                          "1.  Tanto                11. Mace",
                          "2.  Staff                12. Flail",
                          "3.  ShortSword           13. Warhammer",
                          "4.  Wakazashi            14. Battleaxe",
                          "5.  BroadSword           15. War Axe",
                          "6.  Saber                16. Short Bow",
                          "7.  LongSword            17. Long Bow",
                          "8.  Katana               18. Arrow",
                          "9.  Claymore",
                      },
                      13},
        GroupListCase{5,
                      {
                          "0.  Straps              14. Formal Cloak             28. Short Shirt",
                          "1.  Armbands            15. Khajiit Suit             29. Short Shirt",
                          "2.  Kimono              16. Dwynnen Surcoat          30. Long Shirt",
                          "3.  Fancy Armbands      17. Short Tunic              31. Long Shirt",
                          "4.  Sash                18. Formal Tunic             32. Open Tunic",
                          "5.  Eodoric             19. Toga                     33. Wrap",
                          "6.  Shoes               20. Reversible Tunic         34. Long Skirt",
                          "7.  Tall Boots          21. Loincloth                35. Anticlere Surcoat",
                          "8.  Boots               22. Plain Robes              36. Challenger Straps",
                          "9.  Sandals             23. Priest Robes             37. Short Shirt",
                          "10. Casual Pants        24. Short Shirt              38. Long Shirt",
                          "11. Breeches            25. Short Shirt              39. Vest",
                          "12. Short Skirt         26. Long Shirt               40. Champion Straps",
                          "13. Casual Cloak        27. Long Shirt",
                      },
                      17},
        GroupListCase{10,
                      {
                          "0.  Brassiere           12. Formal Eodoric       24. Short Shirt",
                          "1.  Formal Brassiere    13. Evening Gown         25. Short Shirt",
                          "2.  Peasant Blouse      14. Day Gown             26. Long Shirt",
                          "3.  Eodoric             15. Casual Dress         27. Long Shirt",
                          "4.  Shoes               16. Strapless Dress      28. Open Tunic",
                          "5.  Tall Boots          17. Loincloth            29. Wrap",
                          "6.  Boots               18. Plain Robes          30. Long Skirt",
                          "7.  Sandals             19. Priestess Robes      31. Tights",
                          "8.  Casual Pants        20. Short Shirt          32. Short Shirt",
                          "9.  Casual Cloak        21. Short Shirt          33. Long Shirt",
                          "10. Formal Cloak        22. Long Shirt           34. Vest",
                          "11. Khajiit Suit        23. Long Shirt",
                      },
                      15},
        GroupListCase{15,
                      {
                          "0.  Werewolfs Blood           8.  Gorgon Snake",
                          "1.  Fairy Dragon Scales       9.  Lich Dust",
                          "2.  Wraith Essence            10. Giants Blood",
                          "3.  Ectoplasm                 11. Basilisks Eye",
                          "4.  Ghouls Tongue             12. Daedras Heart",
                          "5.  Spiders Venom             13. Saints Hair",
                          "6.  Trolls Blood              14. Orcs Blood",
                          "7.  Snake Venom",
                      },
                      11},
        GroupListCase{20,
                      {
                          "0.  Ivory",
                          "1.  Pearl",
                          " ",
                      },
                      6}),
    [](const testing::TestParamInfo<GroupListCase>& caseInfo) {
      // GoogleTest needs these names to be unique and made of letters, digits or underscores.
      return "Group" + std::to_string(caseInfo.param.group);
    });

// The entries checked all stand in the first column, so the row is 3 plus the entry's number:
// entry 7 is on row 10.
TEST(ItemTypePicker, GroupsSpellSomeNamesTheirOwnWay) {
  struct Case {
    int group;
    int row;
    std::string_view line;
  };
  const Case cases[] = {
      {2, 10, "7.  Backpack"},
      {3, 3, "0.  Curiass"},
      {8, 4, "1.  Latern"},
      {16, 3, "0.  Dragons Scales"},
      {16, 7, "4.  Gryphons Feather"},
      {17, 3, "0.  Wereboars Tusk"},
      {17, 4, "1.  Nymphs Hair"},
      {18, 6, "3.  Small Tooth"},
      {19, 6, "3.  Lodestone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    EXPECT_EQ(Row(WaitInPickItemType(Typed(c.group)), c.row), c.line);
  }
}

// Unlike the other editors of this picker, these two open on the caller's numbers, so the
// backspaces must match the length of the current value.
TEST(ItemTypePicker, Group26TakesSignedNumbersFromTheCurrentValues) {
  const Console waiting = WaitInPickItemType(Typed(26));
  ExpectRows(waiting, 1, {"Enter the Item Class", "1"});
  EXPECT_EQ(WhereX(waiting), 2);
  EXPECT_EQ(WhereY(waiting), 2);

  Console console;
  // One backspace clears the 1 and another the 2. Each answer stays under its prompt, which fills
  // rows 1 to 4.
  EXPECT_EQ(RunPickItemType(Typed(26) + "\b-12\r" + "\b-300\r", {1, 2}, console), (PickedType{-12, -300}));
  ExpectRows(console, 1, {"Enter the Item Class", "-12", "Enter the Item Subtype", "-300"});

  // Enter on both editors keeps the pair unchanged.
  EXPECT_EQ(RunPickItemType(Typed(26) + "\r\r", {-7, 9}, console), (PickedType{-7, 9}));
  // Two backspaces remove -7. The typed 40000 does not fit in 16 signed bits and wraps to 40000 -
  // 65536 = -25536; the second Enter keeps the 9.
  EXPECT_EQ(RunPickItemType(Typed(26) + "\b\b40000\r\r", {-7, 9}, console), (PickedType{-25536, 9}));
}

// Neighbouring ids can share a name, as 32 and 33 do, and the unknown ids 34 and 70 come directly
// after named ones.
TEST(ItemMagicTypeName, NamesEachIdByteOfTheTableAndUnknownOtherwise) {
  const std::pair<std::uint8_t, std::string_view> cases[] = {
      {0, "Reg Item"},   {16, "Reg 2xWeapon"}, {32, "Mag 1 ench"}, {33, "Mag 1 ench"}, {68, "Mag 10 ench"},
      {69, "Mag 10 ench"}, {2, "Unknown"},     {34, "Unknown"},    {70, "Unknown"},    {255, "Unknown"},
  };
  for (const auto& [idByte, name] : cases) {
    SCOPED_TRACE(idByte);
    Console console = MakeTestConsole("");
    WriteMagicTypeName(console, idByte);
    EXPECT_EQ(Row(console, 1), name);
    EXPECT_EQ(WhereY(console), 2);
  }
}

// The list starts on row 2 with no blank line under the title. The rows checked are its edges: the
// first line, row 11 where the second column ends, row 12 with one column only, and row 16, the
// last. The editor is on row 18.
TEST(ItemMagicTypePicker, ListsTheTypesAndEditsTheIdByteBelowThem) {
  // The editor opens on the current 40, so two backspaces are needed before the 2.
  Console console = MakeTestConsole("\b\b2\r");
  std::uint8_t idByte = 40;
  PickMagicType(console, idByte);
  EXPECT_EQ(idByte, 2);  // stored although the list does not offer it
  ExpectRows(console, 1, {
      "Which one",
      "0.  Regular Item                        52. Magic Item with 6 enchantments",
  });
  ExpectRows(console, 11, {
      "40. Magic Item with 3 Enchantments      69. Magic Reagent with 10 enchantments",
      "41. Magic Reagent with 3 Enchantments",
  });
  ExpectRows(console, 16, {"49. Magic Reagent with 5 Enchantments", " ", "2"});

  // A fresh console gives the second run its own keys and an empty screen. Enter alone must leave
  // the byte at 37, the value shown in the editor.
  console = MakeTestConsole("\r");
  idByte = 37;
  PickMagicType(console, idByte);
  EXPECT_EQ(idByte, 37);
  EXPECT_EQ(Row(console, 18), "37");
}

}  // namespace
}  // namespace brimlo::test
