#include "shell/main_menu.h"

#include <array>
#include <string>
#include <string_view>

#include "character/character_header.h"
#include "character/character_screens.h"
#include "console/field_editors.h"
#include "console/screen_kit.h"

namespace brimlo {
namespace {

// The menu's own lines below the character screens'. The monster and item
// editors come later; their keys only draw the menu again.
constexpr std::array<std::string_view, 2> kEditorLines = {
    "8. Monster Editor",
    "9. Item Editor",
};
static_assert(LabelsShowKeys(kEditorLines, kMenuRows, kCharacterScreenCount));

}  // namespace

void RunMainMenu(Console& console, const std::string& savePath, CharacterRecord& player) {
  (void)savePath;  // the item and monster editors will scan the save at this path
  const std::string allowed = MenuChoices(kCharacterScreenCount + kEditorLines.size());
  for (;;) {
    ClearScreen(console);
    ShowCharacterHeader(console, player);
    WriteLine(console, " ");
    WriteLine(console, "Which do you wish to edit (0 to exit)");
    WriteCharacterScreenLines(console);
    for (const std::string_view line : kEditorLines) WriteLine(console, line);
    const char choice = ReadMenuChoice(console, allowed);
    if (choice == '0') return;
    RunCharacterScreen(console, choice, player);
  }
}

}  // namespace brimlo
