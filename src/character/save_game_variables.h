#pragma once
// The save game variables screen: hit points, magic points, fatigue, level,
// transportation, gold and map location of one character.
#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "savefile/character_record.h"

namespace brimlo {

/// Transportation code (0 to 3) to its name; 0 and 1 are both on foot, and
/// codes 4 to 255 have none.
inline constexpr std::array<std::string_view, 4> TransportNames = {
    "Foot",   // 0
    "Foot",   // 1
    "Horse",  // 2
    "Cart",   // 3
};

/// The save game variables screen on `record`, drawn again after every
/// action, until "0". Keys 1 to 8 and A to C (a to c alike) edit current,
/// base and max hit points, magic points, fatigue, level, transportation,
/// gold and the X, Y and Z location; 9 is not accepted. Changes go straight
/// into `record`; no other field of it is touched.
void EditSaveGameVariables(Console& console, CharacterRecord& record);

/// Clears the screen and lists the three modes: "1" stores 0 (foot), "2"
/// stores 2 (horse), "3" stores 3 (cart); "0" leaves `code` as it was. The
/// picker never stores 1.
void PickTransport(Console& console, std::uint8_t& code);

/// Writes the transportation name of `code` ("Unknown" past 3) at the cursor
/// and ends the line.
void WriteTransportName(Console& console, std::uint8_t code);

}  // namespace brimlo
