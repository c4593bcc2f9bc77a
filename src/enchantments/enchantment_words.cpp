/*
 * Supplies the words that DescribeEnchantment picks by parameter for types 10 and 15. The header
 * comes first because its extern declarations give these constexpr arrays external linkage,
 * letting the description table refer to them.
 */
#include "enchantments/enchantment_words.h"

#include <array>
#include <string_view>

namespace brimlo {

// Parameter 34 with type 10 is slot 2228234 and reads "Enhance skill Critical Strike". The order
// must stay that of kGroup11Lines, or the editor would store one skill and the text would name
// another.
constexpr std::array<std::string_view, 35> EnchantmentSkillWords = {
    "Medical",          // 0
    "Etiquette",        // 1
    "Streetsmart",      // 2
    "Jumping",          // 3
    "Orcish",           // 4
    "Harpy",            // 5
    "Giantish",         // 6
    "Dragonish",        // 7
    "Nymph",            // 8
    "Daedric",          // 9
    "Spriggan",         // 10
    "Centurian",        // 11
    "Impish",           // 12
    "Lockpicking",      // 13
    "Mercantile",       // 14
    "Pickpocket",       // 15
    "Stealth",          // 16
    "Swimming",         // 17
    "Climbing",         // 18
    "Backstabbing",     // 19
    "Dodging",          // 20
    "Running",          // 21
    "Destruction",      // 22
    "Restoration",      // 23
    "Illusion",         // 24
    "Alteration",       // 25
    "Thaumaturgy",      // 26
    "Mysticism",        // 27
    "Short Blade",      // 28
    "Long Blade",       // 29
    "Hand to Hand",     // 30
    "Axe",              // 31
    "Blunt Weapon",     // 32
    "Archery",          // 33
    "Critical Strike",  // 34
};

// The order must match kGroup16Lines. Leaving a word out still compiles: the later ones move down
// by one and the last element becomes an empty string. Changing the size means changing the header
// too. Parameter 39 reads "Soul Bound Horse", while 40 is past the end and shows the slot number
// 2621455 after the prefix.
constexpr std::array<std::string_view, 40> SoulBoundCreatureWords = {
    "Rat",               // 0
    "Imp",               // 1
    "Spriggan",          // 2
    "Giant Bat",         // 3
    "Grizzley Bear",     // 4
    "Sabertooth Tiger",  // 5
    "Spider",            // 6
    "Orc",               // 7
    "Centaur",           // 8
    "Werewolf",          // 9
    "Nymph",             // 10
    "Slaughter Fish",    // 11
    "Orc Seargent",      // 12
    "Harpy",             // 13
    "Wereboar",          // 14
    "Skeletal Warrior",  // 15
    "Giant",             // 16
    "Zombie",            // 17
    "Ghost",             // 18
    "Mummy",             // 19
    "Giant Scorpian",    // 20
    "Orc Shaman",        // 21
    "Gargoyle",          // 22
    "Wraith",            // 23
    "Orc Warlord",       // 24
    "Frost Daedra",      // 25
    "Fire Daedra",       // 26
    "Daedroth",          // 27
    "Vampire",           // 28
    "Deadra Seducer",    // 29
    "Ancient Vampire",   // 30
    "Deadra Lord",       // 31
    "Lich",              // 32
    "Ancient Lich",      // 33
    "Dragonling",        // 34
    "Fire Antrioch",     // 35
    "Earth Antrioch",    // 36
    "Air Antrioch",      // 37
    "Water Antrioch",    // 38
    "Horse",             // 39
};

}  // namespace brimlo
