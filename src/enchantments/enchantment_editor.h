#pragma once
// The enchantment editor: one slot of an item set from the enchantment
// groups, and the slot encoding it writes.
#include <cstdint>

#include "console/console.h"

namespace brimlo {

/// The parameter half of a slot whose type takes no parameter.
inline constexpr std::uint16_t kNoEnchantmentParameter = 0xFFFF;

/// The value of a slot: the parameter in the high 16 bits and the type code
/// in the low 16 bits (parameter x 65536 + type code), read as a signed
/// 32-bit number, so a type without a parameter is its type code - 65536.
constexpr std::int32_t EnchantmentSlotValue(std::uint16_t typeCode, std::uint16_t parameter) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(parameter) << 16) | typeCode);
}

/// Edits one enchantment slot. Clears the screen, shows the 27 groups and
/// asks for a group number until one from 0 to 27 is typed. Then: 0 returns
/// with the slot unchanged; 1 to 3 take a spell number from the spell list;
/// a group with a list shows it and asks for a line number until one of its
/// lines is typed; a group without a parameter needs nothing more; 26 edits
/// the slot's value in place, as a signed number; 27 empties the slot (-1).
/// The slot is written once, at the end. The caller redraws its own screen.
void EditEnchantment(Console& console, std::int32_t& slot);

}  // namespace brimlo
