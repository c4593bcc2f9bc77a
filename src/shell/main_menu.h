#pragma once
#include "console/console.h"
#include "savefile/character_record.h"
#include "savefile/save.h"

namespace brimlo {

/// The hub: the character header and the nine menu lines, until "0". Keys 1
/// to 7 open the character screens on the player's record in memory; keys 8
/// and 9 run the monster and item editors on the save, which write
/// back the monsters and items changed in them (the first write of the run
/// backs the save up first, see Save). The menu itself writes nothing to the save.
void RunMainMenu(Console& console, Save& save, CharacterRecord& player);

}  // namespace brimlo
