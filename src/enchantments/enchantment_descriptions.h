#pragma once
// The one-line text of an enchantment slot, as the item screen shows it.
#include <cstdint>
#include <string>

namespace brimlo {

/// The text of one enchantment slot (type code in the low 16 bits,
/// parameter in the high 16 bits). A type with a fixed text shows it
/// whatever the parameter; a type with a word list or a spell shows its
/// prefix and the parameter's word or spell name. A value the tables do not
/// describe shows as its signed decimal number, after the type's prefix where
/// the type has one. An empty slot (-1) shows as a single space.
std::string EnchantmentText(std::int32_t slot);

}  // namespace brimlo
