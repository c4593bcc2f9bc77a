// make_demo_game DIR: writes a demo game directory to try the editor on.
//
// Six slots: save0 to save3 each hold a named save of a few hundred KiB with
// its own player, items and monsters (save3 with lower-case names, as a game
// installed on a case-sensitive disk may have them); save4 holds a save but no
// SAVENAME.TXT; save5 is missing. The output is the same, byte for byte, on
// every run.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "save_builder.h"

namespace {

namespace fs = std::filesystem;
using brimlo::test::GenerateSave;
using brimlo::test::MakeSampleCharacter;
using brimlo::test::SaveRecipe;
using brimlo::test::SlotFiles;

struct DemoSlot {
  const char* directory;
  const char* saveName;  // nullptr: no SAVENAME.TXT
  const char* player;
  const char* className;
  std::uint32_t seed;
  std::size_t size;
  int ownedItems;
  int shelfItems;
  int monsters;
  bool lowerCase;
};

constexpr DemoSlot kSlots[] = {
    {"SAVE0", "Before the Mages Guild", "Lyra Venn", "Spellsword", 11, 260 * 1024, 34, 12, 5, false},
    {"SAVE1", "Wayrest docks", "Tarn Holloway", "Warrior", 23, 340 * 1024, 28, 20, 7, false},
    {"SAVE2", "Privateer's Hold", "Corvin Ashe", "Nightblade", 37, 220 * 1024, 25, 9, 4, false},
    {"save3", "Daggerfall at dusk", "Mira Thessaly", "Bard", 41, 300 * 1024, 40, 15, 6, true},
    {"SAVE4", nullptr, "Oren Quill", "Battlemage", 53, 280 * 1024, 31, 10, 3, false},
};

SlotFiles MakeSlot(const DemoSlot& slot) {
  SaveRecipe recipe;
  recipe.seed = slot.seed;
  recipe.targetSize = slot.size;
  recipe.player = MakeSampleCharacter(slot.seed);
  recipe.player.name = slot.player;
  recipe.player.className = slot.className;
  recipe.ownedItems = slot.ownedItems;
  recipe.shelfItems = slot.shelfItems;
  recipe.monsters = slot.monsters;
  recipe.verify = true;

  SlotFiles files;
  files.directory = slot.directory;
  if (slot.saveName != nullptr) files.saveName = slot.saveName;
  files.saveTree = GenerateSave(recipe).bytes;
  if (slot.lowerCase) {
    files.saveNameFile = "savename.txt";
    files.saveTreeFile = "savetree.dat";
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_game DIR\n  writes a demo game directory (save0 to save4) into DIR,\n"
                         "  which must be missing or empty\n");
    return 2;
  }
  const std::string directory = argv[1];
  try {
    std::error_code error;
    const fs::file_status status = fs::status(directory, error);
    if (fs::exists(status)) {
      if (!fs::is_directory(status)) {
        std::fprintf(stderr, "make_demo_game: %s exists and is not a directory\n", directory.c_str());
        return 1;
      }
      if (!fs::is_empty(directory)) {
        std::fprintf(stderr, "make_demo_game: %s exists and is not empty; refusing to write into it\n",
                     directory.c_str());
        return 1;
      }
    }
    std::vector<SlotFiles> slots;
    for (const DemoSlot& slot : kSlots) slots.push_back(MakeSlot(slot));
    brimlo::test::WriteGameDirectory(directory, slots);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_demo_game: %s\n", failure.what());
    return 1;
  }
  std::printf("make_demo_game: wrote a demo game in %s (slots save0 to save4; save5 is missing)\n", directory.c_str());
  return 0;
}
