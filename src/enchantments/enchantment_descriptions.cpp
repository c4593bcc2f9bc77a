#include "enchantments/enchantment_descriptions.h"

#include <string>

namespace brimlo {

void WriteEnchantmentDescription(Console& console, std::int32_t slot) {
  WriteLine(console, slot == -1 ? std::string(" ") : std::to_string(slot));
}

}  // namespace brimlo
