/*
 * Edits a character's advantageFlags one bit at a time through two nested screens. One table ties
 * each line of the set list to a byte of the record and to the texts of its bits.
 * EditAdvantageSets turns a key into a table row and passes that row's byte by reference to
 * ToggleAdvantageFlags, which unpacks it into eight bools, switches those, and packs them back
 * when the user leaves. The indexes taken from keys are not checked again, so both screens rely on
 * the list of allowed keys matching the rows they draw.
 */
#include "character/advantages.h"

#include <cstddef>

#include "character/character_header.h"
#include "console/field_editors.h"
#include "console/screen_kit.h"

namespace brimlo {
namespace {

/// A bit the game gives no name; its line is still shown and can be toggled.
constexpr std::string_view kUnnamed = " ";

/// One line of the set screen, keyed 1 to 9 then A to F in screen order: its
/// text, the byte of advantageFlags it edits and the texts of its flags 1 to 8.
struct AdvantageSet {
  std::string_view line;
  // Not the row number: rows 0 to 7 edit bytes 0 to 7, but row 8 edits byte 9, and from there on
  // the byte is the row plus one.
  int byteIndex;
  // Entry 0 is the text of the lowest bit, so the order here must follow the bits of the byte, not
  // the wording.
  std::array<std::string_view, 8> flagTexts;
};

// The sets in screen order. Byte 8 belongs to no set, so set 9 edits byte 9.
constexpr std::array<AdvantageSet, 15> kAdvantageSets{{
    {"1.  Resistances", 0,
     {"Resistant to Paralysis", "Resistant to Magic", "Resistant to Poison", "Resistant to Fire",
      "Resistant to Frost", "Resistant to Shock", "Resistant to Disease", kUnnamed}},
    {"2.  Immunities", 1,
     {"Immune to Paralysis", "Immune to Magic", "Immune to Poison", "Immune to Fire",
      "Immune to Frost", "Immune to Shock", "Immune to Disease", kUnnamed}},
    {"3.  Low Tolerances", 2,
     {"Low Tolerance to Paralysis", "Low Tolerance to Magic", "Low Tolerance to Poison",
      "Low Tolerance to Fire", "Low Tolerance to Frost", "Low Tolerance to Shock",
      "Low Tolerance to Disease", kUnnamed}},
    {"4.  Critical Weaknesses", 3,
     {"Critical Weakness to Paralysis", "Critical Weakness to Magic", "Critical Weakness to Poison",
      "Critical Weakness to Fire", "Critical Weakness to Frost", "Critical Weakness to Shock",
      "Critical Weakness to Disease", kUnnamed}},
    {"5.  Mischellaneous Set #1", 4,
     {"Acute Hearing", "Athleticism", "Adrenalin Rush", "Inability to regen spell points",
      "Damage from sunlight", "Damage from holy places", "Light Powered Magery,No magic in Darkness",
      "Light Powered Magery,Lower Casting in Darkness"}},
    {"6.  Mischellaneous Set #2", 5,
     {"Dark Powered Magery,No magic in Daylight", "Dark Powered Magery,Lower Casting in Daylight",
      "Spell point 1 (for normal select 1&3 )", "Spell point 2 (for Int    select 3   )",
      "Spell point 3 (for 1.5x   select 1&2 )", "              (for 1.75x  select 2   )",
      "              (for 2x     select 1   )", "              (for 3x     select none)"}},
    {"7.  Rapid Healing", 6,
     {"Rapid Healing in Light", "Rapid Healing in Darkness", "Rapid Healing General", kUnnamed,
      kUnnamed, kUnnamed, kUnnamed, kUnnamed}},
    {"8.  Regeneration", 7,
     {"Regenerate in Light", "Regenerate in Darkness", "Regenerate while immersed in water",
      "Regenerate General", kUnnamed, kUnnamed, kUnnamed, kUnnamed}},
    {"9.  Spell Absorbtion", 9,
     {"Spell absorbtion in Light", "Spell absorbtion in Darkness", "Spell absorbtion General",
      kUnnamed, kUnnamed, kUnnamed, kUnnamed, kUnnamed}},
    {"A.  Bonuses & Phobias", 10,
     {"Bonus to Hit Undead", "Bonus to Hit Daedara", "Bonus to Hit Humanoid", "Bonus to Hit Animals",
      "Phobia vs. Undead", "Phobia vs. Daedara", "Phobia vs. Humanoid", "Phobia vs. Animals "}},
    {"B.  Forbidden Materials Set #1", 11,
     {"Forbidden Material Iron", "Forbidden Material Steel", "Forbidden Material Silver",
      "Forbidden Material Elven", "Forbidden Material Dwarven", "Forbidden Material Mithril",
      "Forbidden Material Adamantium", "Forbidden Material Ebony "}},
    {"C.  Forbidden Materials Set #2", 12,
     {"Forbidden Material Orcish", "Forbidden Material Daedaric", kUnnamed, kUnnamed, kUnnamed,
      kUnnamed, kUnnamed, kUnnamed}},
    {"D.  Weapon Expertise", 13,
     {"Expertise in Short Blade", "Expertise in Long Blade", "Expertise in Hand-to-Hand",
      "Expertise in Axe", "Expertise in Blunt-Weapons", "Expertise in Missle Weapons", kUnnamed,
      kUnnamed}},
    {"E.  Forbidden Weapons & Armor Set #1", 14,
     {"Forbidden Weaponry Short Blade", "Forbidden Weaponry Long Blade",
      "Forbidden Weaponry Hand-to-Hand", "Forbidden Weaponry Axe", "Forbidden Weaponry Blunt Weapons",
      "Forbidden Weaponry Missle Weapons", "Forbidden Armor Leather", "Forbidden Armor Chain "}},
    {"F.  Forbidden Weapons & Armor Set #2", 15,
     {"Forbidden Armor Plate", "Forbidden Shield Buckler", "Forbidden Shield Round Shield",
      "Forbidden Shield Kite Shield", "Forbidden Shield Tower Shield", kUnnamed, kUnnamed,
      kUnnamed}},
}};

// A row's key comes from its position alone, so a set that is moved or inserted needs the key in
// its text changed too.
static_assert(LabelsShowKeys(kAdvantageSets, &AdvantageSet::line));

/// The key after the last set's is accepted and opens nothing: the list is
/// simply drawn again.
constexpr std::size_t kRedrawRow = kAdvantageSets.size();

/// The column where a flag's state is written, whatever the label's length.
constexpr int kFlagStateColumn = 50;

}  // namespace

// The header states the count as a number of its own; a set added to the table must be counted
// there as well, or the build stops here.
static_assert(kAdvantageSets.size() == kAdvantageSetCount);

// The caller keeps set below kAdvantageSetCount; it is not checked here. The returned text views a
// string literal, so it stays valid for the whole run.
AdvantageSetLine AdvantageSetAt(std::size_t set) {
  return {kAdvantageSets[set].line, kAdvantageSets[set].byteIndex};
}

// Entry i takes the bit of value 2^i: 5 (binary 101) turns on entries 0 and 2 and leaves the other
// six off.
AdvantageFlags ByteToFlags(std::uint8_t value) {
  AdvantageFlags flags{};
  for (std::size_t i = 0; i < flags.size(); ++i) flags[i] = ((static_cast<unsigned>(value) >> i) & 1U) != 0;
  return flags;
}

// The inverse of ByteToFlags: entries 0 and 2 give 1 + 4 = 5, and a byte that goes through both
// comes back unchanged.
std::uint8_t FlagsToByte(const AdvantageFlags& flags) {
  unsigned value = 0;
  for (std::size_t i = 0; i < flags.size(); ++i)
    if (flags[i]) value |= 1U << i;
  // Eight flags add up to 255 at most, so the cast loses nothing.
  return static_cast<std::uint8_t>(value);
}

// A text shorter than the limit is copied whole, since substr stops at its end. The labels own
// their characters and do not depend on the texts afterwards.
AdvantageLabels MakeAdvantageLabels(const std::array<std::string_view, 8>& texts) {
  AdvantageLabels labels;
  for (std::size_t i = 0; i < labels.size(); ++i)
    labels[i] = std::string(texts[i].substr(0, kAdvantageLabelLength));
  return labels;
}

// Switches bits in a working copy, so an exception thrown while a key is read leaves flagByte as
// it was.
void ToggleAdvantageFlags(Console& console, std::uint8_t& flagByte, const AdvantageLabels& labels) {
  AdvantageFlags flags = ByteToFlags(flagByte);
  const std::string allowed = MenuChoices(flags.size());
  for (;;) {
    // The whole screen is drawn again after each key, so the states shown are those of the working
    // flags, not of flagByte.
    ClearScreen(console);
    WriteLine(console, " Which Advantage or Disadvantage to you wish to Toggle");
    WriteLine(console, " ");
    for (std::size_t i = 0; i < flags.size(); ++i) {
      Write(console, MenuKey(i));
      Write(console, ". ");
      Write(console, labels[i]);
      // The key and its dot take columns 1 to 3, so the longest text in the table, 46 characters,
      // ends at column 49, just before the state.
      GotoXY(console, kFlagStateColumn, WhereY(console));
      Write(console, flags[i] ? "       Enabled" : "                   ");
      WriteLine(console);
    }
    WriteLine(console, "0. Exit & Save");
    const char choice = ReadMenuChoice(console, allowed);
    if (choice == '0') break;
    // Keys count from 1 and entries from 0: key 3 switches entry 2, the bit of value 4.
    const auto flag = static_cast<std::size_t>(MenuIndex(choice));
    flags[flag] = !flags[flag];
  }
  // All eight bits go back, the unnamed ones too, so a bit the user did not switch keeps its
  // value.
  flagByte = FlagsToByte(flags);
}

void EditAdvantageSets(Console& console, CharacterRecord& record) {
  // Sixteen rows, one more than the table has: keys 1 to 9 and A to F open sets, and G is the
  // redraw row.
  const std::string allowed = MenuChoices(kRedrawRow + 1);
  for (;;) {
    ClearScreen(console);
    ShowCharacterHeader(console, record);
    WriteLine(console, " ");
    WriteLine(console, " Which Set do you wish to edit (0 to exit)");
    for (const AdvantageSet& set : kAdvantageSets) WriteLine(console, set.line);
    const char choice = ReadMenuChoice(console, allowed);
    if (choice == '0') return;
    const auto row = static_cast<std::size_t>(MenuIndex(choice));
    // This must come before the table is indexed: row 15 is one past the last set.
    if (row == kRedrawRow) continue;
    const AdvantageSet& set = kAdvantageSets[row];
    // The byte comes from the table, not from the key: key A is row 9 and edits byte 10. The
    // temporary labels live until the call returns, which is as long as the toggle screen needs
    // them.
    ToggleAdvantageFlags(console, record.advantageFlags[static_cast<std::size_t>(set.byteIndex)],
                         MakeAdvantageLabels(set.flagTexts));
  }
}

}  // namespace brimlo
