/*
 * Connects menu keys to the character editors through one table that pairs each menu line with the
 * function it opens. Both the printed menu and the key lookup follow the table's order, so moving
 * an entry changes its key as well as its place.
 */
#include "character/character_screens.h"

#include "character/advantages.h"
#include "character/attributes.h"
#include "character/important_skills.h"
#include "character/player_info.h"
#include "character/save_game_variables.h"
#include "character/skill_screens.h"
#include "console/screen_kit.h"

namespace brimlo {

constexpr std::array<CharacterScreenEntry, kCharacterScreenCount> kCharacterScreens = {{
    {"1. Player info", EditPlayerInfo},
    {"2. Player Attributes", EditAttributes},
    {"3. Important skills", EditImportantSkills},
    {"4. Skill info", EditSkillValues},
    {"5. Skill use Counters", EditSkillUseCounters},
    {"6. Advantages and Disadvantages", EditAdvantageSets},
    {"7. Save Game Variables", EditSaveGameVariables},
}};
static_assert(LabelsShowKeys(kCharacterScreens, &CharacterScreenEntry::menuLine));

void WriteCharacterScreenLines(Console& console) {
  for (const CharacterScreenEntry& entry : kCharacterScreens) WriteLine(console, entry.menuLine);
}

bool RunCharacterScreen(Console& console, char choice, CharacterRecord& record) {
  const int row = MenuIndex(choice);
  // Key '7' gives row 6 and opens the last screen; '8' gives row 7, equal to the table size, and
  // is left to the calling menu.
  if (row < 0 || static_cast<std::size_t>(row) >= kCharacterScreens.size()) return false;
  kCharacterScreens[static_cast<std::size_t>(row)].edit(console, record);
  return true;
}

}  // namespace brimlo
