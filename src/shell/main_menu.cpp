#include "shell/main_menu.h"

#include "character/advantages.h"
#include "character/attributes.h"
#include "character/important_skills.h"
#include "character/player_info.h"
#include "character/save_game_variables.h"
#include "character/skill_screens.h"
#include "console/field_editors.h"
#include "character/character_header.h"

namespace brimlo {

void RunMainMenu(Console& console, const std::string& savePath, CharacterRecord& player) {
  (void)savePath;  // the item and monster editors will scan the save at this path
  for (;;) {
    ClearScreen(console);
    ShowCharacterHeader(console, player);
    WriteLine(console, " ");
    WriteLine(console, "Which do you wish to edit (0 to exit)");
    WriteLine(console, "1. Player info");
    WriteLine(console, "2. Player Attributes");
    WriteLine(console, "3. Important skills");
    WriteLine(console, "4. Skill info");
    WriteLine(console, "5. Skill use Counters");
    WriteLine(console, "6. Advantages and Disadvantages");
    WriteLine(console, "7. Save Game Variables");
    WriteLine(console, "8. Monster Editor");
    WriteLine(console, "9. Item Editor");
    switch (ReadMenuChoice(console, "0123456789")) {
      case '0':
        return;
      case '1':
        EditPlayerInfo(console, player);
        break;
      case '2':
        EditAttributes(console, player);
        break;
      case '3':
        EditImportantSkills(console, player);
        break;
      case '4':
        EditSkillValues(console, player);
        break;
      case '5':
        EditSkillUseCounters(console, player);
        break;
      case '6':
        EditAdvantageSets(console, player);
        break;
      case '7':
        EditSaveGameVariables(console, player);
        break;
      default:
        // The monster and item editors come later; the menu is drawn again.
        break;
    }
  }
}

}  // namespace brimlo
