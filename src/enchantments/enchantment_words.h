#pragma once
// The two long word lists of the enchantment texts: the skills an item
// improves and the creatures bound in it.
#include <array>
#include <string_view>

namespace brimlo {

/// Skill number 0 to 34 to its word after "Enhance skill ". These are the
/// enchantment text's own spellings, not those of SkillNames.
extern const std::array<std::string_view, 35> EnchantmentSkillWords;

/// Bound creature 0 to 39 to its word after "Soul Bound ".
extern const std::array<std::string_view, 40> SoulBoundCreatureWords;

}  // namespace brimlo
