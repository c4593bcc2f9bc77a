#pragma once
// The game's spells: their names for the enchantment texts, and the spell
// list the enchantment editor offers.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace brimlo {

/// Spell number 0 to 99 to its name ("ERROR" where the game has none).
extern const std::array<std::string_view, 100> SpellNames;

/// Sets `text` to the name of spell `number`: the table's entry for 0 to 99,
/// "ERROR" for 100 to 255; from 256 on `text` is left as the caller set it.
void SpellName(std::uint16_t number, std::string& text);

/// The spell list: clears the screen, lists the named spells with their
/// numbers, and reads a spell number of up to 4 digits into `spell` right
/// after "Which one: ", preset to 1; whatever number is typed is kept,
/// listed or not.
void PickSpell(Console& console, std::uint16_t& spell);

}  // namespace brimlo
