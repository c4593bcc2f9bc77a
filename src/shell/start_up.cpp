#include "shell/start_up.h"

#include <string>

#include "console/field_editors.h"
#include "savefile/character_record.h"
#include "savefile/host_paths.h"
#include "savefile/player_search.h"
#include "savefile/save_file.h"
#include "shell/main_menu.h"

namespace brimlo {
namespace {

constexpr int kSlotCount = 6;

// Writes the save's display name: the name file's bytes up to the first zero
// byte or the end of the file, each shown as its glyph.
void WriteSlotName(Console& console, const std::string& nameFile) {
  SaveFile file;
  file.Open(nameFile);
  while (!file.AtEnd()) {
    const std::uint8_t byte = file.ReadByte();
    if (byte == 0) break;
    Write(console, static_cast<char>(byte));
  }
  file.Close();
}

void WriteSlotList(Console& console, const std::string& gameDirectory) {
  WriteLine(console, " ");
  WriteLine(console, "Which Save do you want to Change");
  WriteLine(console, " ");
  for (int slot = 0; slot < kSlotCount; ++slot) {
    Write(console, "  " + std::to_string(slot + 1) + ". ");
    const std::string nameFile = SlotFilePath(gameDirectory, slot, "savename.txt");
    if (FileExists(nameFile)) WriteSlotName(console, nameFile);
    WriteLine(console, " ");
  }
}

// The slot key's save file; any key but "1" to "6" leaves the game directory
// itself, which the save-file test then refuses.
std::string SavePathForKey(const std::string& gameDirectory, char key) {
  if (key < '1' || key > '6') return gameDirectory;
  return SlotFilePath(gameDirectory, key - '1', "savetree.dat");
}

}  // namespace

int RunStartUp(Console& console) {
  ClearScreen(console);
  WriteLine(console, "Brimlo v2.0f by Quenwick");
  const std::string gameDirectory = CurrentGameDirectory();
  WriteSlotList(console, gameDirectory);

  const std::string line = ReadLine(console);
  const char key = line.empty() ? static_cast<char>(kKeyEnter) : line.front();
  const std::string savePath = SavePathForKey(gameDirectory, key);

  ClearScreen(console);
  switch (CheckSaveFile(savePath)) {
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

  const std::optional<RecordOffset> anchor = SearchPlayerRecord(console, savePath);
  if (!anchor) {
    WriteLine(console, " The Specified Name was not found in the file");
    return 0;
  }
  ClearScreen(console);
  const CharacterRecord loaded = LoadCharacterRecord(savePath, *anchor);
  CharacterRecord player = loaded;
  RunMainMenu(console, savePath, player);
  // A record the user did not change is not written: the store would zero
  // the bytes after the name's and the class's terminators for nothing.
  if (player != loaded) StoreCharacterRecord(savePath, *anchor, player);
  return 0;
}

}  // namespace brimlo
