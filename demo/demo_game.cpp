/*
 * Builds the demo game's slots in memory from a fixed table. Each row of kDemoSlots fills a
 * test::SaveRecipe, test::GenerateSave turns that into the save's bytes, and these go into a
 * DemoGameSlot beside the file names and the player's name and class. The slots come back in table
 * order.
 */
#include "demo_game.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "generated_save.h"

namespace brimlo::demo {
namespace {

// What each slot holds. The seeds and sizes fix the bytes of the demo game:
// changing one changes the saves every copy of the demo starts from.
struct DemoSlotRecipe {
  const char* directory;
  const char* saveName;  // nullptr: no SAVENAME.TXT
  const char* player;
  const char* className;
  std::uint32_t seed;
  std::size_t size;
  int ownedItems;
  int shelfItems;
  int monsters;
  // Changes the two file names only; the directory keeps the case its row spells, hence "save3"
  // there.
  bool lowerCase;
};

constexpr DemoSlotRecipe kDemoSlots[] = {
    {"SAVE0", "Before the Mages Guild", "Lyra Venn", "Spellsword", 11, 260 * 1024, 34, 12, 5, false},
    {"SAVE1", "Wayrest docks", "Tarn Holloway", "Warrior", 23, 340 * 1024, 28, 20, 7, false},
    {"SAVE2", "Privateer's Hold", "Corvin Ashe", "Nightblade", 37, 220 * 1024, 25, 9, 4, false},
    {"save3", "Daggerfall at dusk", "Mira Thessaly", "Bard", 41, 300 * 1024, 40, 15, 6, true},
    {"SAVE4", nullptr, "Oren Quill", "Battlemage", 53, 280 * 1024, 31, 10, 3, false},
};

}  // namespace

std::vector<DemoGameSlot> MakeDemoGameSlots() {
  std::vector<DemoGameSlot> slots;
  for (const DemoSlotRecipe& slot : kDemoSlots) {
    test::SaveRecipe recipe;
    recipe.seed = slot.seed;
    recipe.targetSize = slot.size;
    // Has to come before the name and class are set, since it replaces the whole character.
    recipe.player = test::MakeSampleCharacter(slot.seed);
    recipe.player.name = slot.player;
    recipe.player.className = slot.className;
    recipe.ownedItems = slot.ownedItems;
    recipe.shelfItems = slot.shelfItems;
    recipe.monsters = slot.monsters;
    recipe.verify = true;

    DemoGameSlot demo;
    demo.files.directory = slot.directory;
    // For SAVE4 this leaves saveName as SlotFiles starts it.
    if (slot.saveName != nullptr) demo.files.saveName = slot.saveName;
    demo.files.saveTree = test::GenerateSave(recipe).bytes;
    if (slot.lowerCase) {
      demo.files.saveNameFile = "savename.txt";
      demo.files.saveTreeFile = "savetree.dat";
    }
    // The same strings went into the recipe, so these agree with the character the save was
    // generated from.
    demo.playerName = slot.player;
    demo.className = slot.className;
    slots.push_back(std::move(demo));
  }
  return slots;
}

}  // namespace brimlo::demo
