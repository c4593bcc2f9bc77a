#pragma once
#include "console/console.h"

namespace brimlo {

/// The whole run: the slot list of the current directory, the slot key, the
/// save-file test, the player search and load, the main menu, and the store
/// of the player's record when it changed. Returns the exit code (0); an I/O
/// failure throws RuntimeError.
int RunStartUp(Console& console);

}  // namespace brimlo
