#pragma once
// The one-line text of an enchantment slot, as the item screen shows it.
#include <cstdint>

#include "console/console.h"

namespace brimlo {

/// Writes the text of one enchantment slot at the cursor and ends the line:
/// a single space for an empty slot (-1), otherwise its value in decimal.
void WriteEnchantmentDescription(Console& console, std::int32_t slot);

}  // namespace brimlo
