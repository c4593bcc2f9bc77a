/*
 * Gives spell numbers their names and lets the user choose one from a full-screen list. The two
 * sides keep separate tables: SpellName looks in the array indexed by number, while PickSpell
 * shows fixed screen lines with spellings of their own. A spell added or renamed must therefore be
 * edited in both places. The picker stores the number and not the name, so a differing spelling in
 * the list has no effect on the enchantment's text.
 */
#include "enchantments/spell_names.h"

#include <array>
#include <string_view>

#include "console/field_editors.h"

namespace brimlo {

// The names the enchantment texts show, one a spell number from 0 up.
constexpr std::array<std::string_view, 100> SpellNames = {
    "ERROR",               // 0
    "Fenrik's Door Jam",   // 1
    "Bouyancy",            // 2
    "Frostbite",           // 3
    "Levitate",            // 4
    "Light",               // 5
    "Invisibility",        // 6
    "Wizard's Fire",       // 7
    "Shock",               // 8
    "Strength Leech",      // 9
    "Free Action",         // 10
    "Resist Cold",         // 11
    "Resist Fire",         // 12
    "Resist Shock",        // 13
    "Fireball",            // 14
    "Cure Poison",         // 15
    "Ice Bolt",            // 16
    "Shield",              // 17
    "Open",                // 18
    "Wizard Lock",         // 19
    "Ice Storm",           // 20
    "ERROR",               // 21
    "Spell Shield",        // 22
    "Silence",             // 23
    "Troll's Blood",       // 24
    "Fire Storm",          // 25
    "Resist Posion",       // 26
    "Spell Drain",         // 27
    "Far Silence",         // 28
    "Toxic Cloud",         // 29
    "Shalidor's Mirror",   // 30
    "Lightening",          // 31
    "God's Fire",          // 32
    "Wildfire",            // 33
    "Wizard Rend",         // 34
    "Medusa Gaze",         // 35
    "Force Bolt",          // 36
    "Slowfalling",         // 37
    "Jumping",             // 38
    "Spell Resistance",    // 39
    "Stamina",             // 40
    "Water Walking",       // 41
    "Water Breathing",     // 42
    "ERROR",               // 43
    "Chameleon",           // 44
    "Shadow Form",         // 45
    "Spell Reflection",    // 46
    "Spell Absorbtion",    // 47
    "ERROR",               // 48
    "Tongues",             // 49
    "Paralysis",           // 50
    "Sleep",               // 51
    "Vampiric Touch",      // 52
    "Hand of Sleep",       // 53
    "Magicka Leech",       // 54
    "Sphere of Negation",  // 55
    "Hand of Decay",       // 56
    "Banish Daedra",       // 57
    "Holy Word",           // 58
    "Null Magicka",        // 59
    "Balyna's Antidote",   // 60
    "Cure Disease",        // 61
    "Soul Trap",           // 62
    "ERROR",               // 63
    "Heal",                // 64
    "ERROR",               // 65
    "Spider's Touch",      // 66
    "Energy Leech",        // 67
    "ERROR",               // 68
    "ERROR",               // 69
    "ERROR",               // 70
    "!Nux Vomica",         // 71
    "!Arsenic",            // 72
    "!Moonseed",           // 73
    "!Drothweed",          // 74
    "!Somnalius",          // 75
    "!Pyrrhic Acid",       // 76
    "!Mage Bane",          // 77
    "!Thyrwort",           // 78
    "!Indulcet",           // 79
    "!Sursum",             // 80
    "!Quaesto Vil",        // 81
    "Orc Strength",        // 82
    "Wisdom",              // 83
    "Iron Will",           // 84
    "Nimbleness",          // 85
    "Feet of Notorgo",     // 86
    "Fortitude",           // 87
    "Charisma",            // 88
    "Jack of Trades",      // 89
    "Charm Mortal",        // 90
    "Calm Humanoid",       // 91
    "!Lycanthropy",        // 92
    "ERROR",               // 93
    "Recall",              // 94
    "ERROR",               // 95
    "ERROR",               // 96
    "Balyna's Balm",       // 97
    "Quiet Undead",        // 98
    "Tame",                // 99
};

namespace {

// The spell list as the editor shows it: four columns (from characters 1,
// 20, 40 and 62) of the named spells in rising order, with the list's own
// spellings.
constexpr std::array<std::string_view, 22> kSpellListLines = {
    "1.Fenriks Door Jam 24.Trolls Blood     47.Spell Absorbtion   75.!Somnalius",
    "2.Bouyancy         25.Fire Storm       49.Tongues            76.!Pyrrhic Acid",
    "3.Frostbite        26.Resist Poison    50.Paralysis          77.!Mage Bane",
    "4.Levitate         27.Spell Drain      51.Sleep              78.!Thyrwort",
    "5.Light            28.Far Silence      52.Vampiric Touch     79.!Indulcet",
    "6.Invisibitity     29.Toxic Cloud      53.Hand of Sleep      80.!Sursum",
    "7.Wizards Fire     30.Shalidors Mirror 54.Magicka Leech      81.!Quaesto Vil",
    "8.Shock            31.Lightening       55.Sphere of Negation 82.Orc Strength",
    "9.Strength Leech   32.Gods Fire        56.Hand of Decay      83.Wisdom",
    "10.Free Action     33.Wildfire         57.Banish Daedra      84.Iron Will",
    "11.Resist Cold     34.Wizard Rend      58.Holy Word          85.Nimbleness",
    "12.Resist Fire     35.Medusa Gaze      59.Null Magicka       86.Feet of Notorgo",
    "13.Resist Shock    36.Force Bolt       60.Balynas Antidote   87.Fortitude",
    "14.Fireball        37.Slowfalling      61.Cure Disease       88.Charisma",
    "15.Cure Poison     38.Jumping          62.Soul Trap          89.Jack of Trades",
    "16.Ice Bolt        39.Spell Resistance 64.Heal               90.Charm Mortal",
    "17.Shield          40.Stamina          66.Spiders Touch      91.Calm Humanoid",
    "18.Open            41.Water Walking    67.Energy Leech       92.!Lycanthropy",
    "19.Wizard Lock     42.Water Breathing  71.!Nux Vomica        94.Recall",
    "20.Ice Storm       44.Chameleon        72.!Arsenic           97.Balynas Balm",
    "22.Spell Shield    45.Shadow Form      73.!Moonseed          98.Quiet Undead",
    "23.Silence         46.Spell Reflection 74.!Drothweed         99.Tame",
};

// Numbers past the table up to this one read "ERROR"; above it a name is
// left as the caller set it.
constexpr std::uint16_t kLastErrorNumber = 255;

}  // namespace

// The caller must set the text beforehand, since it is both input and fallback.
// DescribeEnchantment puts the slot's decimal number there, so a spell number without a name still
// shows something that identifies the slot. The number is unsigned, so the two tests cover it from
// 0 up.
void SpellName(std::uint16_t number, std::string& text) {
  // Three ranges follow from the table's 100 entries: 14 gives "Fireball", 150 gives "ERROR", and
  // 300 leaves the text as it came in.
  if (number < SpellNames.size()) {
    // Numbers inside the table can give "ERROR" as well, such as 0 and 21. These entries hold
    // their places so that each later name stays at its own index.
    text = SpellNames[number];
  } else if (number <= kLastErrorNumber) {
    // This overwrites the caller's text, so from 100 to 255 the slot number is lost from the
    // description, unlike above 255.
    text = "ERROR";
  }
}

// The choice comes back through the reference, and EditEnchantment then stores it in the high half
// of the slot: spell 14 with type code 0 becomes 917504, which reads "Casts W/U Fireball".
void PickSpell(Console& console, std::uint16_t& spell) {
  ClearScreen(console);
  // The 22 lines hold 88 spells, four to a line, which are the table's entries other than its
  // twelve "ERROR" ones. With the note and the prompt below them the screen uses 24 of its 25
  // rows, so the list has room for one more line at most.
  for (const std::string_view line : kSpellListLines) WriteLine(console, line);
  WriteLine(console, "All others are either Error or Not known");
  // There is no move of the cursor between this prompt and the field, so anything written between
  // them would shift where the field opens.
  Write(console, "Which one: ");
  // Whatever the caller passed in is replaced, so the field begins with 1, the first spell listed,
  // and not with the 0 that EditEnchantment sets.
  spell = 1;
  // Unlike PickParameter, this asks once and compares the number with no maximum. Numbers missing
  // from the list can therefore reach the slot, and SpellName has an outcome for each of them.
  EditWordField(console, 4, spell);
}

}  // namespace brimlo
