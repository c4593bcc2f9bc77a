/*
 * Turns a picture's index and group into text, and lets the user pick both numbers. The names are
 * written as one array a group, and kGroups joins them at compile time into a single table sorted
 * by group and index. Static assertions check that table, because FindPictureName searches it by
 * halves and PictureText takes an empty result to mean that no name exists. PickPicture does not
 * use the table: its menu and lists come from PictureGroupLists, so a name added here does not
 * appear in the picker.
 */
#include "pictures/picture_names.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/field_editors.h"
#include "pictures/picture_lists.h"

namespace brimlo {
namespace {

// A picture's number within its group, and its name.
struct NumberedName {
  // Must stay below 128 in an array whose group also counts from 128, or the sum would no longer
  // fit in a byte.
  std::uint8_t index;
  // Views a string literal, so it stays valid for the whole run.
  std::string_view name;
};

// One array a group, one picture a line, in ascending number. Groups 119
// and 120 (clothes) share one array, as do groups 124 and 125 (armor).

constexpr std::array<NumberedName, 33> kGroup99Names = {{
    {0, "Water Fountain"},
    {1, "Closed Barrel"},
    {2, "Full Water Bucket"},
    {3, "Black Bowl on Pedastel"},
    {4, "Bush"},
    {5, "Column"},
    {6, "Haystack"},
    {7, "Small Tied Sack"},
    {8, "Thief on HorseBack"},
    {9, "Orc Shaman"},
    {128, "Red Star"},
    {129, "Yellow Star"},
    {130, "Word Banners"},
    {131, "Word Banners"},
    {132, "Word Banners"},
    {133, "Word Banners"},
    {134, "Word Banners"},
    {135, "Word Banners"},
    {136, "Word Banners"},
    {137, "Word Banners"},
    {138, "Word Banners"},
    {139, "Word Banners"},
    {140, "Word Banners"},
    {141, "Word Banners"},
    {142, "Word Banners"},
    {143, "Word Banners"},
    {144, "Word Banners"},
    {145, "Word Banners"},
    {146, "Word Banners"},
    {147, "Word Banners"},
    {148, "Word Banners"},
    {149, "Word Banners"},
    {150, "Word Banners"},
}};

// Numbers 0 to 20 are followed directly by 128 to 138. Both runs are written out, since this group
// is not marked to repeat its names from 128. Two numbers may share a name, as 3 and 5 do; only
// the numbers must differ.
constexpr std::array<NumberedName, 32> kGroup100Names = {{
    {0, "Plain Grey Chalice"},
    {1, "Plain Gold Chalice"},
    {2, "Plain Silver Chalice"},
    {3, "Red Jeweled Gold Chalice"},
    {4, "Red Jeweled White Chalice"},
    {5, "Red Jeweled Gold Chalice"},
    {6, "Brown Cup"},
    {7, "Hanging Light (small)"},
    {8, "Hanging Light (Medium)"},
    {9, "Hanging Light (big)"},
    {10, "Latern"},
    {11, "Small dirty white pillow"},
    {12, "Big pink pillow"},
    {13, "Small grey/green pillow"},
    {14, "Old wooden chair"},
    {15, "Rolling Device"},
    {16, "Empty Rolling Device"},
    {17, "Pile of soot"},
    {18, "Wooden baby rocker"},
    {19, "Bucket"},
    {20, "Wooden chair"},
    {128, "Horse"},
    {129, "Grey Horse"},
    {130, "Camel"},
    {131, "Bull"},
    {132, "Cow"},
    {133, "Pig (facing sideways)"},
    {134, "Pig (facing forward)"},
    {135, "Standing Brown Cat"},
    {136, "Sitting Brown Cat"},
    {137, "Tail wagging dog"},
    {138, "Barking dog"},
}};

// The jump from 6 to 128 costs no entries: the table stores only the numbers listed, so (50, 101)
// is simply not found.
constexpr std::array<NumberedName, 14> kGroup101Names = {{
    {0, "Pole"},
    {1, "Warrior Statue"},
    {2, "Lit Candle Stand"},
    {3, "Mossy Pole"},
    {4, "Pole"},
    {5, "Knight Statue"},
    {6, "Barbarian Statue"},
    {128, "Smooth Column"},
    {129, "Smooth Column (Left Half)"},
    {130, "Crumbled Column Base"},
    {131, "Crumbled Column Base #2"},
    {132, "Broken Column with Debris"},
    {133, "Smooth Column"},
    {134, "Smooth Column (Right Half)"},
}};

// The array size must follow the number of lines. A size too small does not compile, and one too
// large leaves empty names at the end, which the check on the finished table rejects.
constexpr std::array<NumberedName, 40> kGroup102Names = {{
    {0, "Pile of Clothes"},
    {1, "Black boots"},
    {2, "Brown boots"},
    {3, "Feathered Round Hat"},
    {4, "Round Hat"},
    {5, "Feathered Round Hat + a Round Hat"},
    {6, "Purple Rolled Carpet"},
    {7, "Tan Rolled Carpet"},
    {8, "Turquoise Carpet"},
    {9, "Piece of Cloth"},
    {128, "Wooden Barrel"},
    {129, "Corked Flask with Yellow Liquid"},
    {130, "Glass Jug with Balls inside"},
    {131, "Empty Glass Jug"},
    {132, "Glass Jug with Severed Head inside"},
    {133, "Glass Jug with Orange Liquid inside"},
    {134, "Small flask with orange liquid"},
    {135, "Glass Jug with Purple Liquid inside"},
    {136, "Small Woven Basket"},
    {137, "Large Woven Basket"},
    {138, "Large Woven Basket with fish inside"},
    {139, "Empty Glass Bottle"},
    {140, "Glass Bottle Filled 1/3 with Orange Liquid"},
    {141, "Glass Bottle Filled 2/3 with Orange Liquid"},
    {142, "Green Glass bottle with note Inside"},
    {143, "Green Glass bottle filled with 1/3 Orange Liquid"},
    {144, "Green Glass bottle filled with 2/3 Orange Liquid"},
    {145, "Large Cloth Sack"},
    {146, "Small Cloth Sack"},
    {147, "Open Flour Sack"},
    {148, "Closed Flour Sack"},
    {149, "Shut Treasure Chest with Green Cover"},
    {150, "Shut All brown Treasure Chest"},
    {151, "Shut All Green Treasure Chest"},
    {152, "Shut Wooden Cratelike Chest"},
    {153, "2 Treasure Chests: 1 cratelike;1 normal with Green Cover"},
    {154, "3 Treasure Chests: 1 cratelike;1 normal;1 normal with Green Cover"},
    {155, "Mossy Pull Cart"},
    {156, "New Pull Cart"},
    {157, "Wooden Bucket"},
}};

// Lines must stay in ascending number here as well, because they are copied into the table in this
// order and nothing sorts them later.
constexpr std::array<NumberedName, 54> kGroup103Names = {{
    {0, "Human Skull"},
    {1, "Human Skull with Jaw"},
    {2, "Skull on Pole"},
    {3, "Crumbling Skull"},
    {4, "SaberTooth Tiger Skull"},
    {5, "Decaying Upright Skull"},
    {6, "Decaying Horizontal Skull"},
    {7, "2 poles with a skull on each"},
    {8, "Pile of Bones"},
    {9, "Skull on a pole with grass at base"},
    {10, "Skeleton Upright with pole down back"},
    {11, "Headless Human body Impaled through Neck with Pole"},
    {12, "Headless Human body Impaled through Chest with Pole"},
    {13, "Decaying Human body Impaled through Shoulder with Pole"},
    {14, "Pile of Severed Heads"},
    {15, "Crucified Body"},
    {16, "Bloody Crucified Body"},
    {17, "Black Haired Head on Pole"},
    {18, "Orange Haired Head on Pole"},
    {19, "Cross Shaped Tombstone"},
    {20, "Slightly Mossy Tombstone"},
    {21, "Very Mossy Tombstone"},
    {22, "Weedy Tomb Marker"},
    {23, "Highly Weedy Tomb Marker"},
    {24, "Overgrown Weedy Tomb Marker"},
    {25, "Pile of Skeletons"},
    {26, "Hanging Steel Cage"},
    {27, "Blood tipped Pole"},
    {28, "Cursor Arrow Pointing forward and turning Left"},
    {29, "Snake Skeleton"},
    {30, "Rotton Leg"},
    {31, "Broken leg bones without foot"},
    {32, "Dragon Skull"},
    {33, "Blood Spot #1"},
    {34, "Blood Spot #2"},
    {35, "Dead Animal with spear in chest"},
    {36, "Sheet on pole (like a ghost)"},
    {128, "Rusty Dai-Katana"},
    {129, "Rusty Sword pointing Downwards"},
    {130, "Rusty slightly slanted Sword"},
    {131, "Bloody Sword"},
    {132, "Wooden Handled Hand Axe"},
    {133, "Short dagger"},
    {134, "Spiked Club"},
    {135, "Wand / Stick"},
    {136, "Bow"},
    {137, "Curved Shield"},
    {138, "Spiked Shield"},
    {139, "Rusty Curiass"},
    {140, "Rusty Helmet"},
    {141, "Bracer"},
    {142, "Pointed Helmet with Cloth"},
    {143, "Katana"},
    {144, "Arrow"},
}};

// Numbers between these have no name. Picture 131 of this group falls between 130 and 132, so it
// is shown in number form as "131 104".
constexpr std::array<NumberedName, 4> kGroup104Names = {{
    {130, "Book"},
    {132, "SpellBook"},
    {136, "Parchment"},
    {137, "Mark"},
}};

// With gaps this wide most numbers of the group are shown in number form, such as "4   105" for
// picture 4.
constexpr std::array<NumberedName, 6> kGroup105Names = {{
    {3, "Candle"},
    {6, "Torch"},
    {128, "Bandage"},
    {176, "Torc"},
    {180, "Scarab"},
    {182, "Totem"},
}};

constexpr std::array<NumberedName, 1> kGroup106Names = {{
    {129, "Small Cart"},
}};

constexpr std::array<NumberedName, 3> kGroup108Names = {{
    {1, "Gold Pieces"},
    {4, "Ring"},
    {21, "Bracelet"},
}};

// Left and right hand versions are separate pictures with their own numbers, so each needs a line
// of its own.
constexpr std::array<NumberedName, 28> kGroup117Names = {{
    {0, "Hand Axe (Left Hand)"},
    {1, "Hand Axe (Right Hand)"},
    {2, "BroadSword (Left Hand)"},
    {3, "BroadSword (Right Hand)"},
    {4, "Claymore"},
    {5, "Dagger (Left Hand)"},
    {6, "Dagger (Right Hand)"},
    {7, "Dai-Katana"},
    {8, "Flail"},
    {9, "Katana (Left Hand)"},
    {10, "Katana (Right Hand)"},
    {11, "Long Bow"},
    {12, "Long Sword (Left Hand)"},
    {13, "Long Sword (Right Hand)"},
    {14, "Mace (Left Hand)"},
    {15, "Mace (Right Hand)"},
    {16, "Short Bow"},
    {17, "Saber (Left Hand)"},
    {18, "Saber (Right Hand)"},
    {19, "Short Sword (Left Hand)"},
    {20, "Short Sword (Right Hand)"},
    {21, "Staff"},
    {22, "Tanto (Left Hand)"},
    {23, "Tanto (Right Hand)"},
    {24, "War Axe"},
    {25, "War Hammer"},
    {26, "Wakazashi (Left Hand)"},
    {27, "Wakazashi (Right Hand)"},
}};

// Each line yields four entries, two in group 119 and two in group 120. "Sash" at 7, for example,
// is also found at 135 in both. A gap repeats too: neither 2 nor 130 has a name.
constexpr std::array<NumberedName, 37> kClothesNames = {{
    {0, "Straps"},
    {1, "Straps"},
    {4, "Armbands"},
    {6, "Fancy Armbands"},
    {7, "Sash"},
    {8, "Sash"},
    {9, "Eodoric"},
    {10, "Shoes"},
    {11, "Tall boots"},
    {14, "Boots"},
    {15, "Sandals"},
    {16, "Casual Pants"},
    {18, "Breeches"},
    {22, "Casual Cloak"},
    {23, "Casual Cloak"},
    {31, "Formal Cloak"},
    {33, "Khajitt Suit"},
    {34, "Dwynnen Surcoat"},
    {36, "Short Tunic"},
    {39, "Formal Tunic"},
    {40, "Formal Tunic"},
    {42, "Reversable Tunic"},
    {44, "Loincloth"},
    {47, "Plain Robes"},
    {48, "Plain Robes"},
    {49, "Priest Robes"},
    {50, "Short Shirt"},
    {63, "Long Shirt"},
    {76, "Short Shirt"},
    {80, "Short Shirt"},
    {88, "Long Shirt"},
    {92, "Long Shirt"},
    {100, "Open Tunic"},
    {104, "Anticlare Surcoat"},
    {106, "Short Shirt"},
    {107, "Short Shirt"},
    {109, "Vest"},
}};

// Numbers 0 to 36 have no gap, so groups 124 and 125 each get names for 0 to 36 and for 128 to
// 164. "Tower Shield" is both 36 and 164, while 37 has no name.
constexpr std::array<NumberedName, 37> kArmorNames = {{
    {0, "Leather Boots"},
    {1, "Boots"},
    {2, "Boots with Trim"},
    {3, "Leather Curiass"},
    {4, "Curiass"},
    {5, "Body Armor Curiass"},
    {6, "Body Armor Curiass with Trim"},
    {7, "Chain Curiass"},
    {8, "Gloves"},
    {9, "Gauntlets"},
    {10, "Leather Greaves"},
    {11, "Leather & Link Greaves"},
    {12, "Single Piece Greaves"},
    {13, "Belted Single Piece Greaves"},
    {14, "Three Piece Greaves"},
    {15, "Half-Chain Belted Greaves"},
    {16, "Full-Chain Belted Greaves"},
    {17, "Leather Left Pauldron"},
    {18, "Plate Left Pauldron"},
    {19, "Fancy Plate Left Pauldron"},
    {20, "Fancy Plate Left Pauldron with Trim"},
    {21, "Chain Left Pauldron"},
    {22, "Leather Right Pauldron"},
    {23, "Plate Right Pauldron"},
    {24, "Fancy Plate Right Pauldron"},
    {25, "Fancy Plate Right Pauldron with Trim"},
    {26, "Chain Right Pauldron"},
    {27, "Gold Round Helm"},
    {28, "Conical Helm with Nosebridge"},
    {29, "Round Helm with Nosebridge"},
    {30, "Gold Round Helm with Crest"},
    {31, "Full Face Helm with Feather"},
    {32, "Full Face Helm with Horns"},
    {33, "Buckler"},
    {34, "Round Shield"},
    {35, "Kite Shield"},
    {36, "Tower Shield"},
}};

// This group does not repeat from 128: picture 0 is "Ruby", but 128 is shown as "128 127". Numbers
// left out, such as 35 and 36, have no name either.
constexpr std::array<NumberedName, 64> kGroup127Names = {{
    {0, "Ruby"},
    {1, "Emerald"},
    {2, "Sapphire"},
    {3, "Diamond"},
    {4, "Jade"},
    {5, "Turquoise"},
    {6, "Pearl"},
    {7, "Malachite"},
    {8, "Amber"},
    {9, "Twigs"},
    {10, "Green Leaves"},
    {11, "Red Flowers"},
    {12, "Yellow Flowers"},
    {13, "Root Tendrils"},
    {14, "Root Bulb"},
    {15, "Pine Branch"},
    {16, "Green Berries"},
    {17, "Red Berries"},
    {18, "Yellow Berries"},
    {19, "Clover"},
    {20, "Ginkgo Leaves"},
    {21, "Bamboo"},
    {22, "Palm"},
    {23, "Aloe"},
    {24, "Fig"},
    {25, "Cactus"},
    {26, "Red Rose"},
    {27, "Yellow Rose"},
    {28, "Black Rose"},
    {29, "White Rose"},
    {30, "Red Poppy"},
    {31, "Black Poppy"},
    {32, "Golden Poppy"},
    {33, "White Poppy"},
    {34, "Blood"},
    {37, "Fairy Dragon's Scales"},
    {38, "Giant Scorpian Stinger"},
    {39, "Small Scorpian Stinger"},
    {41, "Wrappings"},
    {42, "Tusk"},
    {43, "Horn"},
    {44, "Ectoplasm"},
    {45, "Tongue"},
    {46, "Spider Venom"},
    {47, "Essence"},
    {48, "Dragon's Scales"},
    {50, "Baslisk's Eye"},
    {51, "Heart"},
    {52, "Water Bottle"},
    {53, "Feather"},
    {54, "Gorgon Snake"},
    {55, "Hair"},
    {56, "Amulet"},
    {57, "Big Tooth"},
    {58, "Medium Tooth"},
    {59, "Small Tooth"},
    {61, "Mercury"},
    {62, "Gold"},
    {63, "Iron"},
    {64, "Tin"},
    {65, "Lead"},
    {66, "Brass"},
    {67, "Sulphur"},
    {70, "Ivory"},
}};

// As the highest group, this one supplies the last entry of the table. A search for anything after
// (216, 8) therefore ends past the table.
constexpr std::array<NumberedName, 1> kGroup216Names = {{
    {8, "Hircine Ring"},
}};
// How one group of the table is made: the names it takes and whether each
// of their numbers plus 128 names the same picture as well.
struct GroupNames {
  std::uint8_t group;
  // Points at one of the arrays above without copying it, which is how two groups can share an
  // array.
  std::span<const NumberedName> names;
  // When true, each name takes two entries: an index of 5 gives both 5 and 133.
  bool alsoFrom128;
};

// Groups must be listed in ascending number, since their order here becomes the order of the
// table. A new names array has no effect until it gets a line here.
constexpr std::array<GroupNames, 16> kGroups = {{
    {99, kGroup99Names, false},
    {100, kGroup100Names, false},
    {101, kGroup101Names, false},
    {102, kGroup102Names, false},
    {103, kGroup103Names, false},
    {104, kGroup104Names, false},
    {105, kGroup105Names, false},
    {106, kGroup106Names, false},
    {108, kGroup108Names, false},
    {117, kGroup117Names, false},
    {119, kClothesNames, true},
    {120, kClothesNames, true},
    {124, kArmorNames, true},
    {125, kArmorNames, true},
    {127, kGroup127Names, false},
    {216, kGroup216Names, false},
}};

// One entry of the table of picture names.
struct PictureName {
  // The group comes first in this struct, while the functions below take the index first. Both are
  // bytes, so swapping them would still compile.
  std::uint8_t group = 0;
  std::uint8_t index = 0;
  std::string_view name;
};

// Gives the table its size before it is filled. The twelve groups without a repeat hold 280 names,
// and the four with one hold 37 each, counted twice: 280 + 4 * 74 = 576.
constexpr std::size_t CountPictureNames() {
  std::size_t count = 0;
  for (const GroupNames& group : kGroups) count += group.names.size() * (group.alsoFrom128 ? 2 : 1);
  return count;
}

// The table keyed by (group, index): the groups in the order above, each
// with its names and then, where it has them, the same names from 128 up.
constexpr std::array<PictureName, CountPictureNames()> MakePictureNames() {
  // Starts with every name empty, so an entry left unfilled would fail the check below.
  std::array<PictureName, CountPictureNames()> table{};
  std::size_t next = 0;
  for (const GroupNames& group : kGroups) {
    // Must add entries by the same rule as CountPictureNames, so that the last write lands on the
    // last slot.
    for (const NumberedName& entry : group.names) table[next++] = {group.group, entry.index, entry.name};
    if (!group.alsoFrom128) continue;
    // A second pass, rather than two entries a name in the first, keeps the group sorted: all
    // numbers below 128 come before the first one from 128 up.
    for (const NumberedName& entry : group.names) {
      // The sum is an int, and the braces do not accept an int for a byte field without the cast.
      table[next++] = {group.group, static_cast<std::uint8_t>(entry.index + 128), entry.name};
    }
  }
  return table;
}

// Built while compiling, so the program starts with the table ready and the assertions below can
// read it.
constexpr std::array<PictureName, CountPictureNames()> kPictureNames = MakePictureNames();

// Compares the group first, and the index only within one group, so (99, 150) comes before (100,
// 0). The name plays no part, which lets a search key leave it empty.
constexpr bool ComesBefore(const PictureName& a, const PictureName& b) {
  return a.group != b.group ? a.group < b.group : a.index < b.index;
}

// Sorted by group and index with no pair twice (so a binary search finds
// every entry), and no name missing (an array given fewer lines than its
// size would hold empty ones).
constexpr bool IsSortedWithEveryName(const std::array<PictureName, CountPictureNames()>& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name.empty()) return false;
    // The first entry has none before it to compare with. Since an entry does not come before its
    // equal, this one test rejects both a wrong order and a repeated pair.
    if (i > 0 && !ComesBefore(table[i - 1], table[i])) return false;
  }
  return true;
}

// Adding or removing a name means changing this number too. One line in a clothes or armor array
// changes it by four.
static_assert(kPictureNames.size() == 576, "the table names 576 pictures");
static_assert(IsSortedWithEveryName(kPictureNames), "every picture is named once, in group and index order");

// The name of (pictureGroup, pictureIndex), or an empty view when the table has none.
std::string_view FindPictureName(std::uint8_t pictureIndex, std::uint8_t pictureGroup) {
  // The fields go in the struct's order, group then index, the reverse of this function's
  // parameters.
  const PictureName key{pictureGroup, pictureIndex, {}};
  // Finds the first entry that does not come before the key, which is the picture itself only when
  // the table has it. For (131, 104) it stops at 132, "SpellBook".
  const auto found = std::lower_bound(kPictureNames.begin(), kPictureNames.end(), key, ComesBefore);
  // The end is tested first because there is no entry there to read. The group matters as well as
  // the index: a search in group 107 can stop at the first entry of group 108.
  if (found == kPictureNames.end() || found->group != pictureGroup || found->index != pictureIndex) return {};
  return found->name;
}

// A number left-aligned in 3 characters (a byte never needs more).
std::string PaddedNumber(unsigned value) {
  std::string text = std::to_string(value);
  // Fills up with spaces on the right, so 7 becomes "7" and two spaces. A number of four digits
  // would be cut to three, so callers must pass a byte's value.
  text.resize(3, ' ');
  return text;
}

// The picker's group and picture numbers: up to three digits each.
constexpr int kNumberWidth = 3;

}  // namespace

std::string PictureText(std::uint8_t pictureIndex, std::uint8_t pictureGroup) {
  const std::string_view name = FindPictureName(pictureIndex, pictureGroup);
  // Empty can only mean a miss, because the table is checked to hold no empty name. The caller
  // gets its own copy of the text.
  if (!name.empty()) return std::string(name);
  // Always seven characters long, trailing spaces included, whatever the two numbers are.
  return PaddedNumber(pictureIndex) + " " + PaddedNumber(pictureGroup);
}

void PickPicture(Console& console, std::uint8_t& pictureIndex, std::uint8_t& pictureGroup) {
  ClearScreen(console);
  WriteLine(console, "Which Group  (More Groups will be added in next version)");
  WriteLine(console, "             (Please do not email me saying that some numbers are empty)");
  WriteLine(console, "             (I am still researching the rest)");
  WriteLine(console, " ");
  // The menu is as long as PictureGroupLists, so a group added there shows up without a change
  // here.
  for (const PictureGroupList& entry : PictureGroupLists) WriteLine(console, entry.menuLine);
  WriteLine(console, " ");
  EditByteField(console, kNumberWidth, pictureGroup);  // stored now, before the picture is asked for

  // Looks up the number as it stands after the edit, so the list shown belongs to the group just
  // stored.
  const PictureGroupList* chosen = FindPictureGroupList(pictureGroup);
  if (chosen == nullptr) return;  // a group off the menu keeps its number; the picture stays
  ClearScreen(console);
  for (const std::string_view line : chosen->lines) WriteLine(console, line);
  // Until this edit the old index stands beside the new group, and a number that is not on the
  // list is not refused here.
  EditByteField(console, kNumberWidth, pictureIndex);
}

}  // namespace brimlo
