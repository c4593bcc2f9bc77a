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
#include <utility>
#include <vector>

#include "demo_game.h"
#include "temp_game_directory.h"

namespace fs = std::filesystem;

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
    std::vector<brimlo::test::SlotFiles> slots;
    for (brimlo::demo::DemoGameSlot& slot : brimlo::demo::MakeDemoGameSlots()) slots.push_back(std::move(slot.files));
    brimlo::test::WriteGameDirectory(directory, slots);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_demo_game: %s\n", failure.what());
    return 1;
  }
  std::printf("make_demo_game: wrote a demo game in %s (slots save0 to save4; save5 is missing)\n", directory.c_str());
  return 0;
}
