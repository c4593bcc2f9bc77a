#pragma once
// The enchantment editor: one slot of an item set from the enchantment groups.
#include <cstdint>

#include "console/console.h"

namespace brimlo {

/// Edits one enchantment slot. Not offered yet: returns at once with the slot unchanged.
void EditEnchantment(Console& console, std::int32_t& slot);

}  // namespace brimlo
