#include "shell/main_menu.h"

#include <array>
#include <string>
#include <string_view>

#include "character/character_header.h"
#include "character/character_screens.h"
#include "console/field_editors.h"
#include "console/screen_kit.h"
#include "items/item_browser.h"
#include "monsters/monster_browser.h"

namespace brimlo {
namespace {

// The menu's own lines below the character screens': the monster and item editors.
constexpr std::array<std::string_view, 2> kEditorLines = {
    "8. Monster Editor",
    "9. Item Editor",
};
// With seven character screens first, these labels must show 8 and 9. RunMainMenu compares against
// those digits literally, so a new character screen means changing both.
static_assert(LabelsShowKeys(kEditorLines, kMenuRows, kCharacterScreenCount));

}  // namespace

void RunMainMenu(Console& console, Save& save, CharacterRecord& player) {
  const std::string allowed = MenuChoices(kCharacterScreenCount + kEditorLines.size());
  // The last text each editor's "/" searched for, offered again on every visit.
  std::string monsterFind;
  std::string itemFind;
  for (;;) {
    ClearScreen(console);
    ShowCharacterHeader(console, player);
    WriteLine(console, " ");
    WriteLine(console, "Which do you wish to edit (0 to exit)");
    WriteCharacterScreenLines(console);
    for (const std::string_view line : kEditorLines) WriteLine(console, line);
    const char choice = ReadMenuChoice(console, allowed);
    if (choice == '0') return;
    if (choice == '8') {
      RunMonsterEditor(console, save, monsterFind);
      continue;
    }
    if (choice == '9') {
      RunItemEditor(console, save, itemFind);
      continue;
    }
    RunCharacterScreen(console, choice, player);
  }
}

}  // namespace brimlo
