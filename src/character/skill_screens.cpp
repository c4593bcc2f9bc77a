#include "character/skill_screens.h"

#include <array>
#include <cstdint>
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

constexpr int kKeyASkill = 9;
constexpr int kLeftSkills = 18;
constexpr int kFirstRow = 3;
constexpr int kRightColumn = 40;
constexpr int kLabelWidth = 16;
constexpr int kValueWidth = 6;
constexpr int kChoiceRow = 22;

int RowOfSkill(int skill) { return kFirstRow + (skill < kLeftSkills ? skill : skill - kLeftSkills); }
int ColumnOfSkill(int skill) { return skill < kLeftSkills ? 1 : kRightColumn; }

// Skill number of an upper-cased choice 1 to 9 or A to Z.
int SkillOfKey(char key) { return key <= '9' ? key - '1' : kKeyASkill + (key - 'A'); }

void WriteSkillEntry(Console& console, const CharacterRecord& record, SkillHalf half,
                     std::string_view keyALabel, int skill) {
  WriteLabeledNumber(console, skill == kKeyASkill ? keyALabel : kSkillLabels[skill],
                     record.skills[skill].*half);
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
  WriteLine(console, "~,`. Change All");
}

// The one screen both skill editors run, on the given half of every skill.
void EditSkillHalf(Console& console, CharacterRecord& record, SkillHalf half,
                   std::string_view keyALabel) {
  // Lives for this visit: a second change all offers the number entered by
  // the first.
  std::int16_t changeAllValue = 0;
  for (;;) {
    DrawSkillScreen(console, record, half, keyALabel);
    const char choice = ToUpperChoice(ReadMenuChoice(
        console, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz~`"));
    switch (choice) {
      case '0':
        return;
      case '~':
      case '`':
        GotoXY(console, 1, kChoiceRow);
        Write(console, "Change all to What ");
        EditIntegerField(console, kValueWidth, changeAllValue);
        for (SkillEntry& entry : record.skills) entry.*half = changeAllValue;
        break;
      default: {
        const int skill = SkillOfKey(choice);
        GotoXY(console, ColumnOfSkill(skill) + kLabelWidth, RowOfSkill(skill));
        EditIntegerField(console, kValueWidth, record.skills[skill].*half);
        break;
      }
    }
  }
}

}  // namespace

void EditSkillValues(Console& console, CharacterRecord& record) {
  EditSkillHalf(console, record, &SkillEntry::value, "A. Deadric      ");
}

void EditSkillUseCounters(Console& console, CharacterRecord& record) {
  EditSkillHalf(console, record, &SkillEntry::useCounter, "A. Deaderic     ");
}

}  // namespace brimlo
