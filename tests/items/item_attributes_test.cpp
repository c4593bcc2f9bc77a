/*
 * Checks the writers that turn a material or armor type code into a name, and the pickers that
 * change such a code or a color. The pickers run through RunScreen, which takes the keys and the
 * starting value and gives back the value the picker leaves, with the screen in console. Refused
 * answers stay visible there, so the expected rows hold the keys typed as well as the lists.
 */
#include "items/item_attributes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "record_screen_test.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

using NameWriter = void (*)(Console&, std::uint8_t);

TEST(ItemAttributeNames, NameTheCodesOfTheirTablesAndUnknownPastThem) {
  struct Case {
    NameWriter write;
    std::uint8_t code;
    std::string_view name;
  };
  // Both tables are tried at their last code and the one after it, 9 and 10 for materials, 8 and 9
  // for armor types, and at 255, the highest a byte holds.
  const Case cases[] = {
      {WriteMaterialName, 0, "Iron"},       {WriteMaterialName, 9, "Daedric"},
      {WriteMaterialName, 10, "Unknown"},   {WriteMaterialName, 255, "Unknown"},
      {WriteArmorTypeName, 0, "Leather"},   {WriteArmorTypeName, 8, "of Stuff"},
      {WriteArmorTypeName, 9, "Unknown"},   {WriteArmorTypeName, 255, "Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.code));
    Console console = MakeTestConsole("");
    c.write(console, c.code);
    EXPECT_EQ(Row(console, 1), c.name);
    EXPECT_EQ(WhereX(console), 1);
    EXPECT_EQ(WhereY(console), 2);
  }
}

TEST(ItemMaterialPicker, ListsTheMaterialsAndTakesOnlyADigit) {
  Console console;
  // The empty answer, A and - are refused and leave rows 13 to 15 behind; the 0 on row 16 picks
  // Iron, so the 5 passed in becomes 0.
  EXPECT_EQ(RunScreen(PickMaterial, "\rA\r-\r0\r", 5, console), 0);  // no way out without a change
  ExpectRows(console, 1, {
      "Change to what Material",
      " ",
      "0. Iron",
      "1. Steel",
      "2. Silver",
      "3. Elven",
      "4. Dwarven",
      "5. Mithril",
      "6. Adamantium",
      "7. Ebony",
      "8. Orcish",
      "9. Daedric",
      "",
      "A",
      "-",
      "0",
  });
  EXPECT_EQ(RunScreen(PickMaterial, "9\r", 5, console), 9);
}

TEST(ItemArmorTypePicker, ListsTheArmorTypesAndTakesOnly0To8) {
  Console console;
  // There are nine types against ten materials, so the 9 that PickMaterial takes is refused here
  // and asked again on the next row.
  EXPECT_EQ(RunScreen(PickArmorType, "9\r8\r", 0, console), 8);
  ExpectRows(console, 1, {
      "Change to what Armor Type",
      " ",
      "0. Leather",
      "1. Chain",
      "2. Plate",
      "3. Cloth",
      "4. Crystal",
      "5. Glass",
      "6. of Lightning",
      "7. of Fireballs",
      "8. of Stuff",
      "9",
      "8",
  });
  EXPECT_EQ(RunScreen(PickArmorType, "0\r", 3, console), 0);
}

TEST(ItemColorPicker, AsksForTheKindOfColorsAndZeroKeepsTheColor) {
  Console console;
  // Here 0 leaves without a change, while in the two pickers above it picks the first line.
  EXPECT_EQ(RunScreen(PickColorType, "3\r0\r", 7, console), 7);
  ExpectRows(console, 1, {
      "What Type of Colors does the Item Use",
      " ",
      "1. Weapon and Armor Colors",
      "2. Clothing Colors",
      "0. Exit",
      " ",
      "3",
      "0",
  });
}

TEST(ItemColorPicker, EditsTheColorFromItsCurrentValueBelowEitherList) {
  struct Case {
    std::string keys;
    std::uint8_t color;
    int editorRow;
  };
  // The first answer picks the list. The field then opens with the current color 7, so one
  // Backspace clears it, and Enter alone hands the 7 back.
  const Case cases[] = {
      {"1\r\b200\r", 200, 15},  // outside the 16 to 25 the list offers
      {"1\r\r", 7, 15},
      {"2\r\r", 7, 19},
      {"2\r\b255\r", 255, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Console console;
    EXPECT_EQ(RunScreen(PickColorType, c.keys, 7, console), c.color);
    EXPECT_EQ(Row(console, c.editorRow - 1), "Enter Your Choice");
    EXPECT_EQ(Row(console, c.editorRow), std::to_string(c.color));
    // Enter in this field leaves the cursor on its row, unlike the answers to the menus, which
    // move it down.
    EXPECT_EQ(WhereY(console), c.editorRow);
  }
}

TEST(ItemColorPicker, ArmorAndClothListsAdviseTheColors) {
  Console console;
  // The returned color is ignored, as this test looks at the lists alone. Colors 16 to 25 fill
  // rows 3 to 12, then come the advice and the prompt, which puts the field on row 15 as the test
  // above expects.
  RunScreen(PickArmorWeaponColor, "\r", 7, console);
  ExpectRows(console, 1, {"Change Armor / Weapon to what Color", " ", "16. Dark Grey"});
  ExpectRows(console, 12, {"25. Red", "All others. Use at your own risk (tends to crash the game)"});

  RunScreen(PickClothColor, "\r", 7, console);
  ExpectRows(console, 1, {"Change Cloths to what Color", " ", "0. Blue"});
  ExpectRows(console, 11, {"8. Yellow", "9. Green", "10-31. Blue"});
  ExpectRows(console, 17, {"32-39,60-62,79-255. Messed Up Colors"});
}

}  // namespace
}  // namespace brimlo::test
