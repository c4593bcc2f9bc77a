/*
 * Shows a character's general data on one screen and edits the field whose key is pressed, drawing
 * everything again after each change. The row number made from the key selects the switch case
 * and, for fields typed in place, the screen line where the cursor goes. The enum, the labels and
 * the order in which DrawPlayerInfo writes must therefore agree. Most fields are handed to their
 * editor or picker by reference, so a change is in the record at once, with no step to cancel it.
 */
#include "character/player_info.h"

#include <array>
#include <cstddef>
#include <tuple>
#include <string>
#include <string_view>

#include "console/screen_kit.h"
#include "console/field_editors.h"

namespace brimlo {
namespace {

// The screen's rows in key order, 1 to 9 then A to E, from row 3 down.
enum PlayerInfoRow : int {
  kName,
  kClass,
  kRace,
  kSecondRace,
  kSex,
  kFace,
  kSpeed,
  kLevelUpModifier,
  kHitPointsAtLevelUp,
  // The reputations must stay the last rows: the switch leaves them to its default case, and the
  // row count is this value plus their number, 9 + 5 = 14.
  kFirstReputation,  // one row per reputation, in the record's order:
                     // Underworld, Nobility, Scholars, Merchants, Commoners
  kPlayerInfoRowCount =
      kFirstReputation + static_cast<int>(std::tuple_size_v<decltype(CharacterRecord::reputation)>),
};

// Every label is 31 wide, so every value starts at column 32.
constexpr std::array<std::string_view, kPlayerInfoRowCount> kPlayerInfoLabels = {
    "1. Name                        ",
    "2. Class                       ",
    "3. Race                        ",
    "4. 2nd Race (for vamps/lycan)  ",
    "5. Sex                         ",
    "6. Face number:                ",
    "7. Speed Setting:              ",
    "8. Levup Modifier              ",
    "9. Hit points at level up      ",
    "A. Rep with Underworld         ",
    "B. Rep with Nobility           ",
    "C. Rep with Scholars           ",
    "D. Rep with Merchants          ",
    "E. Rep with Commoners          ",
};
static_assert(LabelsShowKeys(kPlayerInfoLabels));

constexpr int kValueColumn = 32;
// The prompt and a blank line take rows 1 and 2. Key D is row 12, so its value stands on screen
// row 3 + 12 = 15.
constexpr int kFirstRow = 3;

constexpr int kNameWidth = 20;
constexpr int kClassWidth = 14;
constexpr int kFaceWidth = 2;
// Shared by the level-up modifier and the hit points; three digits are enough for a byte's highest
// value, 255.
constexpr int kLevelUpWidth = 3;
constexpr int kReputationWidth = 7;

// The picker's own lines; its spelling of two races differs from RaceNames.
constexpr std::array<std::string_view, 11> kRacePickerLines = {
    "0. Breton",  "1. Redguard", "2. Nord",    "3. Dark Elf", "4. High Elf", "5. Wood Elf",
    "6. Khajitt", "7. Argonian", "8. Vampire", "9. Werewolf", "A. Wereboar",
};
// Picker keys start at 0 and the key's index is stored as the race code, so a line's position here
// is its code: A, the eleventh line, stores 10.
static_assert(LabelsShowKeys(kRacePickerLines, kPickerRows));

constexpr std::array<std::string_view, 5> kSpeedPickerLines = {
    "0. Fastest", "1. Faster", "2. Average", "3. Slower", "4. Slowest",
};
static_assert(LabelsShowKeys(kSpeedPickerLines, kPickerRows));

// Moves the cursor to where the value of `row` is drawn.
void GotoValue(Console& console, int row) { GotoXY(console, kValueColumn, kFirstRow + row); }

// Each field must take exactly one screen line, in the order of PlayerInfoRow, because GotoValue
// works out the line from the row number alone.
void DrawPlayerInfo(Console& console, const CharacterRecord& record) {
  ClearScreen(console);
  WriteLine(console, " Which do you want to change (0 to exit)");
  WriteLine(console, " ");
  // The name and class as read from the save are cut at column 80, so every
  // row below stays where the editors put the cursor.
  WriteLabeledRow(console, kPlayerInfoLabels[kName], record.name);
  WriteLabeledRow(console, kPlayerInfoLabels[kClass], record.className);
  // Write leaves the cursor behind the label; WriteRaceName then adds the name and ends the line.
  // The speed row works the same way.
  Write(console, kPlayerInfoLabels[kRace]);
  WriteRaceName(console, record.race);
  Write(console, kPlayerInfoLabels[kSecondRace]);
  WriteRaceName(console, record.secondRace);
  // The remainder keeps the index at 0 or 1 whatever byte the save holds: a 3 is shown as entry 1.
  WriteLabeledText(console, kPlayerInfoLabels[kSex], SexNames[record.sex % 2]);
  WriteLabeledNumber(console, kPlayerInfoLabels[kFace], record.faceNumber);
  Write(console, kPlayerInfoLabels[kSpeed]);
  WriteSpeedName(console, record.speedSetting);
  WriteLabeledNumber(console, kPlayerInfoLabels[kLevelUpModifier], record.levelUpModifier);
  WriteLabeledNumber(console, kPlayerInfoLabels[kHitPointsAtLevelUp], record.hitPointsAtLevelUp);
  for (std::size_t i = 0; i < record.reputation.size(); ++i) {
    WriteLabeledNumber(console, kPlayerInfoLabels[kFirstReputation + i], record.reputation[i]);
  }
}

}  // namespace

void EditPlayerInfo(Console& console, CharacterRecord& record) {
  const std::string allowed = MenuChoices(kPlayerInfoRowCount);
  for (;;) {
    DrawPlayerInfo(console, record);
    const char choice = ReadMenuChoice(console, allowed);
    if (choice == '0') return;
    const int row = MenuIndex(choice);
    switch (row) {
      case kName: {
        GotoValue(console, row);
        // Edited in a copy, so that the result can be judged before the record changes.
        std::string name = record.name;
        EditNameField(console, kNameWidth, name);
        // An empty name is not taken: the scans find a record by the first
        // character of its name, so it would be lost to them.
        if (!name.empty()) record.name = name;
        break;
      }
      // Edited directly in the record; unlike the name, the result is not tested for being empty.
      case kClass:
        GotoValue(console, row);
        EditTextField(console, kClassWidth, record.className);
        break;
      // No cursor move is needed here: the picker clears the screen and draws its own, and the
      // loop then draws this one again.
      case kRace:
        PickRace(console, record.race);
        break;
      case kSecondRace:
        PickRace(console, record.secondRace);
        break;
      case kSex:
        // A 1 becomes 0 and any other value becomes 1, so the stored value is 0 or 1 after one
        // press.
        record.sex = record.sex == 1 ? 0 : 1;
        break;
      case kFace:
        GotoValue(console, row);
        EditByteField(console, kFaceWidth, record.faceNumber);
        break;
      case kSpeed:
        PickSpeed(console, record.speedSetting);
        break;
      case kLevelUpModifier:
        GotoValue(console, row);
        EditByteField(console, kLevelUpWidth, record.levelUpModifier);
        break;
      case kHitPointsAtLevelUp:
        GotoValue(console, row);
        EditByteField(console, kLevelUpWidth, record.hitPointsAtLevelUp);
        break;
      // Rows 9 to 13 arrive here: key B is row 10 and edits reputation[10 - 9], the Nobility
      // entry. A new row with no case of its own would also land here and index the array wrongly.
      default:  // the reputations
        GotoValue(console, row);
        EditIntegerField(console, kReputationWidth,
                         record.reputation[static_cast<std::size_t>(row - kFirstReputation)]);
        break;
    }
  }
}

// Has no exit key, so the user keeps the present race by choosing it again. The code is
// overwritten by whichever line is picked.
void PickRace(Console& console, std::uint8_t& code) {
  ClearScreen(console);
  Write(console, "Your Current Race is ");
  WriteRaceName(console, code);
  WriteLine(console, " ");
  WriteLine(console, "Which race do you wish to change to ");
  for (const std::string_view line : kRacePickerLines) WriteLine(console, line);
  // The empty last argument adds no key beyond those of the lines, whereas the main screen's list
  // also admits 0 to leave.
  const char choice = ReadMenuChoice(console, MenuChoices(kRacePickerLines.size(), kPickerRows, ""));
  code = static_cast<std::uint8_t>(MenuIndex(choice, kPickerRows));
}

// Works as PickRace does but does not show the present setting; the line's position is the code,
// so "2. Average" stores 2.
void PickSpeed(Console& console, std::uint8_t& code) {
  ClearScreen(console);
  WriteLine(console, "Change speed to what");
  WriteLine(console, " ");
  for (const std::string_view line : kSpeedPickerLines) WriteLine(console, line);
  const char choice = ReadMenuChoice(console, MenuChoices(kSpeedPickerLines.size(), kPickerRows, ""));
  code = static_cast<std::uint8_t>(MenuIndex(choice, kPickerRows));
}

// The code may come straight from the save, so it goes through NameOrUnknown instead of indexing
// the table directly. It ends the line, so callers must write any label first.
void WriteRaceName(Console& console, std::uint8_t code) {
  WriteLine(console, NameOrUnknown(RaceNames, code));
}

void WriteSpeedName(Console& console, std::uint8_t code) {
  WriteLine(console, NameOrUnknown(SpeedNames, code));
}

}  // namespace brimlo
