#include "character/save_game_variables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen_kit.h"
#include "console/field_editors.h"

namespace brimlo {
namespace {

// The screen's rows in key order, 1 to 8 then A to C ("9" keys no row),
// from row 3 down.
enum SaveGameVariablesRow : int {
  kFirstPointsRow,  // four rows of signed 16-bit values (kPointsRows)
  kFatigueRow = kFirstPointsRow + 4,
  kLevelRow,
  kTransportRow,
  kFirstLongRow,    // four rows of signed 32-bit values (kLongRows)
  kSaveGameVariablesRowCount = kFirstLongRow + 4,
};

// Every label is 23 wide, so every value starts at column 24.
constexpr int kValueColumn = 24;
constexpr int kFirstRow = 3;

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

constexpr std::array<PointsRow, kFatigueRow - kFirstPointsRow> kPointsRows = {{
    {"1. Current Hit Points  ", &CharacterRecord::currentHitPoints},
    {"2. Base Hit Points     ", &CharacterRecord::baseHitPoints},
    {"3. Max Hit Points      ", &CharacterRecord::maxHitPoints},
    {"4. Magic Points        ", &CharacterRecord::magicPoints},
}};
static_assert(LabelsShowKeys(kPointsRows, &PointsRow::label, kMenuRowsWithoutNine, kFirstPointsRow));

constexpr std::string_view kFatigueLabel = "5. Fatigue (in 100ths) ";
constexpr std::string_view kLevelLabel = "6. Level               ";
constexpr std::string_view kTransportLabel = "7. Transportation Type ";
static_assert(LabelShowsKey(kFatigueLabel, kFatigueRow, kMenuRowsWithoutNine));
static_assert(LabelShowsKey(kLevelLabel, kLevelRow, kMenuRowsWithoutNine));
static_assert(LabelShowsKey(kTransportLabel, kTransportRow, kMenuRowsWithoutNine));

constexpr std::array<LongRow, kSaveGameVariablesRowCount - kFirstLongRow> kLongRows = {{
    {"8. Gold                ", &CharacterRecord::gold},
    {"A. X Location          ", &CharacterRecord::locationX},
    {"B. Y Location          ", &CharacterRecord::locationY},
    {"C. Z Location          ", &CharacterRecord::locationZ},
}};
static_assert(LabelsShowKeys(kLongRows, &LongRow::label, kMenuRowsWithoutNine, kFirstLongRow));

// The transport picker's lines, keyed from 1 ("0" leaves), and the code each
// stores: the picker never stores 1, the save's other code for foot.
struct TransportChoice {
  std::string_view line;
  std::uint8_t code;
};

constexpr std::array<TransportChoice, 3> kTransportChoices = {{
    {"1. Foot", 0},
    {"2. Horse", 2},
    {"3. Cart", 3},
}};
static_assert(LabelsShowKeys(kTransportChoices, &TransportChoice::line));

// Moves the cursor to where the value of `row` is drawn.
void GotoValue(Console& console, int row) { GotoXY(console, kValueColumn, kFirstRow + row); }

void DrawSaveGameVariables(Console& console, const CharacterRecord& record) {
  ClearScreen(console);
  WriteLine(console, "Which do you want to change (0 to Exit)");
  WriteLine(console, " ");
  for (const PointsRow& row : kPointsRows) WriteLabeledNumber(console, row.label, record.*row.field);
  WriteLabeledNumber(console, kFatigueLabel, record.fatigue);
  WriteLabeledNumber(console, kLevelLabel, record.level);
  Write(console, kTransportLabel);
  WriteTransportName(console, record.transportation);
  for (const LongRow& row : kLongRows) WriteLabeledNumber(console, row.label, record.*row.field);
}

}  // namespace

void EditSaveGameVariables(Console& console, CharacterRecord& record) {
  const std::string allowed = MenuChoices(kSaveGameVariablesRowCount, kMenuRowsWithoutNine);
  for (;;) {
    DrawSaveGameVariables(console, record);
    const char choice = ReadMenuChoice(console, allowed);
    if (choice == '0') return;
    const int row = MenuIndex(choice, kMenuRowsWithoutNine);
    switch (row) {
      case kFatigueRow:
        GotoValue(console, row);
        EditWordField(console, kFatigueWidth, record.fatigue);
        break;
      case kLevelRow:
        GotoValue(console, row);
        EditByteField(console, kLevelWidth, record.level);
        break;
      case kTransportRow:
        PickTransport(console, record.transportation);
        break;
      default:  // the hit and magic points, then gold and the location
        GotoValue(console, row);
        if (row < kFatigueRow) {
          EditIntegerField(console, kPointsWidth,
                           record.*kPointsRows[static_cast<std::size_t>(row - kFirstPointsRow)].field);
        } else {
          EditLongField(console, kLongWidth,
                        record.*kLongRows[static_cast<std::size_t>(row - kFirstLongRow)].field);
        }
        break;
    }
  }
}

void PickTransport(Console& console, std::uint8_t& code) {
  ClearScreen(console);
  WriteLine(console, "Change to what mode (0 to Exit)");
  WriteLine(console, " ");
  for (const TransportChoice& choice : kTransportChoices) WriteLine(console, choice.line);
  const char choice = ReadMenuChoice(console, MenuChoices(kTransportChoices.size()));
  // "0", as the title offers, leaves the mode as it was.
  if (choice != '0') code = kTransportChoices[static_cast<std::size_t>(MenuIndex(choice))].code;
}

void WriteTransportName(Console& console, std::uint8_t code) {
  WriteLine(console, NameOrUnknown(TransportNames, code));
}

}  // namespace brimlo
