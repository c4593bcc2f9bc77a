#pragma once
// The monster editor: every monster of the save found, shown one screen a
// monster, edited with the character screens and written back when the user
// leaves with "0".
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "savefile/character_record.h"
#include "savefile/found_record_list.h"
#include "savefile/save.h"

namespace brimlo {

/// Searches the save for every monster under the search screen;
/// with monsters found, browses them and then writes back each monster the
/// user changed, at its own anchor; with none, writes "No Monsters Found"
/// below the search and waits for one key. The file is open only during the
/// search and the write-back. The player's record is never touched.
/// `lastFind` is the last text "/" searched for among the monsters in this
/// run, kept by the caller from one visit to the next.
void RunMonsterEditor(Console& console, Save& save, std::string& lastFind);

/// The monster screen on the list's first monster, until "0": keys 1 to 7
/// open the character screens on the current monster's record, N and P move
/// to the next or previous monster (no wrap-around), 8 and 9 are accepted and
/// only redraw; "/" finds the next monster whose name or class holds a text
/// and "#" goes to a monster by its number (see console/record_jump.h).
/// Changes stay in memory. `count` is the total shown; `lastFind` is the
/// text "/" offers first, and keeps the last one searched for.
void BrowseMonsters(Console& console, MonsterList& list, std::int32_t count, std::string& lastFind);

/// Whether "/" finds `text` in the monster: in its name or its class,
/// letters compared without regard to case.
bool MonsterMatchesFind(const CharacterRecord& monster, std::string_view text);

}  // namespace brimlo
