#include "character/skill_screens.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/screen_kit.h"
#include "console/field_editors.h"

namespace brimlo {
namespace {

// The half of a skill entry a screen works on.
using SkillHalf = std::int16_t SkillEntry::*;

// Entry labels by skill number, each 16 wide with the number right after.
// Skills 0 to 17 (keys 1 to 9, A to I) fill the left column from row 3,
// skills 18 to 34 (keys J to Z) the right column from row 3. Key A's label
// is each screen's own and is passed in.
constexpr int kKeyASkill = 9;
constexpr std::array<std::string_view, kSkillCount> kSkillLabels = {
    "1. Medical      ",
    "2. Etiquette    ",
    "3. Streetwise   ",
    "4. Jumping      ",
    "5. Orcish       ",
    "6. Harpy        ",
    "7. Giantish     ",
    "8. Dragonish    ",
    "9. Nymph        ",
    {},  // key A
    "B. Spriggan     ",
    "C. Centauran    ",
    "D. Impish       ",
    "E. Lockpicking  ",
    "F. Mercantile   ",
    "G. Pickpocket   ",
    "H. Stealth      ",
    "I. Swimming     ",
    "J. Climing      ",
    "K. Backstabbing ",
    "L. Dodging      ",
    "M. Running      ",
    "N. Destruction  ",
    "O. Restoration  ",
    "P. Illusion     ",
    "Q. Alteration   ",
    "R. Thaumaturgy  ",
    "S. Mysticism    ",
    "T. Short Blade  ",
    "U. Long Blade   ",
    "V. Hand to Hand ",
    "W. Axe          ",
    "X. Blunt Weapon ",
    "Y. Archery      ",
    "Z. Crit. Strike ",
};
static_assert(LabelsShowKeys(std::span(kSkillLabels).first(kKeyASkill)));
static_assert(LabelsShowKeys(std::span(kSkillLabels).subspan(kKeyASkill + 1), kMenuRows,
                             kKeyASkill + 1));

// Each screen's own label for key A.
constexpr std::string_view kSkillValuesKeyALabel = "A. Deadric      ";
constexpr std::string_view kUseCountersKeyALabel = "A. Deaderic     ";
static_assert(LabelShowsKey(kSkillValuesKeyALabel, kKeyASkill));
static_assert(LabelShowsKey(kUseCountersKeyALabel, kKeyASkill));

// Both keys of the line below the skills change every skill at once.
constexpr std::string_view kChangeAllLine = "~,`. Change All";
constexpr std::string_view kChangeAllKeys = "~`";

constexpr int kLeftSkills = 18;
constexpr int kFirstRow = 3;
constexpr int kRightColumn = 40;
constexpr int kLabelWidth = 16;
constexpr int kValueWidth = 6;
constexpr int kChoiceRow = 22;

int RowOfSkill(int skill) { return kFirstRow + (skill < kLeftSkills ? skill : skill - kLeftSkills); }
int ColumnOfSkill(int skill) { return skill < kLeftSkills ? 1 : kRightColumn; }

void WriteSkillEntry(Console& console, const CharacterRecord& record, SkillHalf half,
                     std::string_view keyALabel, int skill) {
  const auto index = static_cast<std::size_t>(skill);
  WriteLabeledNumber(console, skill == kKeyASkill ? keyALabel : kSkillLabels[index], record.skills[index].*half);
}

void DrawSkillScreen(Console& console, const CharacterRecord& record, SkillHalf half,
                     std::string_view keyALabel) {
  ClearScreen(console);
  WriteLine(console, "Which do you want to edit (0 to Exit)");
  WriteLine(console, " ");
  for (int left = 0; left < kLeftSkills; ++left) {
    WriteSkillEntry(console, record, half, keyALabel, left);
    const int right = kLeftSkills + left;
    if (right < kSkillCount) {
      GotoXY(console, kRightColumn, RowOfSkill(right));
      WriteSkillEntry(console, record, half, keyALabel, right);
    }
  }
  WriteLine(console, kChangeAllLine);
}

// The one screen both skill editors run, on the given half of every skill.
void EditSkillHalf(Console& console, CharacterRecord& record, SkillHalf half,
                   std::string_view keyALabel) {
  // Lives for this visit: a second change all offers the number entered by
  // the first.
  std::int16_t changeAllValue = 0;
  std::string extra = "0";
  extra += kChangeAllKeys;
  const std::string allowed = MenuChoices(kSkillCount, kMenuRows, extra);
  for (;;) {
    DrawSkillScreen(console, record, half, keyALabel);
    const char choice = ReadMenuChoice(console, allowed);
    if (choice == '0') return;
    if (kChangeAllKeys.find(choice) != std::string_view::npos) {
      GotoXY(console, 1, kChoiceRow);
      Write(console, "Change all to What ");
      EditIntegerField(console, kValueWidth, changeAllValue);
      for (SkillEntry& entry : record.skills) entry.*half = changeAllValue;
      continue;
    }
    const int skill = MenuIndex(choice);
    GotoXY(console, ColumnOfSkill(skill) + kLabelWidth, RowOfSkill(skill));
    EditIntegerField(console, kValueWidth, record.skills[static_cast<std::size_t>(skill)].*half);
  }
}

}  // namespace

void EditSkillValues(Console& console, CharacterRecord& record) {
  EditSkillHalf(console, record, &SkillEntry::value, kSkillValuesKeyALabel);
}

void EditSkillUseCounters(Console& console, CharacterRecord& record) {
  EditSkillHalf(console, record, &SkillEntry::useCounter, kUseCountersKeyALabel);
}

}  // namespace brimlo
