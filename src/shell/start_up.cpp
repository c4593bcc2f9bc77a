#include "shell/start_up.h"

#include <optional>
#include <string>

#include "console/screen_kit.h"
#include "console/search_screen.h"
#include "savefile/host_paths.h"
#include "savefile/save.h"
#include "shell/main_menu.h"

namespace brimlo {
namespace {

constexpr std::size_t kSlotCount = 6;

// Writes the save's display name: the name file's bytes up to the first zero
// byte or the end of the file, each shown as its glyph. The name file is
// only read, so one the user may not write is shown too.
void WriteSlotName(Console& console, const Host& host, const std::string& nameFile) {
  Write(console, ReadSaveName(host, nameFile));
}

void WriteSlotList(Console& console, const Host& host, const std::string& gameDirectory) {
  WriteLine(console, " ");
  WriteLine(console, "Which Save do you want to Change");
  WriteLine(console, " ");
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    Write(console, "  ");
    Write(console, MenuKey(slot));
    Write(console, ". ");
    const std::string nameFile = SlotFilePath(host, gameDirectory, static_cast<int>(slot), "savename.txt");
    if (FileExists(host, nameFile)) WriteSlotName(console, host, nameFile);
    WriteLine(console, " ");
  }
}

// The slot key's save file; any key but "1" to "6" leaves the game directory
// itself, which the save-file test then refuses.
std::string SavePathForKey(const Host& host, const std::string& gameDirectory, char key) {
  const int slot = MenuIndex(key);
  if (slot < 0 || slot >= static_cast<int>(kSlotCount)) return gameDirectory;
  return SlotFilePath(host, gameDirectory, slot, "savetree.dat");
}

}  // namespace

int RunStartUp(Console& console, const Host& host, const StartUpOptions& options) {
  ClearScreen(console);
  WriteTitleLine(console);
  // Empty for the current directory: the slot paths are then relative to it,
  // which works however long its own path is.
  const std::string& gameDirectory = options.gameDirectory;
  WriteSlotList(console, host, gameDirectory);

  const std::string line = ReadLine(console);
  const char key = line.empty() ? static_cast<char>(kKeyEnter) : line.front();
  const std::string savePath = SavePathForKey(host, gameDirectory, key);

  ClearScreen(console);
  switch (CheckSaveFile(host, savePath)) {
    case SaveFileCheck::kUsable:
      break;
    case SaveFileCheck::kMissing:
      WriteLine(console, "ERROR:");
      WriteLine(console, "The savegame is either empty or you are not running");
      WriteLine(console, "the program from the Daggerfall directory");
      return 0;
    case SaveFileCheck::kTooLarge:
      WriteLine(console, "ERROR:");
      WriteLine(console, "The savegame is 2 GiB or larger, too large to be a save");
      WriteLine(console, "that this program can edit; nothing was changed");
      return 0;
  }

  // The save is opened under the search's heading, so a save that cannot be
  // opened fails there; the run's save keeps the file's identity from this
  // first opening on.
  Save save(savePath, host, options.backUp);
  std::optional<FoundPlayer> player;
  RunSearchScreen(console, "Searching for Player Data (this might take a while)",
                  [&](const ScanProgress& progress) { player = save.FindPlayer(progress); });
  if (!player) {
    WriteLine(console, " The Specified Name was not found in the file");
    return 0;
  }
  ClearScreen(console);
  RunMainMenu(console, save, player->record.Edited());
  save.StoreChanged(*player);
  return 0;
}

}  // namespace brimlo
