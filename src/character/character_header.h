#pragma once
#include "console/console.h"
#include "savefile/character_record.h"

namespace brimlo {

/// Writes three lines at the cursor: the title, "Name:      " + name + " ",
/// "Class:     " + class + " ".
void ShowCharacterHeader(Console& console, const CharacterRecord& record);

}  // namespace brimlo
