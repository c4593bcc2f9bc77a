#include "character/important_skills.h"

#include <array>
#include <string_view>

#include "character/skill_names.h"
#include "console/field_editors.h"

namespace brimlo {
namespace {

// The screen's three groups of entries, each below its title and an empty
// line; the keys run 1 to 9 then A to C across the twelve entries.
struct SkillGroup {
  std::string_view title;
  int first;  // index in importantSkills
  int count;
};

constexpr std::array<SkillGroup, 3> kSkillGroups = {{
    {"Primary Skills", 0, 3},
    {"Major Skills", 3, 3},
    {"Minor Skills", 6, 6},
}};

// Key of entry 0 to 11 and back: 1 to 9, then A, B, C.
char KeyOfEntry(int entry) { return static_cast<char>(entry < 9 ? '1' + entry : 'A' + (entry - 9)); }
int EntryOfKey(char key) { return key <= '9' ? key - '1' : 9 + (key - 'A'); }

void DrawImportantSkills(Console& console, const CharacterRecord& record) {
  ClearScreen(console);
  WriteLine(console, "Which do you wish to edit");
  for (const SkillGroup& group : kSkillGroups) {
    WriteLine(console);
    WriteLine(console, group.title);
    for (int entry = group.first; entry < group.first + group.count; ++entry) {
      Write(console, KeyOfEntry(entry));
      Write(console, ". ");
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

}  // namespace

void EditImportantSkills(Console& console, CharacterRecord& record) {
  for (;;) {
    DrawImportantSkills(console, record);
    const char choice = ToUpperChoice(ReadMenuChoice(console, "0123456789ABCabc"));
    if (choice == '0') return;
    PickSkill(console, record.importantSkills[EntryOfKey(choice)]);
  }
}

void PickSkill(Console& console, std::uint8_t& skill) {
  ClearScreen(console);
  WriteLine(console, " Change to what");
  for (std::string_view line : kChooserLines) WriteLine(console, line);
  const char choice = ToUpperChoice(ReadMenuChoice(
      console, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYabcdefghijklmnopqrstuvwxy"));
  skill = static_cast<std::uint8_t>(choice <= '9' ? choice - '0' : 10 + (choice - 'A'));
}

}  // namespace brimlo
