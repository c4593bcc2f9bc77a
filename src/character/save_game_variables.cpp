#include "character/save_game_variables.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "console/screen_kit.h"
#include "console/field_editors.h"

namespace brimlo {
namespace {

// Every label is 23 wide, so every value starts at column 24.
constexpr int kValueColumn = 24;
constexpr int kFirstPointsRow = 3;
constexpr int kFatigueRow = 7;
constexpr int kLevelRow = 8;
constexpr int kFirstLongRow = 10;

constexpr int kPointsWidth = 7;
constexpr int kFatigueWidth = 6;
constexpr int kLevelWidth = 3;
constexpr int kLongWidth = 11;

struct PointsRow {
  std::string_view label;
  std::int16_t CharacterRecord::*field;
};

struct LongRow {
  std::string_view label;
  std::int32_t CharacterRecord::*field;
};

// Keys 1 to 4, rows 3 to 6: signed 16-bit values.
constexpr std::array<PointsRow, 4> kPointsRows = {{
    {"1. Current Hit Points  ", &CharacterRecord::currentHitPoints},
    {"2. Base Hit Points     ", &CharacterRecord::baseHitPoints},
    {"3. Max Hit Points      ", &CharacterRecord::maxHitPoints},
    {"4. Magic Points        ", &CharacterRecord::magicPoints},
}};

// Keys 8, A, B and C, rows 10 to 13: signed 32-bit values.
constexpr std::array<LongRow, 4> kLongRows = {{
    {"8. Gold                ", &CharacterRecord::gold},
    {"A. X Location          ", &CharacterRecord::locationX},
    {"B. Y Location          ", &CharacterRecord::locationY},
    {"C. Z Location          ", &CharacterRecord::locationZ},
}};

void DrawSaveGameVariables(Console& console, const CharacterRecord& record) {
  ClearScreen(console);
  WriteLine(console, "Which do you want to change (0 to Exit)");
  WriteLine(console, " ");
  for (const PointsRow& row : kPointsRows) WriteLabeledNumber(console, row.label, record.*row.field);
  WriteLabeledNumber(console, "5. Fatigue (in 100ths) ", record.fatigue);
  WriteLabeledNumber(console, "6. Level               ", record.level);
  Write(console, "7. Transportation Type ");
  WriteTransportName(console, record.transportation);
  for (const LongRow& row : kLongRows) WriteLabeledNumber(console, row.label, record.*row.field);
}

}  // namespace

void EditSaveGameVariables(Console& console, CharacterRecord& record) {
  for (;;) {
    DrawSaveGameVariables(console, record);
    const char choice = ToUpperChoice(ReadMenuChoice(console, "012345678ABCabc"));
    switch (choice) {
      case '0':
        return;
      case '1':
      case '2':
      case '3':
      case '4': {
        const int index = choice - '1';
        GotoXY(console, kValueColumn, kFirstPointsRow + index);
        EditIntegerField(console, kPointsWidth, record.*kPointsRows[index].field);
        break;
      }
      case '5':
        GotoXY(console, kValueColumn, kFatigueRow);
        EditWordField(console, kFatigueWidth, record.fatigue);
        break;
      case '6':
        GotoXY(console, kValueColumn, kLevelRow);
        EditByteField(console, kLevelWidth, record.level);
        break;
      case '7':
        PickTransport(console, record.transportation);
        break;
      default: {  // 8, A, B, C: gold and the three location values
        const int index = choice == '8' ? 0 : 1 + (choice - 'A');
        GotoXY(console, kValueColumn, kFirstLongRow + index);
        EditLongField(console, kLongWidth, record.*kLongRows[index].field);
        break;
      }
    }
  }
}

void PickTransport(Console& console, std::uint8_t& code) {
  ClearScreen(console);
  WriteLine(console, "Change to what mode (0 to Exit)");
  WriteLine(console, " ");
  WriteLine(console, "1. Foot");
  WriteLine(console, "2. Horse");
  WriteLine(console, "3. Cart");
  switch (ReadMenuChoice(console, "0123")) {
    case '1':
      code = 0;  // the picker never stores 1, the save's other code for foot
      break;
    case '2':
      code = 2;
      break;
    case '3':
      code = 3;
      break;
    default:  // "0", as the title offers: leave the mode as it was
      break;
  }
}

void WriteTransportName(Console& console, std::uint8_t code) {
  WriteLine(console, NameOrUnknown(TransportNames, code));
}

}  // namespace brimlo
