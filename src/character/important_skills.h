#pragma once
#include <cstdint>

#include "console/console.h"
#include "savefile/character_record.h"

namespace brimlo {

/// The important skills screen: shows the three primary, three major and six
/// minor skills of `record` by name and replaces one (keys 1 to 9, A to C)
/// through PickSkill, until "0". Only `record.importantSkills` changes; the
/// same skill may stand in several entries.
void EditImportantSkills(Console& console, CharacterRecord& record);

/// The skill chooser: clears the screen, lists the 35 skills on keys 0 to 9
/// and A to Y (lower case alike), reads one choice and stores its skill
/// number 0 to 34 in `skill`. There is no way out without a choice.
void PickSkill(Console& console, std::uint8_t& skill);

}  // namespace brimlo
