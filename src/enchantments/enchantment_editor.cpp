#include "enchantments/enchantment_editor.h"

#include <string>

namespace brimlo {

void WriteEnchantmentDescription(Console& console, std::int32_t slot) {
  WriteLine(console, slot == -1 ? std::string(" ") : std::to_string(slot));
}

void EditEnchantment(Console&, std::int32_t&) {}

}  // namespace brimlo
