/*
 * Lets the user replace any of a character's twelve important skills. The edit loop draws the
 * entries, turns a key into an index in importantSkills and hands that element by reference to the
 * chooser, which overwrites it with a new skill number. The two screens key their rows
 * differently: entries start at '1' because '0' leaves, while the chooser starts at '0', which is
 * a skill there.
 */
#include "character/important_skills.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "character/skill_names.h"
#include "console/field_editors.h"
#include "console/screen_kit.h"

namespace brimlo {
namespace {

// The screen's three groups of entries, each below its title and an empty
// line; the keys run 1 to 9 then A to C across the twelve entries.
struct SkillGroup {
  std::string_view title;
  std::size_t first;  // index in importantSkills
  // The groups must follow each other without gaps (0 to 2, 3 to 5, 6 to 11), because the index is
  // both the printed key and the element edited.
  std::size_t count;
};

constexpr std::array<SkillGroup, 3> kSkillGroups = {{
    {"Primary Skills", 0, 3},
    {"Major Skills", 3, 3},
    {"Minor Skills", 6, 6},
}};

void DrawImportantSkills(Console& console, const CharacterRecord& record) {
  ClearScreen(console);
  WriteLine(console, "Which do you wish to edit");
  for (const SkillGroup& group : kSkillGroups) {
    WriteLine(console);
    WriteLine(console, group.title);
    for (std::size_t entry = group.first; entry < group.first + group.count; ++entry) {
      Write(console, MenuKey(entry));
      Write(console, ". ");
      // WriteSkillName ends the line itself, so the loop adds no line end. Entry 9, the fourth
      // minor skill, is drawn with key A.
      WriteSkillName(console, record.importantSkills[entry]);
    }
  }
}

// The chooser's lines below its title, two columns in one text: keys 0 to 9
// and A to Y give skill numbers 0 to 34.
constexpr std::array<std::string_view, 18> kChooserLines = {
    "0. Medical                     I. Climbing",
    "1. Etiquette                   J. Backstabbing",
    "2. Streetwise                  K. Dodging",
    "3. Jumping                     L. Running",
    "4. Orcish                      M. Destruction",
    "5. Harpy                       N. Restoration",
    "6. Giantish                    O. Illusion",
    "7. Dragonish                   P. Alteration",
    "8. Nymph                       Q. Thaumaturgy",
    "9. Deaderic                    R. Mysticism",
    "A. Spriggan                    S. Short Blade",
    "B. Centauran                   T. Long Blade",
    "C. Impish                      U. Hand to Hand",
    "D. Lockpicking                 V. Axe",
    "E. Mercantile                  W. Blunt Weapon",
    "F. Pickpocket                  X. Archery",
    "G. Stealth                     Y. Critical Strike",
    "H. Swimming",
};

// The right column of a chooser line starts at this character.
constexpr std::size_t kChooserRightColumn = 31;
// The left column holds one skill per line, so the right column begins at skill 18, key I.
constexpr std::size_t kChooserLeftSkills = kChooserLines.size();

constexpr bool ChooserLinesShowKeys() {
  for (std::size_t line = 0; line < kChooserLines.size(); ++line) {
    const std::string_view text = kChooserLines[line];
    if (!LabelShowsKey(text, line, kPickerRows)) return false;
    const std::size_t right = kChooserLeftSkills + line;
    if (right < kSkillCount &&
        !LabelShowsKey(text.substr(std::min(kChooserRightColumn, text.size())), right, kPickerRows)) {
      return false;
    }
  }
  return true;
}
static_assert(ChooserLinesShowKeys());

}  // namespace

void EditImportantSkills(Console& console, CharacterRecord& record) {
  const std::string allowed = MenuChoices(record.importantSkills.size());
  for (;;) {
    DrawImportantSkills(console, record);
    const char choice = ReadMenuChoice(console, allowed);
    if (choice == '0') return;
    // '0' has already returned, so MenuIndex yields 0 to 11 here; 'A' gives 9, the fourth minor
    // skill.
    PickSkill(console, record.importantSkills[static_cast<std::size_t>(MenuIndex(choice))]);
  }
}

void PickSkill(Console& console, std::uint8_t& skill) {
  ClearScreen(console);
  WriteLine(console, " Change to what");
  for (std::string_view line : kChooserLines) WriteLine(console, line);
  // The empty last argument adds no exit key, because '0' already stands for skill 0.
  const char choice = ReadMenuChoice(console, MenuChoices(kSkillCount, kPickerRows, ""));
  skill = static_cast<std::uint8_t>(MenuIndex(choice, kPickerRows));
}

}  // namespace brimlo
