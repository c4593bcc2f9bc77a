/*
 * Holds the editor's group menu and its parameter lists as ready-made screen lines, with a lookup
 * from group number to list. Compile-time checks read the numbers back out of the lines, so a line
 * that is missing, misnumbered or out of its column stops the build. They compare numbers and
 * screen rows but not wording, so the words must be kept in step with the description tables by
 * hand. The header has to come before the definitions: its extern declarations give the constexpr
 * arrays external linkage, which they would not have by themselves.
 */
#include "enchantments/enchantment_lists.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace brimlo {
namespace {

// Whether `text` begins, at `at`, with the number `n` and a full stop.
constexpr bool NumberAt(std::string_view text, std::size_t at, std::size_t n) {
  // Zero counts as one digit, so "0." is accepted for the first line of a list. The three-digit
  // limit makes this right for numbers up to 999.
  std::size_t digits = n < 10 ? 1 : n < 100 ? 2 : 3;
  // The length test comes first, so neither this line nor the loop reads past the end of the text.
  // Requiring the full stop right after the digits keeps "10." from passing as number 1.
  if (text.size() < at + digits + 1 || text[at + digits] != '.') return false;
  // Digits are compared from the last to the first, with n losing its last digit each time. For
  // 27, the '7' is checked first, then n is 2 and the '2' is checked.
  for (std::size_t k = digits; k-- > 0; n /= 10) {
    if (text[at + k] != static_cast<char>('0' + n % 10)) return false;
  }
  return true;
}

// How many numbered entries `lines` hold when they are numbered from `first`
// on down their first column and then on down a second column at character
// `secondColumn` (1-based), or 0 when they are not numbered so. A line has a
// second column where two blanks stand right before that character.
constexpr std::size_t NumberedEntries(std::span<const std::string_view> lines, std::size_t first,
                                      std::size_t secondColumn) {
  // The result is a count, so a second-column entry that is missing or shifted away from its place
  // shows up as a total too low for the caller, even though the remaining lines are numbered
  // correctly.
  std::size_t entries = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // A line may be at most 80 characters long. One bad line makes the whole result 0, not a
    // partial count.
    if (line.size() > 80 || !NumberAt(line, 0, first + i)) return 0;
    ++entries;
    // The length test guards both reads, and secondColumn must be at least 3 for the indexes to be
    // valid. Length alone would not do: "2.  Item deteriorates in holy places" has 36 characters
    // and reaches column 35, but has letters rather than blanks before it and so counts as one
    // entry.
    if (line.size() >= secondColumn && line[secondColumn - 2] == ' ' && line[secondColumn - 3] == ' ') {
      // The second column goes on where the first one ends. In the menu, with first 1 and 14
      // lines, the top line must show 1 + 14 + 0 = 15 on the right.
      if (!NumberAt(line, secondColumn - 1, first + lines.size() + i)) return 0;
      ++entries;
    }
  }
  return entries;
}

}  // namespace

// The group menu, one screen line an entry, exactly as the editor shows it.
constexpr std::array<std::string_view, 14> EnchantmentGroupMenuLines = {
    "1.  Cast when used               15. Good Rep With",
    "2.  Cast when held               16. Soul Bound",
    "3.  Cast when stikes             17. Item Deterioration",
    "4.  Increased Spell Points       18. User Takes Damage",
    "5.  Potency                      19. Low Damage Vs.",
    "6.  Health Regeneration          20. Health Leech",
    "7.  Vampiric Effect              21. Bad Reaction vs.",
    "8.  Increased Weight Allowance   22. Extra Weight",
    "9.  Repairs Objects              23. Weakens Armor",
    "10. Absorbs Spells               24. Bad Rep With",
    "11. Improves Skills              25. Special",
    "12. FeatherWeight                26. Enter Your Own",
    "13. Strengthens Armor            27. Unenchant",
    "14. Improves Talents",
};

// Fourteen entries on the left and thirteen on the right make 27; the last line is too short to
// have a second column. Group 0 is accepted by the editor but has no menu line, so the numbering
// starts at 1.
static_assert(NumberedEntries(EnchantmentGroupMenuLines, 1, 34) == 27, "the menu numbers groups 1 to 27");

namespace {

// One list a group, one screen line an entry, exactly as the editor shows it;
// each line is numbered with the parameter it stands for.

constexpr std::array<std::string_view, 11> kGroup4Lines = {
    "0.  Extra SP in Winter",
    "1.  Extra SP in Spring",
    "2.  Extra SP in Summer",
    "3.  Extra SP in Fall",
    "4.  Extra SP during Full Moon",
    "5.  Extra SP during Half Moon",
    "6.  Extra SP during New Moon",
    "7.  Extra SP Near Undead",
    "8.  Extra SP Near Daedra",
    "9.  Extra SP Near Humanoids",
    "10. Extra SP Near Animals",
};
// The number picked here is stored unchanged as the parameter, so it must select the same meaning
// in kFoeWords. The lists below depend in the same way on the words of their own types.
constexpr std::array<std::string_view, 4> kGroup5Lines = {
    "0.  Potent Vs. Undead",
    "1.  Potent Vs. Daedra",
    "2.  Potent Vs. Humanoid",
    "3.  Potent Vs. Animals",
};
constexpr std::array<std::string_view, 3> kGroup6Lines = {
    "0.  Regen Health all the Time",
    "1.  Regen Health in Sunlight",
    "2.  Regen Health in Darkness",
};
constexpr std::array<std::string_view, 2> kGroup7Lines = {
    "0.  Vampiric Effect at Range",
    "1.  Vampiric Effect when Strikes",
};
constexpr std::array<std::string_view, 2> kGroup8Lines = {
    "0.  Weight Allowance + 25%",
    "1.  Weight Allowance + 50%",
};
// The right column starts at character 35 and continues from the 18 lines on the left, so its
// first number is 18. Adding a line on the left renumbers the whole right column.
constexpr std::array<std::string_view, 18> kGroup11Lines = {
    "0.  Medical                       18. Climbing",
    "1.  Etiquette                     19. Backstabbing",
    "2.  Streetsmart                   20. Dodging",
    "3.  Jumping                       21. Running",
    "4.  Orcish                        22. Destruction",
    "5.  Harpy                         23. Restoration",
    "6.  Giantish                      24. Illusion",
    "7.  Dragonish                     25. Alteration",
    "8.  Nymph                         26. Thaumaturgy",
    "9.  Daedric                       27. Mysticism",
    "10. Spriggan                      28. Short Blade",
    "11. Centurian                     29. Long Blade",
    "12. Impish                        30. Hand to Hand",
    "13. Lockpicking                   31. Axe",
    "14. Mercantile                    32. Blunt Weapon",
    "15. Pickpocket                    33. Archery",
    "16. Stealth                       34. Critical Strike",
    "17. Swimming",
};
constexpr std::array<std::string_view, 3> kGroup14Lines = {
    "0.  Improves Talent Hearing",
    "1.  Improves Talent Athleticism",
    "2.  Improves Talent Adrnl Rush",
};
constexpr std::array<std::string_view, 6> kGroup15Lines = {
    "0.  Good Rep with Commoners",
    "1.  Good Rep with Merchants",
    "2.  Good Rep with Scholars",
    "3.  Good Rep with Nobility",
    "4.  Good Rep with Underworld",
    "5.  Good Rep with All",
};
// The second column must stay at character 35 here too, and the longest left entry, number 15,
// leaves just three blanks before it.
constexpr std::array<std::string_view, 20> kGroup16Lines = {
    "0.  Soul Bound Rat                20. Soul Bound Giant Scorpian",
    "1.  Soul Bound Imp                21. Soul Bound Orc Shaman",
    "2.  Soul Bound Spriggan           22. Soul Bound Gargoyle",
    "3.  Soul Bound Giant Bat          23. Soul Bound Wraith",
    "4.  Soul Bound Grizzley Bear      24. Soul Bound Orc Warlord",
    "5.  Soul Bound Sabertooth Tiger   25. Soul Bound Frost Daedra",
    "6.  Soul Bound Spider             26. Soul Bound Fire Daedra",
    "7.  Soul Bound Orc                27. Soul Bound Daedroth",
    "8.  Soul Bound Centaur            28. Soul Bound Vampire",
    "9.  Soul Bound Werewolf           29. Soul Bound Deadra Seducer",
    "10. Soul Bound Nymph              30. Soul Bound Ancient Vampire",
    "11. Soul Bound Slaughter Fish     31. Soul Bound Deadra Lord",
    "12. Soul Bound Orc Seargent       32. Soul Bound Lich",
    "13. Soul Bound Harpy              33. Soul Bound Ancient Lich",
    "14. Soul Bound Wereboar           34. Soul Bound Dragonling",
    "15. Soul Bound Skeletal Warrior   35. Soul Bound Fire Antrioch",
    "16. Soul Bound Giant              36. Soul Bound Earth Antrioch",
    "17. Soul Bound Zombie             37. Soul Bound Air Antrioch",
    "18. Soul Bound Ghost              38. Soul Bound Water Antrioch",
    "19. Soul Bound Mummy              39. Soul Bound Horse",
};
constexpr std::array<std::string_view, 3> kGroup17Lines = {
    "0.  Item deteriorates all the time",
    "1.  Item deteriorates in sunlight",
    "2.  Item deteriorates in holy places",
};
constexpr std::array<std::string_view, 2> kGroup18Lines = {
    "0.  User takes damage in sunlight",
    "1.  User takes damage in holy places",
};
constexpr std::array<std::string_view, 4> kGroup19Lines = {
    "0.  Low damage vs. undead",
    "1.  Low damage vs. daedra",
    "2.  Low damage vs. humanoid",
    "3.  Low damage vs. animals",
};
constexpr std::array<std::string_view, 3> kGroup20Lines = {
    "0.  Health leech whenever used",
    "1.  Health leech unless used daily",
    "2.  Health leech unless used weekly",
};
constexpr std::array<std::string_view, 3> kGroup21Lines = {
    "0.  Bad reaction from humanoids",
    "1.  Bad reaction from animals",
    "2.  Bad reaction from daedra",
};
constexpr std::array<std::string_view, 6> kGroup24Lines = {
    "0.  Bad Rep with Commoners",
    "1.  Bad Rep with Merchants",
    "2.  Bad Rep with Scholars",
    "3.  Bad Rep with Nobility",
    "4.  Bad Rep with Underworld",
    "5.  Bad Rep with All",
};
// Lines 0 to 2 are numbers without a text.
constexpr std::array<std::string_view, 4> kGroup25Lines = {
    "0.  ",
    "1.  ",
    "2.  ",
    "3.  Hircine Ring Effect",
};

// Whether each list accepts exactly the numbers its lines show, and asks for
// one on the screen below its lines and the prompt under them.
constexpr bool ListsFit(std::span<const EnchantmentParameterList> lists) {
  for (const EnchantmentParameterList& list : lists) {
    // Counts the optional empty line, the list's lines and the "Which One" prompt, in the way
    // PickParameter writes them. Group 16 uses 1 + 20 + 1 = 22 rows, and its field is at row 24.
    const int rowsUsed = (list.emptyLineFirst ? 1 : 0) + static_cast<int>(list.lines.size()) + 1;
    // Numbers run from 0, so a list with maximum 39 must show 40 entries. A malformed list counts
    // as 0, which cannot equal maximum + 1, and so fails here as well.
    if (NumberedEntries(list.lines, 0, 35) != list.maximum + 1u) return false;
    // The field must open below the prompt, or typing would overwrite the list, and no lower than
    // row 25, the last row of the screen.
    if (list.fieldRow <= rowsUsed || list.fieldRow > 25 || list.fieldColumn != 1) return false;
  }
  return true;
}

}  // namespace

// Each group that kGroups marks as kList needs an entry here, because EditEnchantment dereferences
// the lookup's result without testing it. When a list grows, its maximum and field row have to be
// changed with it.
constexpr std::array<EnchantmentParameterList, 16> EnchantmentParameterLists = {{
    // group, empty line first, lines, field column and row, maxLen, maximum
    {4, true, kGroup4Lines, 1, 15, 3, 10},
    {5, true, kGroup5Lines, 1, 8, 2, 3},
    {6, true, kGroup6Lines, 1, 7, 2, 2},
    {7, false, kGroup7Lines, 1, 7, 2, 1},
    {8, false, kGroup8Lines, 1, 7, 2, 1},
    {11, true, kGroup11Lines, 1, 23, 4, 34},
    {14, false, kGroup14Lines, 1, 7, 2, 2},
    {15, true, kGroup15Lines, 1, 9, 2, 5},
    {16, true, kGroup16Lines, 1, 24, 3, 39},
    {17, false, kGroup17Lines, 1, 7, 2, 2},
    {18, false, kGroup18Lines, 1, 7, 2, 1},
    {19, false, kGroup19Lines, 1, 7, 2, 3},
    {20, false, kGroup20Lines, 1, 7, 2, 2},
    {21, false, kGroup21Lines, 1, 7, 2, 2},
    {24, true, kGroup24Lines, 1, 9, 2, 5},
    {25, false, kGroup25Lines, 1, 7, 2, 3},
}};

static_assert(ListsFit(EnchantmentParameterLists), "every list accepts the numbers it shows and asks below them");

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// frees nothing. Groups such as 9, whose type takes no parameter, give nullptr.
const EnchantmentParameterList* FindEnchantmentParameterList(std::uint16_t group) {
  const auto found = std::find_if(EnchantmentParameterLists.begin(), EnchantmentParameterLists.end(),
                                  [group](const EnchantmentParameterList& list) { return list.group == group; });
  // The iterator of std::array need not be a plain pointer, so it is dereferenced and its address
  // taken.
  return found == EnchantmentParameterLists.end() ? nullptr : &*found;
}

}  // namespace brimlo
