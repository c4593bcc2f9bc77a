#pragma once
// The names of the 35 skill numbers, shared by the record's skills, its
// important skills and the skill screens.
#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "savefile/character_record.h"

namespace brimlo {

/// Skill number (0 to 34) to its name.
inline constexpr std::array<std::string_view, kSkillCount> SkillNames = {
    "Medical",          // 0
    "Etiquette",        // 1
    "Streetwise",       // 2
    "Jumping",          // 3
    "Orcish",           // 4
    "Harpy",            // 5
    "Giantish",         // 6
    "Dragonish",        // 7
    "Nymph",            // 8
    "Daedric",          // 9
    "Spriggan",         // 10
    "Centauran",        // 11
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
    "Blunt",            // 32
    "Archery",          // 33
    "Critical Strike",  // 34
};

/// Writes the name of skill number `number` at the cursor, or "Unknown" for
/// 35 to 255, and ends the line.
void WriteSkillName(Console& console, std::uint8_t number);

}  // namespace brimlo
