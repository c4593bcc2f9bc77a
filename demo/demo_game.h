#pragma once
// The bundled demo game: the game directory tools/make_demo_game writes for
// trying the editor, which the end-to-end tests also run the program on.
#include <string>
#include <vector>

#include "temp_game_directory.h"

namespace brimlo::demo {

/// One slot of the demo game, and who plays in it.
struct DemoGameSlot {
  test::SlotFiles files;
  std::string playerName;
  std::string className;
};

/// The demo game's slots, the same bytes on every call: save0 to save3 named
/// saves of a few hundred KiB with a player, owned and shelf items and
/// monsters (save3 with lower-case names, as a game on a case-sensitive disk
/// may have them), save4 a save without SAVENAME.TXT. There is no save5.
std::vector<DemoGameSlot> MakeDemoGameSlots();

}  // namespace brimlo::demo
