/*
 * Holds the text of the picture picker: a menu line for each picture group and the lines that
 * describe the group's picture numbers. PictureGroupLists ties group number, menu line and list
 * together, and FindPictureGroupList searches it by group number. The lists are display text with
 * their columns padded by hand; the only part parsed here is the number that starts a menu line.
 * That happens at compile time, where FitsOnScreen checks the whole table, so a line that is too
 * long, a list that is too tall or a menu line with the wrong number stops the build.
 */
#include "pictures/picture_lists.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/screen.h"

namespace brimlo {
namespace {

// One list a group, one screen line an entry, exactly as the picker shows it.

constexpr std::array<std::string_view, 13> kGroup99List = {
    "0. Water Fountain",
    "1. Closed Barrel",
    "2. Full Water Bucket",
    "3. Black Bowl on Pedastel",
    "4. Bush",
    "5. Column",
    "6. Haystack",
    "7. Small tied Sack",
    "8. Theif on Horseback",
    "9. Orc Shaman",
    "128. Read Star",
    "129. Yellow Star",
    "130-150. Word Banners",
};

// One string is one screen row and may hold two pictures, so the array size counts rows: these 18
// rows describe 32 pictures. Numbers run down the left column from 0 to 17 and go on at the top of
// the right one with 18.
constexpr std::array<std::string_view, 18> kGroup100List = {
    "0. Plain Grey Chalice            18.  Wooden Baby Rocker",
    "1. Plain Gold Chalice            19.  Bucket",
    "2. Plain Silver Chalice          20.  Wooden Chair",
    "3. Red Jeweled Gold Chalice      128. Horse",
    "4. Red Jeweled White Chalice     129. Grey Horse",
    "5. Red Jeweled Gold Chalice      130. Camel",
    "6. Brown Cup                     131. Bull",
    "7. Hanging Light (small)         132. Cow",
    "8. Hanging Light (medium)        133. Pig (facing sideways)",
    "9. Hanging Light (big)           134. Pig (facing forward)",
    "10.Lantern                       135. Standing Brown Cat",
    "11.Small Dirty White Pillow      136. Sitting Brown Cat",
    "12. Big Pink Pillow              137. Tail wagging dog",
    "13. Small grey/green pillow      138. Barking dog",
    "14. Old Wooden Chair",
    "15. Rolling Device",
    "16. Empty Rolling Device",
    "17. Pile of Soot",
};

// The index of a row isn't its picture number: the numbers jump from 6 to 128, so the row at index
// 7 describes picture 128. The number has to be read from the text.
constexpr std::array<std::string_view, 14> kGroup101List = {
    "0.  Pole",
    "1.  Warrior Statue",
    "2.  Lit Candle Stand",
    "3.  Mossy Pole",
    "4.  Pole",
    "5.  Knight Statue",
    "6.  Barbarian Statue",
    "128. Smooth Column",
    "129. Smooth Column (Left Half)",
    "130. Crumbled Column Base",
    "131. Crumbled Column Base #2",
    "132. Broken Column With Debris",
    "133. Smooth Column",
    "134. Smooth Column (Right Half)",
};

// The left column is padded to 41 characters. Its longest entries, such as 133 and 135, take 40
// and leave a single space before the right column, so a longer one means moving the right column
// in every row that has one.
constexpr std::array<std::string_view, 21> kGroup102List = {
    "0. Pile of Clothes                       139.Empty Glass Bottle",
    "1. Black Boots                           140.Glass Bottle +1/3 Orange Liq",
    "2. Brown Boots                           141.Glass Bottle +2/3 Orange Liq",
    "3. Feathered Round Hat                   142.Glass Bottle + note inside",
    "4. Round Hat                             143.Green Bottle +1/3 Orange Liq",
    "5. Feathered Round Hat + a Round Hat     144.Green Bottle +2/3 Orange Liq",
    "6. Purple Rolled Carpet                  145.Large Cloth Sack",
    "7. Tan Rolled Carpet                     146.Small Cloth Sack",
    "8. Turquiose Carpet                      147.Open Flour Sack",
    "9. Piece of Cloth                        148.Closed Flour Sack",
    "128. Wooden Barrel                       149.Green Covered Shut Treasure Chest",
    "129. Corked Flask with Yellow Liquid     150.All Brown Shut Treasure Chest",
    "130. Glass Jug with Balls inside         151.All Green Shut Treasure Chest",
    "131. Empty Glass Jug                     152.Shut Wooden Cratelike Chest",
    "132. Glass Jug with Severed Head inside  153. number 152 & 149",
    "133. Glass Jug with Orange Liquid Inside 154. number 152 , 149 & 150 ",
    "134. Small Flask with orange liquid      155. Mossy Pull Cart",
    "135. Glass Jug with Purple liquid inside 156. New Pull Cart",
    "136. Small Woven Basket                  157. Wooden Bucket",
    "137. Large Woven Basket",
    "138. Large Woven Basket + Fish",
};

// Three columns, the first 33 characters wide. Entry 12 fills it completely, which is why 36
// follows without a space. Labels such as "20,21." and "22-24." cover several pictures with one
// description.
constexpr std::array<std::string_view, 20> kGroup103List = {
    "0. Human Skull                20,21.Mossy Tombstones  135.Wand/Stick",
    "1. Human Skull +Jaw           22-24.Weed Tomb Markers 136.Bow",
    "2. Skull on Pole                 25.Pile of Skeletons 137.Curved shield",
    "3. Crumbling Skull               26.Steel Cage        138.Skiked Shield",
    "4. Sabertooth Skull              27.Blood tipped pole 139.Rusty Curiass",
    "5. Decaying upright Skull        28.Cursor Arrow      140.Rusty Helmet",
    "6. Decaying Sideways Skull       29.Snake Skeleton    141.Bracer",
    "7. 2 piles of bones +Skulls      30.Rotton Leg        142.Pointed Helmet",
    "8. Pile of Bones                 31.Broken Leg        143.Katana",
    "9. Skull on Pole +Grass          32.Dragon Skull      144.Arrow",
    "10.Skeleton Impaled on pole   33,34.Blood Spots",
    "11.Headless body impaled in neck 35.Dead Animal",
    "12.Headless body impaled in chest36.Sheet on pole",
    "13.Body impaled through Shoulder 128.Rusty Dai-Katana",
    "14.Pile of Severed Heads         129.Rusty Downward Sword",
    "15.Crucified Body                130.Rusty Slanted Sword",
    "16.Bloody Crucified Body         131.Bloody Sword",
    "17.Black Haired head on pole     132.Hand Axe",
    "18.Orange Haired Head on pole    133.Short Dagger",
    "19.Cross Shaped tombstone        134.Spiked Club",
};

constexpr std::array<std::string_view, 4> kGroup104List = {
    "130. Book",
    "131. Spellbook",
    "132. Parchment",
    "133. Mark",
};

// The listed numbers are sparse and the rows are packed, so picture 176 stands in the fourth row.
constexpr std::array<std::string_view, 6> kGroup105List = {
    "3. Candle",
    "6. Torch",
    "128. Bandage",
    "176. Torc",
    "180. Scarab",
    "182. Totem",
};

constexpr std::array<std::string_view, 1> kGroup106List = {
    "129. Small Cart",
};

constexpr std::array<std::string_view, 3> kGroup108List = {
    "1. Gold Peices",
    "4. Ring",
    "21. Bracelet",
};

// The left column runs from 0 to 19 and the right one from 20 to 27, so 20 rows cover 28 pictures.
// Left and right versions of a weapon have numbers of their own: 2 and 3 are both "BroadSword".
constexpr std::array<std::string_view, 20> kGroup117List = {
    "0.Hand Axe (Left)            20. Short Sword (Right)",
    "1.Hand Axe (Right)           21. Staff",
    "2.BroadSword (Left)          22. Tanto (Left)",
    "3.BroadSword (Right)         23. Tanto (Right)",
    "4.Claymore                   24. War Axe",
    "5.Dagger (Left)              25. War Hammer",
    "6.Dagger (Right)             26. Wakazashi (Left)",
    "7.Dai-Katana                 27. Wakazashi (Right)",
    "8.Flail",
    "9.Katana (Left)",
    "10.Katana (Right)",
    "11.Long Bow",
    "12.Long Sword (Left)",
    "13.Long Sword (Right)",
    "14.Mace (Left)",
    "15.Mace (Right)",
    "16.Short Bow",
    "17.Saber (Left)",
    "18.Saber (Right)",
    "19.Short Sword (Left)",
};

// Read down each of the three columns in turn, the labels cover 128 to 237 without a gap. A label
// with no text, such as "165,166.", keeps its numbers in that run. With 23 rows this is, together
// with group 120, the tallest list, so it is the first to fail the height check if the screen gets
// fewer rows.
constexpr std::array<std::string_view, 23> kGroup119List = {
    "128,129. Straps      164.Short Tunic          229-231.",
    "130,131.             165,166.                 232.Anticlere Surcoat",
    "132. Armbands        167,168.Formal Tunic     233.",
    "133.                 169.                     234,235.Short Shirt",
    "134. Fancy Armbands  170.Reversible Tunic     236.",
    "135,136. Sash        171.                     237.Vest",
    "137. Eodoric         172.Loincloth",
    "138.Shoes            173,174.",
    "139.Tall Boots       175,176.Plain Robes",
    "140-141.             177.Priest Robes",
    "142.Boots            178.Short Shirt",
    "143.Sandals          179-190.",
    "144.Casual Pants     191.Long Shirt",
    "145.                 192-203.",
    "146.Breeches         204.Short Shirt",
    "147-149.             205-207.",
    "150,151.Casual Cloak 208.Short Shirt",
    "152-158.             209-215.",
    "159.Formal Cloak     216.Long Shirt",
    "160.                 217-219.",
    "161.Khajitt Suit     220.Long Shirt",
    "162.Dwynnen Surcoat  221-227.",
    "163.                 228. Open Tunic",
};

// Matches the group 119 list row by row with each number 128 lower: "Anticlere Surcoat" is 232
// there and 104 here, and the last entry is 109 instead of 237. A change to one of the two lists
// usually concerns the other as well.
constexpr std::array<std::string_view, 23> kGroup120List = {
    "0,1. Straps          36.Short Tunic          101-103.",
    "2,3.                 37,38.                  104.Anticlere Surcoat",
    "4. Armbands          39,40.Formal Tunic      105.",
    "5.                   41.                     106,107.Short Shirt",
    "6. Fancy Armbands    42.Reversible Tunic     108.",
    "7,8. Sash            43.                     109.Vest",
    "9. Eodoric           44.Loincloth",
    "10.Shoes             45,46.",
    "11.Tall Boots        47,48.Plain Robes",
    "12-13.               49.Priest Robes",
    "14.Boots             50.Short Shirt",
    "15.Sandals           51-62.",
    "16.Casual Pants      63.Long Shirt",
    "17.                  64-75.",
    "18.Breeches          76.Short Shirt",
    "19-21.               77-79.",
    "22,23.Casual Cloak   80.Short Shirt",
    "24-30.               81-87.",
    "31.Formal Cloak      88.Long Shirt",
    "32.                  89-91.",
    "33.Khajitt Suit      92.Long Shirt",
    "34.Dwynnen Surcoat   93-99.",
    "35.                  100. Open Tunic",
};

// The left column is 32 characters wide. The longest row, the one with 153, takes 32 + 41 = 73
// characters, which has to stay below kRowWidth.
constexpr std::array<std::string_view, 20> kGroup124List = {
    "128.Leather Boots               148. Fancy Plate Left Pauldron with Trim",
    "129.Boots                       149. Chain Left Pauldron",
    "130.Boots with Trim             150. Leather Right Pauldron",
    "131.Leather Curiass             151. Plate Right Pauldron",
    "132.Curiass                     152. Fancy Plate Right Pauldron",
    "133.Fancy Curiass               153. Fancy Plate Right Pauldron with Trim",
    "134.Fancy Curiass with Trim     154. Chain Right Pauldron",
    "135.Chain Gloves                155. Gold Round Helm",
    "136.Gloves                      156. Conical Helm with Nosebridge",
    "137.Gauntlets                   157. Round Helm with Nosebridge",
    "138.Leather Greaves             158. Gold Round Helm with Crest",
    "139.Leather & Link Greaves      159. Full Face Helm with Feather",
    "140.Single Peice Greaves        160. Full Face helm with Horns",
    "141.Belted Single Peice Greaves 161. Buckler",
    "142.Three Peice Greaves         162. Round Shield",
    "143.Belted Greaves with chain   163. Kite Shield",
    "144.Chain Greaves               164. Tower Shield",
    "145.Leather Left Pauldron",
    "146.Plate Left Pauldron",
    "147.Fancy Plate Left Pauldron",
};

// The group 124 list with each number 128 lower: "Buckler" is 161 there and 33 here. The shorter
// numbers make the left column one character narrower, so rows can't be copied between the lists
// without padding them again.
constexpr std::array<std::string_view, 20> kGroup125List = {
    "0.Leather Boots                20. Fancy Plate Left Pauldron with Trim",
    "1.Boots                        21. Chain Left Pauldron",
    "2.Boots with Trim              22. Leather Right Pauldron",
    "3.Leather Curiass              23. Plate Right Pauldron",
    "4.Curiass                      24. Fancy Plate Right Pauldron",
    "5.Fancy Curiass                25. Fancy Plate Right Pauldron with Trim",
    "6.Fancy Curiass with Trim      26. Chain Right Pauldron",
    "7.Chain Gloves                 27. Gold Round Helm",
    "8.Gloves                       28. Conical Helm with Nosebridge",
    "9.Gauntlets                    29. Round Helm with Nosebridge",
    "10.Leather Greaves             30. Gold Round Helm with Crest",
    "11.Leather & Link Greaves      31. Full Face Helm with Feather",
    "12.Single Peice Greaves        32. Full Face helm with Horns",
    "13.Belted Single Peice Greaves 33. Buckler",
    "14.Three Peice Greaves         34. Round Shield",
    "15.Belted Greaves with chain   35. Kite Shield",
    "16.Chain Greaves               36. Tower Shield",
    "17.Leather Left Pauldron",
    "18.Plate Left Pauldron",
    "19.Fancy Plate Left Pauldron",
};

// A grid of four columns with 20 numbers each: number n stands in row n mod 20 of column n div 20,
// both counted from 0. Number 47 is in row 7 of column 2, "Essence". Numbers without a name, such
// as 40 and 68, keep their cells so that the ones below stay in place.
constexpr std::array<std::string_view, 20> kGroup127List = {
    "0.Ruby            20.Ginkgo Leaves       40.              60.",
    "1.Emerald         21.Bamboo              41.Wrappings     61.Mercury",
    "2.Sapphire        22.Palm                42.Tusk          62.Gold",
    "3.Diamond         23.Aloe                43.Horn          63.Iron",
    "4.Jade            24.Fig                 44.Ectoplasm     64.Tin",
    "5.Turquoise       25.Cactus              45.Tongue        65.Lead",
    "6.Pearl           26.Red Rose            46.Spider Venom  66.Brass",
    "7.Malachite       27.Yellow Rose         47.Essence       67.Sulphur",
    "8.Amber           28.Black Rose          48.Dragon Scales 68.",
    "9.Twigs           29.White Rose          49.              69.",
    "10.Green Leaves   30.Red Poppy           50.Basilisk Eye  70.Ivory",
    "11.Red Flowers    31.Black Poppy         51.Heart",
    "12.Yellow Flowers 32.Golden Poppy        52.Watter Bottle",
    "13.Root Tendrils  33.White Poppy         53.Feather",
    "14.Root Bulb      34.Blood               54.Gorgon Snake",
    "15.Pine Branch    35.                    55.Hair",
    "16.Green Berries  36.                    56.Amulet",
    "17.Red Berries    37.Fairy Dragon Scales 57.Big Tooth",
    "18.Yellow Berries 38.Giant Scorp Stinger 58.Medium Tooth",
    "19.Clover         39.Small Scorp stinger 59.Small Tooth",
};

constexpr std::array<std::string_view, 1> kGroup216List = {
    "8. Hircine Ring",
};
// Whether `line` begins with `group` in decimal and then a full stop.
constexpr bool StartsWithGroupNumber(std::string_view line, std::uint8_t group) {
  unsigned number = 0;
  std::size_t digits = 0;
  // Stops at the first character that isn't a digit. The length is tested before the character is
  // read, so an empty line or one made only of digits never reads past its end. "102. M" leaves
  // number at 102 and digits at 3, the index of the full stop.
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
    number = number * 10 + static_cast<unsigned>(line[digits] - '0');
    ++digits;
  }
  // Without the test for at least one digit, a line starting with a full stop would count as group
  // 0. The length is tested again before the full stop is looked up, because the digits may have
  // used up the whole line.
  return digits > 0 && digits < line.size() && line[digits] == '.' && number == group;
}

}  // namespace

// The group number stands twice in an entry: `group` is what the lookup compares, and the menu
// line carries it as text for the user. The static_assert below fails if the two differ. Each
// group should appear once, since the lookup stops at the first match. A new group needs the size
// raised both here and in the parameter of FitsOnScreen.
constexpr std::array<PictureGroupList, 16> PictureGroupLists = {{
    {99, "99.  Containers", kGroup99List},
    {100, "100. Furnature / Animals", kGroup100List},
    {101, "101. Columns / Statues", kGroup101List},
    {102, "102. Mischelaneous Clothes / Containers", kGroup102List},
    {103, "103. Corpses / Display Weapons", kGroup103List},
    {104, "104. Peices of Paper", kGroup104List},
    {105, "105. Light Sources / Misc. Items", kGroup105List},
    {106, "106. Transportation", kGroup106List},
    {108, "108. Gold / Wearable Items", kGroup108List},
    {117, "117. Weapons ", kGroup117List},
    {119, "119. Male Clothes", kGroup119List},
    {120, "120. Female Clothes", kGroup120List},
    {124, "124. Male Armor", kGroup124List},
    {125, "125. Female Armor", kGroup125List},
    {127, "127. Reagents", kGroup127List},
    {216, "216. Artifacts", kGroup216List},
}};

namespace {

// The picker writes the menu below four lines of heading, and each list from
// the top row, one row a line, with the number editor on the row below:
// every line must fit on a row, and the editor on the screen.
constexpr std::size_t kMenuHeadingLines = 4;
constexpr std::size_t kRows = kScreenRows;
constexpr std::size_t kRowWidth = kScreenColumns;

// Works as a compile-time check because the table and its lists are all constexpr. It returns
// false at the first entry that breaks a rule, without telling which one, so after a failed build
// look first at the line or list changed last.
constexpr bool FitsOnScreen(const std::array<PictureGroupList, 16>& groups) {
  // With 16 groups this is 4 + 16 + 1 = 21, which must be below the number of rows. Each further
  // group uses up one more row.
  if (kMenuHeadingLines + groups.size() + 1 >= kRows) return false;
  for (const PictureGroupList& entry : groups) {
    // A line must be shorter than the row, not just as long, so the last column stays free.
    if (!StartsWithGroupNumber(entry.menuLine, entry.group) || entry.menuLine.size() >= kRowWidth) return false;
    // An empty list is refused, and so is one as tall as the screen: the tallest allowed has kRows
    // - 1 lines, which leaves the row below it for the number editor. The 23 lines of groups 119
    // and 120 thus need a screen of at least 24 rows.
    if (entry.lines.empty() || entry.lines.size() >= kRows) return false;
    for (const std::string_view line : entry.lines) {
      // size() counts bytes, which equals the columns taken as long as the texts are plain ASCII.
      // An accented letter in UTF-8 would count as two or more.
      if (line.size() >= kRowWidth) return false;
    }
  }
  return true;
}
static_assert(FitsOnScreen(PictureGroupLists), "every menu line names its group and every list fits the screen");

}  // namespace

// Returns a pointer into the constant table, which stays valid for the whole run and isn't the
// caller's to free. A group without a list, such as 107, gives null, so the result has to be
// tested before use. The search is linear, which is enough for 16 entries and puts no demand on
// their order.
const PictureGroupList* FindPictureGroupList(std::uint8_t group) {
  const auto found = std::find_if(PictureGroupLists.begin(), PictureGroupLists.end(),
                                  [group](const PictureGroupList& entry) { return entry.group == group; });
  // The end test comes first because the end iterator must not be dereferenced. `&*` turns the
  // iterator into a plain pointer, as an array's iterator need not be one.
  return found == PictureGroupLists.end() ? nullptr : &*found;
}

}  // namespace brimlo
