/*
 * Runs the picture picker with scripted keys and checks both the two bytes it edits and the rows
 * it draws. The picker first asks for a group under a menu and stores it. For a group on the menu
 * it then shows that group's list and asks for the picture, while any other group tested here ends
 * it at once. Both editors start with the current value, so the key strings begin with backspaces
 * that remove its digits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "pictures/picture_names.h"
#include "record_screen_test.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

// The two bytes the picker edits, as one record for the screen helpers.
struct Picture {
  std::uint8_t index = 0;
  std::uint8_t group = 0;
  // Comparing both bytes at once lets a test notice a change to the one it did not mean to edit.
  bool operator==(const Picture&) const = default;
};

// Adapts the picker's two separate byte arguments to the single record that RunScreen and
// RunScreenUntilKeysEnd pass to a screen.
void PickPictureOf(Console& console, Picture& picture) { PickPicture(console, picture.index, picture.group); }

// The group menu leaves the group's editor on this row; a list leaves the
// picture's editor on the row below its last line.
constexpr int kGroupEditorRow = 22;

// No keys are given, so the picker stops in the group editor with both bytes unchanged. The cursor
// at column 4 shows that typing continues after the three digits of 117.
TEST(PicturePicker, ShowsTheGroupMenuAndEditsTheGroupFromItsValue) {
  Console console;
  const Picture picture = RunScreenUntilKeysEnd(PickPictureOf, "", {5, 117}, console);
  EXPECT_EQ(picture, (Picture{5, 117}));
  ExpectRows(console, 1, {
      "Which Group  (More Groups will be added in next version)",
      "             (Please do not email me saying that some numbers are empty)",
      "             (I am still researching the rest)",
      " ",
      "99.  Containers",
      "100. Furnature / Animals",
      "101. Columns / Statues",
      "102. Mischelaneous Clothes / Containers",
      "103. Corpses / Display Weapons",
      "104. Peices of Paper",
      "105. Light Sources / Misc. Items",
      "106. Transportation",
      "108. Gold / Wearable Items",
      "117. Weapons ",
      "119. Male Clothes",
      "120. Female Clothes",
      "124. Male Armor",
      "125. Female Armor",
      "127. Reagents",
      "216. Artifacts",
      " ",
      "117",
      "",
  });
  EXPECT_EQ(WhereX(console), 4);
  EXPECT_EQ(WhereY(console), kGroupEditorRow);
}

// A group byte without a list is still stored, and the picture byte keeps its 140. The fourth
// digit of 1234 is not accepted, 999 becomes 999 - 3 * 256 = 231, and an emptied field becomes 0.
TEST(PicturePicker, AGroupOffTheMenuIsStoredAndEndsThePickerWithoutAList) {
  struct Case {
    std::string keys;
    std::uint8_t group;
    std::string_view shown;  // the group editor's row as typed
  };
  const Case cases[] = {
      {"\b\b107\r", 107, "107"},   // between the menu's 106 and 108
      {"\b\b1234\r", 123, "123"},  // three digits at most
      {"\b\b999\r", 231, "999"},   // 999 modulo 256
      {"\b\b\r", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Console console;
    EXPECT_EQ(RunScreen(PickPictureOf, c.keys, {140, 99}, console), (Picture{140, c.group}));
    ExpectRows(console, 1, {"Which Group  (More Groups will be added in next version)"});
    // The row keeps the text as typed, so it can differ from the byte stored: 999 stays visible
    // although the group is now 231.
    ExpectRows(console, kGroupEditorRow, {c.shown, ""});
  }
}

TEST(PicturePicker, StoresTheGroupAsSoonAsItIsTypedThenShowsItsList) {
  Console console;
  // The keys end in the picture editor, after the group was entered but before a picture was. The
  // new group must already be in the record by then, next to the old picture 7.
  const Picture waiting = RunScreenUntilKeysEnd(PickPictureOf, "\b\b104\r", {7, 99}, console);
  EXPECT_EQ(waiting, (Picture{7, 104}));  // the picture is still being asked for
  // This list has four lines, so the picture editor stands on row 5 and starts with the current
  // picture.
  ExpectRows(console, 1, {"130. Book", "131. Spellbook", "132. Parchment", "133. Mark", "7", ""});
  EXPECT_EQ(WhereX(console), 2);
  EXPECT_EQ(WhereY(console), 5);

  // 131 is on the list, but has no name in the table: it is stored all the same.
  EXPECT_EQ(RunScreen(PickPictureOf, "\b\b104\r\b131\r", {7, 99}, console), (Picture{131, 104}));
  ExpectRows(console, 5, {"131"});
}

TEST(PicturePicker, TheStoredGroupByteChoosesTheList) {
  Console console;
  // 360 modulo 256 is 104: the list is that of the byte stored, not of the text typed.
  EXPECT_EQ(RunScreen(PickPictureOf, "\b\b360\r\b\b\b255\r", {0, 99}, console), (Picture{255, 104}));
  ExpectRows(console, 1, {"130. Book"});
  ExpectRows(console, 5, {"255"});
}

// The cases cover the sixteen groups of the menu, each with the first line of its list and the
// number of lines. Adding a line to a list moves the picture editor down by one, so the count here
// has to follow.
TEST(PicturePicker, EachMenuGroupOpensItsOwnList) {
  struct Case {
    std::uint8_t group;
    std::string_view firstLine;
    int lines;
  };
  const Case cases[] = {
      {99, "0. Water Fountain", 13},
      {100, "0. Plain Grey Chalice            18.  Wooden Baby Rocker", 18},
      {101, "0.  Pole", 14},
      {102, "0. Pile of Clothes                       139.Empty Glass Bottle", 21},
      {103, "0. Human Skull                20,21.Mossy Tombstones  135.Wand/Stick", 20},
      {104, "130. Book", 4},
      {105, "3. Candle", 6},
      {106, "129. Small Cart", 1},
      {108, "1. Gold Peices", 3},
      {117, "0.Hand Axe (Left)            20. Short Sword (Right)", 20},
      {119, "128,129. Straps      164.Short Tunic          229-231.", 23},
      {120, "0,1. Straps          36.Short Tunic          101-103.", 23},
      {124, "128.Leather Boots               148. Fancy Plate Left Pauldron with Trim", 20},
      {125, "0.Leather Boots                20. Fancy Plate Left Pauldron with Trim", 20},
      {127, "0.Ruby            20.Ginkgo Leaves       40.              60.", 20},
      {216, "8. Hircine Ring", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("group " + std::to_string(c.group));
    Console console;
    // Three backspaces are enough for any byte value, whatever the field held before. Picture 42
    // is used for every group, even where the list does not offer it, as for group 106, because
    // the picker does not check the number against the list.
    const std::string keys = "\b\b\b" + std::to_string(c.group) + "\r\b\b\b42\r";
    EXPECT_EQ(RunScreen(PickPictureOf, keys, {1, 0}, console), (Picture{42, c.group}));
    ExpectRows(console, 1, {c.firstLine});
    // The longest lists have 23 lines, which puts the editor on row 24.
    ExpectRows(console, c.lines + 1, {"42"});  // the editor right below the last line
    EXPECT_EQ(WhereY(console), c.lines + 1);
  }
}

// The columns of these lists are made with spaces inside the text, so a lost or added space would
// shift them. One line has no space at all between its columns, where chest is followed directly
// by 36.
TEST(PicturePicker, ListsKeepTheirRunsOfSpaces) {
  Console console;
  // The second return accepts the picture as it stands, which leaves 0 on the row below the list.
  // The same console serves all three lists, so each must replace the screen before it.
  RunScreen(PickPictureOf, "\b\b\b103\r\r", {0, 0}, console);
  ExpectRows(console, 1, {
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
      "0",
  });

  RunScreen(PickPictureOf, "\b\b\b102\r\r", {0, 0}, console);
  // Only rows 15 to 17 are compared, among them one whose text ends in a blank.
  ExpectRows(console, 15, {
      "132. Glass Jug with Severed Head inside  153. number 152 & 149",
      "133. Glass Jug with Orange Liquid Inside 154. number 152 , 149 & 150 ",
      "134. Small Flask with orange liquid      155. Mossy Pull Cart",
  });

  RunScreen(PickPictureOf, "\b\b\b119\r\r", {0, 0}, console);
  ExpectRows(console, 21, {
      "161.Khajitt Suit     220.Long Shirt",
      "162.Dwynnen Surcoat  221-227.",
      "163.                 228. Open Tunic",
      "0",
  });
}

}  // namespace
}  // namespace brimlo::test
