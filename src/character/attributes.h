#pragma once
#include "console/console.h"
#include "savefile/character_record.h"

namespace brimlo {

/// The attributes screen: shows the eight current and eight base attributes
/// of `record` and edits one of them (keys 1 to 8, A to H) or all sixteen at
/// once (key I), until "0". Changes go straight into `record`; nothing else
/// of it is touched.
void EditAttributes(Console& console, CharacterRecord& record);

}  // namespace brimlo
