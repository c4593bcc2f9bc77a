#include "enchantments/enchantment_editor.h"

namespace brimlo {

void EditEnchantment(Console&, std::int32_t&) {}

}  // namespace brimlo
