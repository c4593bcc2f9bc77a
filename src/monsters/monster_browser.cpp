/*
 * Runs the monster editor from search to write-back. RunMonsterEditor fills a list from the save
 * and, when it holds at least one monster, hands it to BrowseMonsters. That loop redraws the
 * screen for the cursor's monster, reads one key and then moves the cursor, opens a character
 * screen or returns on "0". Only after that return does the changed list go back to the save.
 */
#include "monsters/monster_browser.h"

#include <string>

#include "character/character_screens.h"
#include "console/field_editors.h"
#include "console/record_jump.h"
#include "console/screen_kit.h"
#include "console/search_screen.h"
#include "savefile/save.h"

namespace brimlo {
namespace {

// The keys 8 and 9 follow the seven character screens' and only redraw.
constexpr std::size_t kIdleKeys = 2;

// Needs a cursor on a real node, since the node is read with no null test.
void DrawMonsterScreen(Console& console, const FoundRecordCursor<CharacterRecord>& shown,
                       std::int32_t count) {
  const CharacterRecord& monster = shown.node->record.Shown();
  ClearScreen(console);
  WriteTitleLine(console);
  WriteLine(console, " ");
  WriteLine(console, "Monster number " + RightAligned(shown.number, 3) + " out of " + RightAligned(count, 3));
  // A name or class read from the save is cut at column 80, so the rows
  // below stay in their places.
  WriteLabeledRow(console, "Name:      ", monster.name + " ");
  WriteLabeledRow(console, "Class:     ", monster.className + " ");
  WriteLine(console, " ");
  WriteLabeledNumber(console, "File location: ", shown.node->key);
  WriteLine(console, " ");
  WriteLine(console, "Which do you wish to edit (0 to exit)");
  WriteCharacterScreenLines(console);
  WriteLine(console, " ");
  // A line left out leaves no gap: the choice is read right below the last one.
  if (HasNextFoundRecord(shown.node)) WriteLine(console, "N. Next Monster ");
  if (HasPreviousFoundRecord(shown.node)) WriteLine(console, "P. Previous Monster ");
}

}  // namespace

bool MonsterMatchesFind(const CharacterRecord& monster, std::string_view text) {
  return ContainsIgnoringCase(monster.name, text) || ContainsIgnoringCase(monster.className, text);
}

void BrowseMonsters(Console& console, MonsterList& list, std::int32_t count, std::string& lastFind) {
  // The list must hold at least one monster here, because the first pass draws the cursor's node
  // at once.
  FoundRecordCursor<CharacterRecord> shown = FirstFoundRecordCursor(list);
  const std::string allowed = MenuChoices(kCharacterScreenCount + kIdleKeys, kMenuRows, "0NPnp/#");
  RecordJumps jumps{lastFind, {}};
  for (;;) {
    DrawMonsterScreen(console, shown, count);
    WriteRecordJumpLines(console, jumps);
    // Folding the key to upper case lets one case serve both letters, so "n" and "N" take the same
    // step.
    const char choice = ToUpperChoice(ReadMenuChoice(console, allowed));
    switch (choice) {
      case '0':
        return;
      case 'N':
        StepToNextFoundRecord(shown);
        break;
      case 'P':
        StepToPreviousFoundRecord(shown);
        break;
      case '/': {
        const std::string& text = AskFindText(console, jumps);
        const auto matches = [&](const MonsterList::Node& node) {
          return MonsterMatchesFind(node.record.Shown(), text);
        };
        // An empty text counts as not found without a search, and the cursor stays where it was.
        if (text.empty() || !FindFoundRecord(list, shown, matches)) jumps.message = "Not found: " + text;
        break;
      }
      case '#': {
        std::string typed;
        const std::optional<std::int64_t> number = AskRecordNumber(console, count, typed);
        // The typed text goes into the message as it was entered, so input that gave no number can
        // still be shown.
        if (!number || !MoveToFoundRecord(list, shown, *number)) jumps.message = "No monster " + typed;
        break;
      }
      default:  // 1 to 7 open a character screen on the monster; 8 and 9 only redraw
        // The record is settled only after the screen returns, when the user's edits are already
        // in it.
        RunCharacterScreen(console, choice, shown.node->record.Edited());
        shown.node->record.Settle();
        break;
    }
  }
}

void RunMonsterEditor(Console& console, Save& save, std::string& lastFind) {
  MonsterList list;
  RunSearchScreen(console, "Searching for Monster Data (this will take a while)",
                  [&](const ScanProgress& progress) { list = save.FindMonsters(progress); });
  // The count is taken once, as browsing edits records but adds or removes none.
  if (const std::int32_t count = FoundRecordCount(list); count > 0) {
    BrowseMonsters(console, list, count, lastFind);
    save.StoreChanged(list);
    return;
  }
  ShowNothingFound(console, "No Monsters Found");
}

}  // namespace brimlo
