#pragma once
// The player info screen: name, class, race, sex, face, speed, level-up
// values and the five reputations of one character, with its race and speed
// pickers and name writers.
#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "savefile/character_record.h"

namespace brimlo {

/// Race code (0 to 10) to its name; codes 11 to 255 have none.
inline constexpr std::array<std::string_view, 11> RaceNames = {
    "Breton",    // 0
    "Redguard",  // 1
    "Nord",      // 2
    "Dark Elf",  // 3
    "High Elf",  // 4
    "Wood Elf",  // 5
    "Khajiit",   // 6
    "Argonain",  // 7
    "Vampire",   // 8
    "Werewolf",  // 9
    "Wereboar",  // 10
};

/// Speed setting (0 to 4) to its name; codes 5 to 255 have none.
inline constexpr std::array<std::string_view, 5> SpeedNames = {
    "Fastest",  // 0
    "Faster",   // 1
    "Average",  // 2
    "Slower",   // 3
    "Slowest",  // 4
};

/// Sex value modulo 2 to its name.
inline constexpr std::array<std::string_view, 2> SexNames = {
    "Male",    // 0
    "Female",  // 1
};

/// The player info screen on `record`, drawn again after every action, until
/// "0". Keys 1 to 9 and A to E (a to e alike) edit name, class, race, second
/// race, sex (a toggle: 1 becomes 0, anything else 1), face number, speed,
/// level-up modifier, hit points at level up and the reputations with the
/// Underworld, Nobility, Scholars, Merchants and Commoners. Changes go
/// straight into `record`; no other field of it is touched.
void EditPlayerInfo(Console& console, CharacterRecord& record);

/// Clears the screen, names the current race of `code`, lists the eleven
/// races and stores the one chosen (0 to 9, A or a for 10). There is no way
/// out without choosing.
void PickRace(Console& console, std::uint8_t& code);

/// Clears the screen, lists the five speeds and stores the one chosen (0 to 4).
void PickSpeed(Console& console, std::uint8_t& code);

/// Writes the race name of `code` ("Unknown" past 10) at the cursor and ends the line.
void WriteRaceName(Console& console, std::uint8_t code);

/// Writes the speed name of `code` ("Unknown" past 4) at the cursor and ends the line.
void WriteSpeedName(Console& console, std::uint8_t code);

}  // namespace brimlo
