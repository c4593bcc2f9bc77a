#pragma once
// An item's kind and magic type: the item name of each class and subtype, the
// item type picker that sets both from grouped lists, the magic type names of
// the id byte and the magic type picker.
#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace brimlo {

/// One name of the id byte's magic types.
struct MagicTypeName {
  std::uint8_t idByte;
  std::string_view name;
};

/// The id bytes that have a name; every other id byte is "Unknown". Of each
/// pair of magic types the even id byte is a magic item, the odd one a magic
/// reagent.
inline constexpr std::array<MagicTypeName, 25> MagicTypeNames = {{
    {0, "Reg Item"},
    {1, "Reg Reagent"},
    {4, "Reg Weapon"},
    {9, "Reg Liquid"},
    {16, "Reg 2xWeapon"},
    {32, "Mag 1 ench"},
    {33, "Mag 1 ench"},
    {36, "Mag 2 ench"},
    {37, "Mag 2 ench"},
    {40, "Mag 3 ench"},
    {41, "Mag 3 ench"},
    {44, "Mag 4 ench"},
    {45, "Mag 4 ench"},
    {48, "Mag 5 ench"},
    {49, "Mag 5 ench"},
    {52, "Mag 6 ench"},
    {53, "Mag 6 ench"},
    {56, "Mag 7 ench"},
    {57, "Mag 7 ench"},
    {60, "Mag 8 ench"},
    {61, "Mag 8 ench"},
    {64, "Mag 9 ench"},
    {65, "Mag 9 ench"},
    {68, "Mag 10 ench"},
    {69, "Mag 10 ench"},
}};

/// Writes the item name of (`itemClass`, `itemSubtype`) at the cursor and
/// ends the line. A pair the name table does not hold is written as its two
/// numbers, each left-aligned in 3 characters (a longer one kept whole) and
/// joined by one space: class 5, subtype 12 is "5   12 ".
void WriteItemTypeName(Console& console, std::int16_t itemClass, std::int16_t itemSubtype);

/// Room for the type name of an item the name table does not hold.
using ItemTypeNameBuffer = std::array<char, 16>;

/// The item type name as WriteItemTypeName writes it, without its line end:
/// the table's name, or the two numbers laid out in `spare` (no allocation).
std::string_view ItemTypeName(std::int16_t itemClass, std::int16_t itemSubtype, ItemTypeNameBuffer& spare);

/// Clears the screen and lists the 26 item groups; the group number is typed
/// on row 17, and asked for again on row 16 while it is above 26. Group 0
/// returns with both fields unchanged. Books, paintings and gold pieces set
/// both fields at once ((7, 3), (13, 0), (28, 0)); the other groups set
/// their class after listing its subtypes and reading a subtype (0 to 255,
/// not checked against the list) below the list. Group 26 edits the class
/// and then the subtype as signed numbers, from their current values.
void PickItemType(Console& console, std::int16_t& itemClass, std::int16_t& itemSubtype);

/// The magic type name of `idByte`: its MagicTypeNames entry, or "Unknown".
std::string_view MagicTypeText(std::uint8_t idByte);

/// Writes MagicTypeText(idByte) at the cursor and ends the line.
void WriteMagicTypeName(Console& console, std::uint8_t idByte);

/// Clears the screen, lists the magic types and edits `idByte` below the
/// list, from its current value; any number from 0 to 255 is stored.
void PickMagicType(Console& console, std::uint8_t& idByte);

}  // namespace brimlo
