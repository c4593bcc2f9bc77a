#pragma once
#include "console/console.h"
#include "savefile/character_record.h"

namespace brimlo {

/// The skill values screen: shows the values of all 35 skills of `record`
/// in two columns and edits one (keys 1 to 9, A to Z: skill numbers 0 to
/// 34) or all of them at once ("~" or "`"), until "0". Use counters are
/// never touched. The change-all value starts at 0 on entry and keeps the
/// last number entered until the screen is left.
void EditSkillValues(Console& console, CharacterRecord& record);

/// The skill use counters screen: the same screen as EditSkillValues on the
/// use counters; skill values are never touched.
void EditSkillUseCounters(Console& console, CharacterRecord& record);

}  // namespace brimlo
