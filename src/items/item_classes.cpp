#include "items/item_classes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "console/field_editors.h"
#include "items/item_names.h"

namespace brimlo {
namespace {

// The group menu: groups 1 to 13 on the left, 14 to 26 on the right.
constexpr std::array<std::string_view, 13> kGroupMenuLines = {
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
};

constexpr int kGroupRow = 17;
// A group number above the menu is asked for again one row higher.
constexpr int kGroupRetryRow = 16;
constexpr int kGroupWidth = 2;
constexpr int kSubtypeWidth = 3;
constexpr int kTypedWidth = 7;
constexpr int kMagicTypeWidth = 3;
constexpr std::uint8_t kEnterYourOwnGroup = 26;

// One column of a group's list: the screen column its entries start at and
// the subtypes it lists, first to last.
struct ListColumn {
  int column = 0;  // 0: no such column
  int firstSubtype = 0;
  int lastSubtype = -1;
};

// A name the list spells differently from the item name table.
struct Respelling {
  int subtype;
  std::string_view name;
};

constexpr int kListed = -1;

// One group of the menu: the class it sets and either the subtype it sets
// without a list or the columns of its list of subtypes.
struct ItemGroup {
  std::int16_t itemClass;
  int fixedSubtype = kListed;
  std::array<ListColumn, 3> columns = {};
  std::span<const Respelling> respellings = {};
  bool shortNumbers = false;    // "0. " in place of "0.  "
  bool blankLineAfter = false;  // a line holding a single space below the list
};

constexpr std::array<Respelling, 1> kContainerSpellings = {{{7, "Backpack"}}};
constexpr std::array<Respelling, 1> kArmorSpellings = {{{0, "Curiass"}}};
constexpr std::array<Respelling, 1> kMaleClothesSpellings = {{{7, "Tall Boots"}}};
constexpr std::array<Respelling, 1> kLightSourceSpellings = {{{1, "Latern"}}};
constexpr std::array<Respelling, 10> kMonsterPieceSpellings = {{
    {0, "Werewolfs Blood"},
    {1, "Fairy Dragon Scales"},
    {4, "Ghouls Tongue"},
    {5, "Spiders Venom"},
    {6, "Trolls Blood"},
    {10, "Giants Blood"},
    {11, "Basilisks Eye"},
    {12, "Daedras Heart"},
    {13, "Saints Hair"},
    {14, "Orcs Blood"},
}};
constexpr std::array<Respelling, 2> kMonsterPiece2Spellings = {{{0, "Dragons Scales"}, {4, "Gryphons Feather"}}};
constexpr std::array<Respelling, 2> kMonsterPiece3Spellings = {{{0, "Wereboars Tusk"}, {1, "Nymphs Hair"}}};
constexpr std::array<Respelling, 1> kLiquidSpellings = {{{3, "Small Tooth"}}};
constexpr std::array<Respelling, 1> kElementSpellings = {{{3, "Lodestone"}}};

// Groups 1 to 25 of the menu; group 26 is typed in.
constexpr std::array<ItemGroup, 25> kItemGroups = {{
    {.itemClass = 0, .columns = {{{1, 0, 3}}}, .shortNumbers = true},                             // group 1
    {.itemClass = 1, .columns = {{{1, 0, 10}}}, .respellings = kContainerSpellings},              // group 2
    {.itemClass = 2, .columns = {{{1, 0, 10}}}, .respellings = kArmorSpellings},                  // group 3
    {.itemClass = 3, .columns = {{{1, 0, 9}, {26, 10, 18}}}},                                     // group 4
    {.itemClass = 6,
     .columns = {{{1, 0, 13}, {25, 14, 27}, {54, 28, 40}}},
     .respellings = kMaleClothesSpellings},                                                       // group 5
    {.itemClass = 7, .fixedSubtype = 3},                                                          // group 6
    {.itemClass = 8, .columns = {{{1, 0, 15}, {32, 16, 28}}}},                                    // group 7
    {.itemClass = 9, .columns = {{{1, 0, 5}}}, .respellings = kLightSourceSpellings},             // group 8
    {.itemClass = 10, .columns = {{{1, 0, 12}}}},                                                 // group 9
    {.itemClass = 12, .columns = {{{1, 0, 11}, {25, 12, 23}, {50, 24, 34}}}},                     // group 10
    {.itemClass = 13, .fixedSubtype = 0},                                                         // group 11
    {.itemClass = 14, .columns = {{{1, 0, 7}}}},                                                  // group 12
    {.itemClass = 15, .columns = {{{1, 0, 14}}}},                                                 // group 13
    {.itemClass = 16, .columns = {{{1, 0, 10}, {31, 11, 18}}}},                                   // group 14
    {.itemClass = 17, .columns = {{{1, 0, 7}, {31, 8, 14}}}, .respellings = kMonsterPieceSpellings},  // group 15
    {.itemClass = 18, .columns = {{{1, 0, 4}}}, .respellings = kMonsterPiece2Spellings},          // group 16
    {.itemClass = 19, .columns = {{{1, 0, 2}}}, .respellings = kMonsterPiece3Spellings},          // group 17
    {.itemClass = 20, .columns = {{{1, 0, 8}}}, .respellings = kLiquidSpellings},                 // group 18
    {.itemClass = 21, .columns = {{{1, 0, 10}}}, .respellings = kElementSpellings},               // group 19
    {.itemClass = 22, .columns = {{{1, 0, 1}}}, .blankLineAfter = true},                          // group 20
    {.itemClass = 23, .columns = {{{1, 0, 5}}}},                                                  // group 21
    {.itemClass = 25, .columns = {{{1, 0, 7}}}},                                                  // group 22
    {.itemClass = 26, .columns = {{{1, 0, 7}}}},                                                  // group 23
    {.itemClass = 27, .columns = {{{1, 0, 8}}}},                                                  // group 24
    {.itemClass = 28, .fixedSubtype = 0},                                                         // group 25
}};

// The lines of the magic type picker: the magic types with up to 5
// enchantments on the left, those with more on the right.
constexpr std::array<std::string_view, 15> kMagicTypeLines = {
    "0.  Regular Item                        52. Magic Item with 6 enchantments",
    "1.  Regular Reagent                     53. Magic Reagent with 6 enchantments",
    "4.  Regular Weapon                      56. Magic Item with 7 enchantments",
    "9.  Regular Liquid Reagent              57. Magic Reagent with 7 enchantments",
    "16. Regular 2 handed Weapon             60. Magic Item with 8 enchantments",
    "32. Magic Item with 1 Enchantments      61. Magic Reagent with 8 enchantments",
    "33. Magic Reagent with 1 Enchantments   64. Magic Item with 9 enchantments",
    "36. Magic Item with 2 Enchantments      65. Magic Reagent with 9 enchantments",
    "37. Magic Reagent with 2 Enchantments   68. Magic Item with 10 enchantments",
    "40. Magic Item with 3 Enchantments      69. Magic Reagent with 10 enchantments",
    "41. Magic Reagent with 3 Enchantments",
    "44. Magic Item with 4 Enchantments",
    "45. Magic Reagent with 4 Enchantments",
    "48. Magic Item with 5 Enchantments",
    "49. Magic Reagent with 5 Enchantments",
};

// `text` filled with spaces on the right to `width` characters; a longer
// text is kept whole.
std::string PaddedRight(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string_view ListedName(const ItemGroup& group, int subtype) {
  for (const Respelling& respelling : group.respellings) {
    if (respelling.subtype == subtype) return respelling.name;
  }
  return ItemSubtypeNames(group.itemClass)[static_cast<std::size_t>(subtype)];
}

// Line i of the list holds the i-th entry of each column, each entry at its
// column: the subtype, a period and spaces to 4 characters ("0.  ", "10. "),
// or a single space in a group with short numbers ("0. "), then the name.
void WriteGroupList(Console& console, const ItemGroup& group) {
  int lines = 0;
  for (const ListColumn& column : group.columns) {
    lines = std::max(lines, column.lastSubtype - column.firstSubtype + 1);
  }
  for (int i = 0; i < lines; ++i) {
    std::string line;
    for (const ListColumn& column : group.columns) {
      const int subtype = column.firstSubtype + i;
      if (column.column == 0 || subtype > column.lastSubtype) continue;
      const auto columnStart = static_cast<std::size_t>(column.column - 1);
      if (line.size() < columnStart) line.resize(columnStart, ' ');
      const std::string number = std::to_string(subtype) + ".";
      line += group.shortNumbers ? number + " " : PaddedRight(number, 4);
      line += ListedName(group, subtype);
    }
    WriteLine(console, line);
  }
  if (group.blankLineAfter) WriteLine(console, " ");
}

// Group 26: both numbers typed in, from their current values.
void EnterItemType(Console& console, std::int16_t& itemClass, std::int16_t& itemSubtype) {
  ClearScreen(console);
  WriteLine(console, "Enter the Item Class");
  EditIntegerField(console, kTypedWidth, itemClass);
  WriteLine(console, " ");
  WriteLine(console, "Enter the Item Subtype");
  EditIntegerField(console, kTypedWidth, itemSubtype);
}

}  // namespace

std::string_view ItemTypeName(std::int16_t itemClass, std::int16_t itemSubtype, ItemTypeNameBuffer& spare) {
  if (const auto name = FindItemName(itemClass, itemSubtype)) return *name;
  // Each number left-aligned in 3 characters, joined by one space: at most
  // 6 + 1 + 6 characters, so the buffer always holds them.
  char* at = spare.data();
  char* const end = spare.data() + spare.size();
  const std::int16_t numbers[] = {itemClass, itemSubtype};
  for (std::size_t i = 0; i < 2; ++i) {
    if (i == 1) *at++ = ' ';
    char* const start = at;
    at = std::to_chars(at, end, numbers[i]).ptr;
    while (at - start < 3) *at++ = ' ';
  }
  return {spare.data(), static_cast<std::size_t>(at - spare.data())};
}

void WriteItemTypeName(Console& console, std::int16_t itemClass, std::int16_t itemSubtype) {
  ItemTypeNameBuffer spare;
  WriteLine(console, ItemTypeName(itemClass, itemSubtype, spare));
}

void PickItemType(Console& console, std::int16_t& itemClass, std::int16_t& itemSubtype) {
  ClearScreen(console);
  WriteLine(console, "Select the Group (0 to Exit)");
  WriteLine(console, " ");
  for (const std::string_view line : kGroupMenuLines) WriteLine(console, line);
  WriteLine(console, " ");
  std::uint8_t groupNumber = 0;
  GotoXY(console, 1, kGroupRow);
  EditByteField(console, kGroupWidth, groupNumber);
  while (groupNumber > kEnterYourOwnGroup) {
    groupNumber = 0;
    GotoXY(console, 1, kGroupRetryRow);
    EditByteField(console, kGroupWidth, groupNumber);
  }
  if (groupNumber == 0) return;
  if (groupNumber == kEnterYourOwnGroup) {
    EnterItemType(console, itemClass, itemSubtype);
    return;
  }

  const ItemGroup& group = kItemGroups[groupNumber - 1];
  if (group.fixedSubtype != kListed) {
    itemClass = group.itemClass;
    itemSubtype = static_cast<std::int16_t>(group.fixedSubtype);
    return;
  }
  ClearScreen(console);
  WriteLine(console, "Which one");
  WriteLine(console, " ");
  WriteGroupList(console, group);
  std::uint8_t subtype = 0;
  EditByteField(console, kSubtypeWidth, subtype);
  itemClass = group.itemClass;
  itemSubtype = subtype;
}

std::string_view MagicTypeText(std::uint8_t idByte) {
  const auto* found = std::find_if(MagicTypeNames.begin(), MagicTypeNames.end(),
                                   [idByte](const MagicTypeName& entry) { return entry.idByte == idByte; });
  return found == MagicTypeNames.end() ? std::string_view("Unknown") : found->name;
}

void WriteMagicTypeName(Console& console, std::uint8_t idByte) { WriteLine(console, MagicTypeText(idByte)); }

void PickMagicType(Console& console, std::uint8_t& idByte) {
  ClearScreen(console);
  WriteLine(console, "Which one");
  for (const std::string_view line : kMagicTypeLines) WriteLine(console, line);
  WriteLine(console, " ");
  EditByteField(console, kMagicTypeWidth, idByte);
}

}  // namespace brimlo
