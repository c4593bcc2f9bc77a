/*
 * Turns the material and armor type bytes of an item into text and lets the user change them, or
 * the color byte, through menus. The pickers write the result straight into the byte the caller
 * passes by reference. Material and armor type go through PickNamed, which takes a single digit
 * from the list; colors end in a number field that takes unlisted values too.
 */
#include "items/item_attributes.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "console/field_editors.h"
#include "console/screen_kit.h"

namespace brimlo {
namespace {

// Three digits are enough for 255, the largest value a color byte holds.
constexpr int kColorWidth = 3;

// Writes "0. " and the first name, "1. " and the next, and so on, one a line,
// then reads the digit of one of them and returns its code.
std::uint8_t PickNamed(Console& console, std::span<const std::string_view> names) {
  for (std::size_t code = 0; code < names.size(); ++code) {
    WriteLine(console, std::string(1, MenuKey(code, 0)) + ". " + std::string(names[code]));
  }
  // Labels, accepted keys and the returned code all count from 0 and must keep the same start. Key
  // "3" in the material list gives code 3, "Elven".
  const char choice = ReadMenuChoice(console, MenuChoices(names.size(), 0, ""));
  return static_cast<std::uint8_t>(MenuIndex(choice, 0));
}

}  // namespace

void WriteMaterialName(Console& console, std::uint8_t material) {
  // The byte can hold a code past the table's end, so the lookup goes through NameOrUnknown
  // instead of indexing the array.
  WriteLine(console, NameOrUnknown(MaterialNames, material));
}

void WriteArmorTypeName(Console& console, std::uint8_t armorType) {
  WriteLine(console, NameOrUnknown(ArmorTypeNames, armorType));
}

void PickMaterial(Console& console, std::uint8_t& material) {
  ClearScreen(console);
  WriteLine(console, "Change to what Material");
  WriteLine(console, " ");
  material = PickNamed(console, MaterialNames);
}

void PickArmorType(Console& console, std::uint8_t& armorType) {
  ClearScreen(console);
  WriteLine(console, "Change to what Armor Type");
  WriteLine(console, " ");
  armorType = PickNamed(console, ArmorTypeNames);
}

void PickColorType(Console& console, std::uint8_t& color) {
  ClearScreen(console);
  WriteLine(console, "What Type of Colors does the Item Use");
  WriteLine(console, " ");
  WriteLine(console, "1. Weapon and Armor Colors");
  WriteLine(console, "2. Clothing Colors");
  WriteLine(console, "0. Exit");
  WriteLine(console, " ");
  // Both lists edit the same byte, and nothing records which one was used: 20 is Gold in the first
  // and Blue in the second.
  switch (ReadMenuChoice(console, "012")) {
    case '1':
      PickArmorWeaponColor(console, color);
      break;
    case '2':
      PickClothColor(console, color);
      break;
    default:  // "0": the color stays as it was
      break;
  }
}

void PickArmorWeaponColor(Console& console, std::uint8_t& color) {
  ClearScreen(console);
  WriteLine(console, "Change Armor / Weapon to what Color");
  WriteLine(console, " ");
  WriteLine(console, "16. Dark Grey");
  WriteLine(console, "17. Grey");
  WriteLine(console, "18. White");
  WriteLine(console, "19. White");
  WriteLine(console, "20. Gold");
  WriteLine(console, "21. Flat Black");
  WriteLine(console, "22. Flat Black");
  WriteLine(console, "23. Greyish Black");
  WriteLine(console, "24. Green");
  WriteLine(console, "25. Red");
  WriteLine(console, "All others. Use at your own risk (tends to crash the game)");
  WriteLine(console, "Enter Your Choice");
  EditByteField(console, kColorWidth, color);
}

void PickClothColor(Console& console, std::uint8_t& color) {
  ClearScreen(console);
  WriteLine(console, "Change Cloths to what Color");
  WriteLine(console, " ");
  WriteLine(console, "0. Blue");
  WriteLine(console, "1. Grey");
  WriteLine(console, "2. Red");
  WriteLine(console, "3. Tan");
  WriteLine(console, "4. Purple");
  WriteLine(console, "5. Peach");
  WriteLine(console, "6. White-grey");
  WriteLine(console, "7. Turquoise");
  WriteLine(console, "8. Yellow");
  WriteLine(console, "9. Green ");
  // The ranges from here on are not in order but, with 0 to 9 above, cover 0 to 255 without gap or
  // overlap.
  WriteLine(console, "10-31. Blue");
  WriteLine(console, "40-59. Pure Black Color");
  WriteLine(console, "63-76. Bright Blue to Dark Blue");
  WriteLine(console, "77,78. Pure Red Color");
  WriteLine(console, "32-39,60-62,79-255. Messed Up Colors");
  WriteLine(console, "Enter Your Choice");
  EditByteField(console, kColorWidth, color);
}

}  // namespace brimlo
