#pragma once
#include <string>

#include "console/console.h"
#include "savefile/host.h"

namespace brimlo {

/// What the command line chose for a run.
struct StartUpOptions {
  /// The game directory as a host path ending in '/' (see
  /// GivenGameDirectory); empty for the current directory.
  std::string gameDirectory;
  /// Copy the save to SAVETREE.BAK before the run's first write to it.
  bool backUp = true;
};

/// The whole run: the slot list of the game directory, the slot key, the
/// save-file test, the player search and load, the main menu, and the store
/// of the player's record when it changed. Every read and write of the save
/// goes through one Save over host, so the first write backs the save up
/// (unless options.backUp is false). Returns the exit code (0); an I/O
/// failure throws RuntimeError.
int RunStartUp(Console& console, const Host& host, const StartUpOptions& options = {});

}  // namespace brimlo
