#pragma once
// Advantages and disadvantages: fifteen named sets, each one byte of a
// character's advantageFlags, and a screen that switches its eight bits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "savefile/character_record.h"

namespace brimlo {

/// The longest line text the toggle screen shows.
inline constexpr std::size_t kAdvantageLabelLength = 47;

/// The eight line texts of the toggle screen; entry i - 1 names flag i
/// (bit i - 1 of the byte). Each holds at most kAdvantageLabelLength
/// characters; a text of a single space is a bit without a name.
using AdvantageLabels = std::array<std::string, 8>;

/// The working flags of one byte; entry i - 1 is flag i, bit value 2^(i-1).
using AdvantageFlags = std::array<bool, 8>;

/// The number of sets the set screen lists.
inline constexpr std::size_t kAdvantageSetCount = 15;

/// Set `set` (0 to kAdvantageSetCount - 1, in screen order) as the set
/// screen lists it: its line ("1.  Resistances") and the byte of
/// advantageFlags it edits.
struct AdvantageSetLine {
  std::string_view line;
  int byteIndex;
};
AdvantageSetLine AdvantageSetAt(std::size_t set);

/// Flag i is on exactly when bit i - 1 of value is set.
AdvantageFlags ByteToFlags(std::uint8_t value);

/// The sum of 2^(i-1) over every flag i that is on.
std::uint8_t FlagsToByte(const AdvantageFlags& flags);

/// The labels for eight line texts, each cut to kAdvantageLabelLength.
AdvantageLabels MakeAdvantageLabels(const std::array<std::string_view, 8>& texts);

/// Shows the eight bits of flagByte under labels, "Enabled" beside those
/// that are on; keys 1 to 8 switch a bit, 0 stores the bits into flagByte
/// and returns. flagByte changes only on that 0.
void ToggleAdvantageFlags(Console& console, std::uint8_t& flagByte, const AdvantageLabels& labels);

/// Lists the fifteen sets under the record's header; a set's key opens the
/// toggle screen on its byte (set 9 edits byte 9; byte 8 is never touched),
/// G only redraws, 0 returns. Changes the record in memory only.
void EditAdvantageSets(Console& console, CharacterRecord& record);

}  // namespace brimlo
