#pragma once
// Three one-byte attributes of an item chosen from short lists: its
// material, its armor type and its color, with the names the item screen
// shows for the first two. A color is shown as its number; its lists only
// advise the user.
#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace brimlo {

/// Material code (0 to 9) to its name; codes 10 to 255 have none.
inline constexpr std::array<std::string_view, 10> MaterialNames = {
    "Iron",        // 0
    "Steel",       // 1
    "Silver",      // 2
    "Elven",       // 3
    "Dwarven",     // 4
    "Mithril",     // 5
    "Adamantium",  // 6
    "Ebony",       // 7
    "Orcish",      // 8
    "Daedric",     // 9
};

/// Armor type code (0 to 8) to its name; codes 9 to 255 have none.
inline constexpr std::array<std::string_view, 9> ArmorTypeNames = {
    "Leather",       // 0
    "Chain",         // 1
    "Plate",         // 2
    "Cloth",         // 3
    "Crystal",       // 4
    "Glass",         // 5
    "of Lightning",  // 6
    "of Fireballs",  // 7
    "of Stuff",      // 8
};

/// Writes the material name of `material` ("Unknown" past 9) at the cursor and ends the line.
void WriteMaterialName(Console& console, std::uint8_t material);

/// Writes the armor type name of `armorType` ("Unknown" past 8) at the cursor and ends the line.
void WriteArmorTypeName(Console& console, std::uint8_t armorType);

/// Clears the screen, lists the ten materials and stores the one chosen (0
/// to 9). There is no way out without choosing.
void PickMaterial(Console& console, std::uint8_t& material);

/// Clears the screen, lists the nine armor types and stores the one chosen
/// (0 to 8). There is no way out without choosing.
void PickArmorType(Console& console, std::uint8_t& armorType);

/// Clears the screen and asks which colors the item uses: "1" runs
/// PickArmorWeaponColor, "2" PickClothColor, "0" returns with `color`
/// unchanged.
void PickColorType(Console& console, std::uint8_t& color);

/// Clears the screen, lists the colors of weapons and armor and edits
/// `color` below the list, from its current value (Enter alone keeps it);
/// any number from 0 to 255 is stored.
void PickArmorWeaponColor(Console& console, std::uint8_t& color);

/// Clears the screen, lists the colors of clothes and edits `color` below
/// the list, from its current value (Enter alone keeps it); any number from
/// 0 to 255 is stored.
void PickClothColor(Console& console, std::uint8_t& color);

}  // namespace brimlo
