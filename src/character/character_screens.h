#pragma once
// The seven character screens as the menus that open them list them: the
// main menu on the player, the monster browser on the monster it shows.
#include <array>
#include <cstddef>
#include <string_view>

#include "console/console.h"
#include "savefile/character_record.h"

namespace brimlo {

/// A screen that edits one character record in memory until "0".
using CharacterScreen = void (*)(Console&, CharacterRecord&);

/// One menu line and the screen its key opens.
struct CharacterScreenEntry {
  std::string_view menuLine;
  CharacterScreen edit;
};

inline constexpr std::size_t kCharacterScreenCount = 7;

/// The seven lines "1. Player info" to "7. Save Game Variables", each keyed
/// by MenuKey of its index (1 to 7), so a menu's own lines follow from key
/// MenuKey(kCharacterScreenCount) on.
extern const std::array<CharacterScreenEntry, kCharacterScreenCount> kCharacterScreens;

/// Writes the seven menu lines at the cursor, one a line.
void WriteCharacterScreenLines(Console& console);

/// Opens the screen keyed by `choice` ("1" to "7") on `record` and returns
/// true once it is left; returns false, doing nothing, for any other key.
bool RunCharacterScreen(Console& console, char choice, CharacterRecord& record);

}  // namespace brimlo
