#include "character/attributes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen_kit.h"
#include "console/field_editors.h"

namespace brimlo {
namespace {

using AttributeGroup = std::array<std::int16_t, 8> CharacterRecord::*;

// One line of the screen: its label (22 wide, so every value starts at
// column 23) and the attribute it shows.
struct AttributeRow {
  std::string_view label;
  AttributeGroup group;
  std::size_t index;  // Strength 0 ... Luck 7
};

// Current attributes on keys 1 to 8, base attributes on keys A to H, from
// row 3 down; "9" keys no row.
constexpr std::array<AttributeRow, 16> kAttributeRows = {{
    {"1. Strength:          ", &CharacterRecord::attributes, 0},
    {"2. Intelligence:      ", &CharacterRecord::attributes, 1},
    {"3. Willpower:         ", &CharacterRecord::attributes, 2},
    {"4. Agility:           ", &CharacterRecord::attributes, 3},
    {"5. Endurance:         ", &CharacterRecord::attributes, 4},
    {"6. Personality:       ", &CharacterRecord::attributes, 5},
    {"7. Speed:             ", &CharacterRecord::attributes, 6},
    {"8. Luck:              ", &CharacterRecord::attributes, 7},
    {"A. Base Strength:     ", &CharacterRecord::baseAttributes, 0},
    {"B. Base Intelligence: ", &CharacterRecord::baseAttributes, 1},
    {"C. Base Willpower:    ", &CharacterRecord::baseAttributes, 2},
    {"D. Base Agility:      ", &CharacterRecord::baseAttributes, 3},
    {"E. Base Endurance:    ", &CharacterRecord::baseAttributes, 4},
    {"F. Base Personality:  ", &CharacterRecord::baseAttributes, 5},
    {"G. Base Speed:        ", &CharacterRecord::baseAttributes, 6},
    {"H. Base Luck:         ", &CharacterRecord::baseAttributes, 7},
}};
static_assert(LabelsShowKeys(kAttributeRows, &AttributeRow::label, kMenuRowsWithoutNine));

// The line below the rows, keyed as the next row: every attribute at once.
constexpr std::size_t kChangeAllRow = kAttributeRows.size();
constexpr std::string_view kChangeAllLine = "I. Change All";
static_assert(LabelShowsKey(kChangeAllLine, kChangeAllRow, kMenuRowsWithoutNine));

constexpr int kFirstRow = 3;
constexpr int kValueColumn = 23;
constexpr int kValueWidth = 6;
constexpr int kChoiceRow = 20;

void DrawAttributes(Console& console, const CharacterRecord& record) {
  ClearScreen(console);
  WriteLine(console, "Which do you Want to Change (0 to Exit)");
  WriteLine(console, " ");
  for (const AttributeRow& row : kAttributeRows) {
    WriteLabeledNumber(console, row.label, (record.*row.group)[row.index]);
  }
  WriteLine(console, kChangeAllLine);
}

}  // namespace

void EditAttributes(Console& console, CharacterRecord& record) {
  const std::string allowed = MenuChoices(kChangeAllRow + 1, kMenuRowsWithoutNine);
  for (;;) {
    // The change-all value starts from 0 on every drawing of the screen.
    std::int16_t changeAllValue = 0;
    DrawAttributes(console, record);
    const char choice = ReadMenuChoice(console, allowed);
    if (choice == '0') return;
    const auto line = static_cast<std::size_t>(MenuIndex(choice, kMenuRowsWithoutNine));
    if (line == kChangeAllRow) {
      GotoXY(console, 1, kChoiceRow);
      Write(console, "Change all to ");
      EditIntegerField(console, kValueWidth, changeAllValue);
      record.attributes.fill(changeAllValue);
      record.baseAttributes.fill(changeAllValue);
      continue;
    }
    const AttributeRow& row = kAttributeRows[line];
    GotoXY(console, kValueColumn, kFirstRow + static_cast<int>(line));
    EditIntegerField(console, kValueWidth, (record.*row.group)[row.index]);
  }
}

}  // namespace brimlo
