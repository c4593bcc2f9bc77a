/*
 * Turns an item's class and subtype into a name from constant tables. kItemNames is indexed by
 * class, and an entry there views an array of names indexed by subtype, holds one name shared by a
 * run of subtypes, or is blank. FindClassNames checks the class range for both public functions;
 * FindItemName then picks a single name, while ItemSubtypeNames hands out the whole array. A
 * name's position is its subtype, so adding or removing an entry in the middle shifts the names of
 * all subtypes after it. The results are views of static storage, which stay valid for the whole
 * run and need no allocation.
 */
#include "items/item_names.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace brimlo {
namespace {

// One array a class, one name a subtype from 0 up, in the game's order.
constexpr std::array<std::string_view, 4> kClass0Names = {
    "Indulcet",     // 0
    "Sursum",       // 1
    "Quaesto Vil",  // 2
    "Aegropot",     // 3
};

// The declared size has to follow the list. One name too many fails to compile, but one too few
// leaves an empty string_view at the end, which still counts towards size(), so FindItemName would
// return it as a found name with no text.
constexpr std::array<std::string_view, 11> kClass1Names = {
    "Glass Jar",     // 0
    "Glass Bottle",  // 1
    "Decanter",      // 2
    "Clay Jar",      // 3
    "Small Sack",    // 4
    "Large Sack",    // 5
    "Quiver",        // 6
    "BackPack",      // 7
    "Small Chest",   // 8
    "Wine Rack",     // 9
    "Large Chest",   // 10
};

// The array size is also the upper limit of the lookup: class 2, subtype 10 is below 11 and gives
// "Tower Shield", while subtype 11 is not and gives nullopt.
constexpr std::array<std::string_view, 11> kClass2Names = {
    "Cuirass",         // 0
    "Gauntlets",       // 1
    "Greaves",         // 2
    "Left Pauldron",   // 3
    "Right Pauldron",  // 4
    "Helm",            // 5
    "Boots",           // 6
    "Buckler",         // 7
    "Round Shield",    // 8
    "Kite Shield",     // 9
    "Tower Shield",    // 10
};

constexpr std::array<std::string_view, 19> kClass3Names = {
    "Dagger",      // 0
    "Tanto",       // 1
    "Staff",       // 2
    "ShortSword",  // 3
    "Wakazashi",   // 4
    "BroadSword",  // 5
    "Saber",       // 6
    "LongSword",   // 7
    "Katana",      // 8
    "Claymore",    // 9
    "Dai-Katana",  // 10
    "Mace",        // 11
    "Flail",       // 12
    "Warhammer",   // 13
    "Battleaxe",   // 14
    "War Axe",     // 15
    "Short Bow",   // 16
    "Long Bow",    // 17
    "Arrow",       // 18
};

// Names repeat here: "Short Shirt" stands at subtypes 24, 25, 28, 29 and 37, and "Long Shirt" at
// 26, 27, 30, 31 and 38. The repeats hold their positions and must not be merged, or "Open Tunic"
// would no longer be subtype 32. A name therefore can't be turned back into one subtype.
constexpr std::array<std::string_view, 41> kClass6Names = {
    "Straps",             // 0
    "Armbands",           // 1
    "Kimono",             // 2
    "Fancy Armbands",     // 3
    "Sash",               // 4
    "Eodoric",            // 5
    "Shoes",              // 6
    "Tall boots",         // 7
    "Boots",              // 8
    "Sandals",            // 9
    "Casual Pants",       // 10
    "Breeches",           // 11
    "Short Skirt",        // 12
    "Casual Cloak",       // 13
    "Formal Cloak",       // 14
    "Khajiit Suit",       // 15
    "Dwynnen Surcoat",    // 16
    "Short Tunic",        // 17
    "Formal Tunic",       // 18
    "Toga",               // 19
    "Reversible Tunic",   // 20
    "Loincloth",          // 21
    "Plain Robes",        // 22
    "Priest Robes",       // 23
    "Short Shirt",        // 24
    "Short Shirt",        // 25
    "Long Shirt",         // 26
    "Long Shirt",         // 27
    "Short Shirt",        // 28
    "Short Shirt",        // 29
    "Long Shirt",         // 30
    "Long Shirt",         // 31
    "Open Tunic",         // 32
    "Wrap",               // 33
    "Long Skirt",         // 34
    "Anticlere Surcoat",  // 35
    "Challenger Straps",  // 36
    "Short Shirt",        // 37
    "Long Shirt",         // 38
    "Vest",               // 39
    "Champion Straps",    // 40
};

constexpr std::array<std::string_view, 29> kClass8Names = {
    "Plain Single Bed",      // 0
    "Fancy Single Bed",      // 1
    "Plain Double Bed",      // 2
    "Fancy Double Bed",      // 3
    "Large Oak Table",       // 4
    "Large Cherry Table",    // 5
    "Large Mahogany Table",  // 6
    "Large Teak Table",      // 7
    "Small Oak Table",       // 8
    "Small Cherry Table",    // 9
    "Small Mahogany Table",  // 10
    "Small Teak Table",      // 11
    "Oak Chair",             // 12
    "Cherry Chair",          // 13
    "Mahogany Chair",        // 14
    "Teak Chair",            // 15
    "Curtains",              // 16
    "Fancy Curtains",        // 17
    "Large Pillow",          // 18
    "Small Pillow",          // 19
    "Small Plain Rug",       // 20
    "Large Plain Rug",       // 21
    "Small Fine Rug",        // 22
    "Large Fine Rug",        // 23
    "Large Tapestry",        // 24
    "Medium Tapestry",       // 25
    "Small Tapestry",        // 26
    "Large Skins",           // 27
    "Small Skins",           // 28
};

constexpr std::array<std::string_view, 6> kClass9Names = {
    "Torch",      // 0
    "Lantern",    // 1
    "Bandage",    // 2
    "Oil",        // 3
    "Candle",     // 4
    "Parchment",  // 5
};

constexpr std::array<std::string_view, 13> kClass10Names = {
    "Prayer Beads",    // 0
    "Rare Symbol",     // 1
    "Common Symbol",   // 2
    "Bell",            // 3
    "Holy Water",      // 4
    "Talisman",        // 5
    "Religeous Item",  // 6
    "Small Statue",    // 7
    "Icon",            // 8
    "Scarab",          // 9
    "Holy Candle",     // 10
    "Holy Dagger",     // 11
    "Holy Tome",       // 12
};

// Many names also occur in class 6, but at other subtypes: "Eodoric" is 3 here and 5 there, "Wrap"
// is 29 here and 33 there. The two lists can't share an array or an offset.
constexpr std::array<std::string_view, 35> kClass12Names = {
    "Brassiere",         // 0
    "Formal Brassiere",  // 1
    "Peasant Blouse",    // 2
    "Eodoric",           // 3
    "Shoes",             // 4
    "Tall Boots",        // 5
    "Boots",             // 6
    "Sandals",           // 7
    "Casual Pants",      // 8
    "Casual Cloak",      // 9
    "Formal Cloak",      // 10
    "Khajiit Suit",      // 11
    "Formal Eodoric",    // 12
    "Evening Gown",      // 13
    "Day Gown",          // 14
    "Casual Dress",      // 15
    "Strapless Dress",   // 16
    "Loincloth",         // 17
    "Plain Robes",       // 18
    "Priestess Robes",   // 19
    "Short Shirt",       // 20
    "Short Shirt",       // 21
    "Long Shirt",        // 22
    "Long Shirt",        // 23
    "Short Shirt",       // 24
    "Short Shirt",       // 25
    "Long Shirt",        // 26
    "Long Shirt",        // 27
    "Open Tunic",        // 28
    "Wrap",              // 29
    "Long Skirt",        // 30
    "Tights",            // 31
    "Short Shirt",       // 32
    "Long Shirt",        // 33
    "Vest",              // 34
};

constexpr std::array<std::string_view, 8> kClass14Names = {
    "Ruby",       // 0
    "Emerald",    // 1
    "Sapphire",   // 2
    "Diamond",    // 3
    "Jade",       // 4
    "Turquoise",  // 5
    "Malachite",  // 6
    "Amber",      // 7
};

constexpr std::array<std::string_view, 15> kClass15Names = {
    "Twigs",           // 0
    "Green Leaves",    // 1
    "Red Flowers",     // 2
    "Yellow Flowers",  // 3
    "Root Tendrils",   // 4
    "Root Bulb",       // 5
    "Pine Branch",     // 6
    "Green Berries",   // 7
    "Red Berries",     // 8
    "Yellow Berries",  // 9
    "Clover",          // 10
    "Red Rose",        // 11
    "Yellow Rose",     // 12
    "Red Poppy",       // 13
    "Golden Poppy",    // 14
};

// The first six names match class 15, then the lists part: class 15 has "Pine Branch" at 6, so
// "Green Berries" is 7 there and 6 here. An edit to one list can't simply be copied to the other.
constexpr std::array<std::string_view, 19> kClass16Names = {
    "Twigs",           // 0
    "Green Leaves",    // 1
    "Red Flowers",     // 2
    "Yellow Flowers",  // 3
    "Root Tendrils",   // 4
    "Root Bulb",       // 5
    "Green Berries",   // 6
    "Red Berries",     // 7
    "Yellow Berries",  // 8
    "Black Rose",      // 9
    "White Rose",      // 10
    "Black Poppy",     // 11
    "White Poppy",     // 12
    "Ginkgo Leaves",   // 13
    "Bamboo",          // 14
    "Palm",            // 15
    "Aloe",            // 16
    "Fig",             // 17
    "Cactus",          // 18
};

constexpr std::array<std::string_view, 15> kClass17Names = {
    "Werewolf's Blood",       // 0
    "Fairy Dragon's Scales",  // 1
    "Wraith Essence",         // 2
    "Ectoplasm",              // 3
    "Ghoul's Tongue",         // 4
    "Spider's Venom",         // 5
    "Troll's Blood",          // 6
    "Snake Venom",            // 7
    "Gorgon Snake",           // 8
    "Lich Dust",              // 9
    "Giant's Blood",          // 10
    "Basilisk's Eye",         // 11
    "Daedra's Heart",         // 12
    "Saint's Hair",           // 13
    "Orc's Blood",            // 14
};

constexpr std::array<std::string_view, 5> kClass18Names = {
    "Dragon's Scales",         // 0
    "Giant Scorpian Stinger",  // 1
    "Small Scorpian Stinger",  // 2
    "Mummy Wrappings",         // 3
    "Gryphon's Feather",       // 4
};

constexpr std::array<std::string_view, 3> kClass19Names = {
    "Wereboar's Tusk",  // 0
    "Nymph's Hair",     // 1
    "Unicorn Horn",     // 2
};

constexpr std::array<std::string_view, 9> kClass20Names = {
    "Holy Relic",    // 0
    "Big Tooth",     // 1
    "Medium Tooth",  // 2
    "Small tooth",   // 3
    "Pure Water",    // 4
    "Rain Water",    // 5
    "Elixer Vitae",  // 6
    "Nectar",        // 7
    "Ichor",         // 8
};

constexpr std::array<std::string_view, 11> kClass21Names = {
    "Mercury",    // 0
    "Tin",        // 1
    "Brass",      // 2
    "LodeStone",  // 3
    "Sulphur",    // 4
    "Lead",       // 5
    "Iron",       // 6
    "Copper",     // 7
    "Silver",     // 8
    "Gold",       // 9
    "Platinum",   // 10
};

constexpr std::array<std::string_view, 2> kClass22Names = {
    "Ivory",  // 0
    "Pearl",  // 1
};

constexpr std::array<std::string_view, 6> kClass23Names = {
    "Small Cart",    // 0
    "Horse",         // 1
    "Row Boat",      // 2
    "Large Boat",    // 3
    "Small Ship",    // 4
    "Large Galley",  // 5
};

constexpr std::array<std::string_view, 8> kClass25Names = {
    "Amulet",        // 0
    "Bracer",        // 1
    "Ring",          // 2
    "Bracelet",      // 3
    "Mark",          // 4
    "Torc",          // 5
    "Cloth Amulet",  // 6
    "Wand",          // 7
};

constexpr std::array<std::string_view, 8> kClass26Names = {
    "Telescope",  // 0
    "Scales",     // 1
    "Globe",      // 2
    "Skeleton",   // 3
    "Totem",      // 4
    "Dead Body",  // 5
    "Mantella",   // 6
    "Finger",     // 7
};

// A name isn't unique across classes either: "Ruby" is subtype 3 here and subtype 0 of class 14,
// and "Dead Body" is subtype 5 both here and in class 26. Only the class and subtype together tell
// such items apart.
constexpr std::array<std::string_view, 9> kClass27Names = {
    "Spellbook",         // 0
    "Soul Trap",         // 1
    "Letter of Credit",  // 2
    "Ruby",              // 3
    "Potion Recipe",     // 4
    "Dead Body",         // 5
    "House Deed",        // 6
    "Ship Deed",         // 7
    "Map",               // 8
};

// An array of one, not a shared name, so ItemSubtypeNames(28) returns a list with one entry; the
// shared form would make that list empty.
constexpr std::array<std::string_view, 1> kClass28Names = {
    "Gold Pieces",  // 0
};

// A class names its subtypes one by one (`subtypes`), or gives every subtype
// from 0 to `lastSharedSubtype` the one name `shared`, or names nothing.
struct ClassNames {
  // A view of one of the arrays above, not a copy. It stays empty for classes with a shared name
  // and for blank ones, and its size is the limit FindItemName tests against.
  std::span<const std::string_view> subtypes = {};
  // Read only for subtypes up to lastSharedSubtype, so the two have to be set together: a limit
  // without a name would make the lookup return an empty name as if it were found.
  std::string_view shared = {};
  // The limit is inclusive, so 20 covers the 21 subtypes 0 to 20. The default of -1 switches
  // sharing off, because the subtypes compared with it are 0 or more; a default of 0 would give
  // subtype 0 of each listed class the empty shared name instead of its own.
  int lastSharedSubtype = -1;
};

// Classes 0 to 28.
constexpr std::array<ClassNames, 29> kItemNames = {{
    {kClass0Names},         // 0: drugs
    {kClass1Names},         // 1: containers
    {kClass2Names},         // 2: armor
    {kClass3Names},         // 3: weapons
    {},                     // 4
    {},                     // 5
    {kClass6Names},         // 6: men's clothes
    {{}, "Book", 20},       // 7: books
    {kClass8Names},         // 8: furniture
    {kClass9Names},         // 9: light sources and parchment
    {kClass10Names},        // 10: religious things
    {},                     // 11
    {kClass12Names},        // 12: women's clothes
    {{}, "Painting", 30},   // 13: paintings
    {kClass14Names},        // 14: jewels
    {kClass15Names},        // 15: plant reagents
    {kClass16Names},        // 16: plant reagents #2
    {kClass17Names},        // 17: monster pieces
    {kClass18Names},        // 18: monster pieces #2
    {kClass19Names},        // 19: monster pieces #3
    {kClass20Names},        // 20: liquids
    {kClass21Names},        // 21: elements
    {kClass22Names},        // 22: other materials
    {kClass23Names},        // 23: transportation
    {},                     // 24
    {kClass25Names},        // 25: wearables
    {kClass26Names},        // 26: miscellaneous
    {kClass27Names},        // 27: important things
    {kClass28Names},        // 28: gold pieces
}};

// Returns null only for a class outside the table. Classes 4, 5, 11 and 24 give a pointer to a
// blank entry, whose empty list and limit of -1 make both callers come out with nothing, so they
// need no special case.
const ClassNames* FindClassNames(std::int16_t itemClass) {
  // The sign is tested before the value is cast to the unsigned size type. With 29 entries, class
  // 28 passes and class 29 is turned away.
  if (itemClass < 0 || static_cast<std::size_t>(itemClass) >= kItemNames.size()) return nullptr;
  return &kItemNames[static_cast<std::size_t>(itemClass)];
}

}  // namespace

// Tries the shared name first, then the list. For (3, 5) the shared limit is -1, so the test
// fails, and 5 is below 19, which gives "BroadSword". For (7, 20) the limit of 20 matches and
// gives "Book"; (7, 21) is past it and finds an empty list, so the answer is nullopt.
std::optional<std::string_view> FindItemName(std::int16_t itemClass, std::int16_t itemSubtype) {
  const ClassNames* names = FindClassNames(itemClass);
  // Negative subtypes have to be turned away before the next test: -1 would pass it against the
  // default limit of -1 and return an empty name. The null test comes first because the lines
  // below read through the pointer.
  if (names == nullptr || itemSubtype < 0) return std::nullopt;
  if (itemSubtype <= names->lastSharedSubtype) return names->shared;
  if (static_cast<std::size_t>(itemSubtype) < names->subtypes.size()) {
    return names->subtypes[static_cast<std::size_t>(itemSubtype)];
  }
  // Reached by blank classes and by subtypes past the end of a list or of a shared run.
  return std::nullopt;
}

// An empty result has three causes that the caller can't tell apart here: a class outside the
// table, a blank class, or one whose subtypes share a name. The index in the returned view is the
// subtype.
std::span<const std::string_view> ItemSubtypeNames(std::int16_t itemClass) {
  const ClassNames* names = FindClassNames(itemClass);
  return names == nullptr ? std::span<const std::string_view>{} : names->subtypes;
}

}  // namespace brimlo
