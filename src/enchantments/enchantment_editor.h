#pragma once
// The enchantment slots of an item: their text on the item screen and their editor.
#include <cstdint>

#include "console/console.h"

namespace brimlo {

/// Writes the slot at the cursor and ends the line: a single space for an
/// empty slot (-1), otherwise its value in decimal.
void WriteEnchantmentDescription(Console& console, std::int32_t slot);

/// Edits one enchantment slot. Not offered yet: returns at once with the slot unchanged.
void EditEnchantment(Console& console, std::int32_t& slot);

}  // namespace brimlo
