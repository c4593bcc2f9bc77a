#include "character/player_info.h"

#include <array>
#include <string_view>

#include "console/screen_kit.h"
#include "console/field_editors.h"

namespace brimlo {
namespace {

// Every label is 31 wide, so every value starts at column 32.
constexpr int kValueColumn = 32;
constexpr int kNameRow = 3;
constexpr int kClassRow = 4;
constexpr int kFaceRow = 8;
constexpr int kLevelUpModifierRow = 10;
constexpr int kHitPointsAtLevelUpRow = 11;
constexpr int kFirstReputationRow = 12;

constexpr int kNameWidth = 20;
constexpr int kClassWidth = 14;
constexpr int kFaceWidth = 2;
constexpr int kLevelUpWidth = 3;
constexpr int kReputationWidth = 7;

// One row per reputation, keys A to E, in the record's order: Underworld,
// Nobility, Scholars, Merchants, Commoners.
constexpr std::array<std::string_view, 5> kReputationLabels = {
    "A. Rep with Underworld         ",
    "B. Rep with Nobility           ",
    "C. Rep with Scholars           ",
    "D. Rep with Merchants          ",
    "E. Rep with Commoners          ",
};

// The picker's own lines; its spelling of two races differs from RaceNames.
constexpr std::array<std::string_view, 11> kRacePickerLines = {
    "0. Breton",  "1. Redguard", "2. Nord",    "3. Dark Elf", "4. High Elf", "5. Wood Elf",
    "6. Khajitt", "7. Argonian", "8. Vampire", "9. Werewolf", "A. Wereboar",
};

constexpr std::array<std::string_view, 5> kSpeedPickerLines = {
    "0. Fastest", "1. Faster", "2. Average", "3. Slower", "4. Slowest",
};

void DrawPlayerInfo(Console& console, const CharacterRecord& record) {
  ClearScreen(console);
  WriteLine(console, " Which do you want to change (0 to exit)");
  WriteLine(console, " ");
  WriteLabeledText(console, "1. Name                        ", record.name);
  WriteLabeledText(console, "2. Class                       ", record.className);
  Write(console, "3. Race                        ");
  WriteRaceName(console, record.race);
  Write(console, "4. 2nd Race (for vamps/lycan)  ");
  WriteRaceName(console, record.secondRace);
  WriteLabeledText(console, "5. Sex                         ", SexNames[record.sex % 2]);
  WriteLabeledNumber(console, "6. Face number:                ", record.faceNumber);
  Write(console, "7. Speed Setting:              ");
  WriteSpeedName(console, record.speedSetting);
  WriteLabeledNumber(console, "8. Levup Modifier              ", record.levelUpModifier);
  WriteLabeledNumber(console, "9. Hit points at level up      ", record.hitPointsAtLevelUp);
  for (std::size_t i = 0; i < kReputationLabels.size(); ++i) {
    WriteLabeledNumber(console, kReputationLabels[i], record.reputation[i]);
  }
}

}  // namespace

void EditPlayerInfo(Console& console, CharacterRecord& record) {
  for (;;) {
    DrawPlayerInfo(console, record);
    const char choice = ToUpperChoice(ReadMenuChoice(console, "0123456789ABCDEabcde"));
    switch (choice) {
      case '0':
        return;
      case '1':
        GotoXY(console, kValueColumn, kNameRow);
        EditTextField(console, kNameWidth, record.name);
        break;
      case '2':
        GotoXY(console, kValueColumn, kClassRow);
        EditTextField(console, kClassWidth, record.className);
        break;
      case '3':
        PickRace(console, record.race);
        break;
      case '4':
        PickRace(console, record.secondRace);
        break;
      case '5':
        record.sex = record.sex == 1 ? 0 : 1;
        break;
      case '6':
        GotoXY(console, kValueColumn, kFaceRow);
        EditByteField(console, kFaceWidth, record.faceNumber);
        break;
      case '7':
        PickSpeed(console, record.speedSetting);
        break;
      case '8':
        GotoXY(console, kValueColumn, kLevelUpModifierRow);
        EditByteField(console, kLevelUpWidth, record.levelUpModifier);
        break;
      case '9':
        GotoXY(console, kValueColumn, kHitPointsAtLevelUpRow);
        EditByteField(console, kLevelUpWidth, record.hitPointsAtLevelUp);
        break;
      default: {  // A to E: the reputations, in the record's order
        const int index = choice - 'A';
        GotoXY(console, kValueColumn, kFirstReputationRow + index);
        EditIntegerField(console, kReputationWidth, record.reputation[index]);
        break;
      }
    }
  }
}

void PickRace(Console& console, std::uint8_t& code) {
  ClearScreen(console);
  Write(console, "Your Current Race is ");
  WriteRaceName(console, code);
  WriteLine(console, " ");
  WriteLine(console, "Which race do you wish to change to ");
  for (const std::string_view line : kRacePickerLines) WriteLine(console, line);
  const char choice = ToUpperChoice(ReadMenuChoice(console, "0123456789Aa"));
  code = choice == 'A' ? 10 : static_cast<std::uint8_t>(choice - '0');
}

void PickSpeed(Console& console, std::uint8_t& code) {
  ClearScreen(console);
  WriteLine(console, "Change speed to what");
  WriteLine(console, " ");
  for (const std::string_view line : kSpeedPickerLines) WriteLine(console, line);
  code = static_cast<std::uint8_t>(ReadMenuChoice(console, "01234") - '0');
}

void WriteRaceName(Console& console, std::uint8_t code) {
  WriteLine(console, NameOrUnknown(RaceNames, code));
}

void WriteSpeedName(Console& console, std::uint8_t code) {
  WriteLine(console, NameOrUnknown(SpeedNames, code));
}

}  // namespace brimlo
