/*
 * Prints skill names from the shared table, leaving unnamed numbers to NameOrUnknown.
 */
#include "character/skill_names.h"

#include "console/screen_kit.h"

namespace brimlo {

void WriteSkillName(Console& console, std::uint8_t number) {
  WriteLine(console, NameOrUnknown(SkillNames, number));
}

}  // namespace brimlo
