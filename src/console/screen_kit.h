#pragma once
// The screen kit every screen draws with: a fixed-width label followed by its
// value, and the lookup that turns a code into a name or "Unknown".
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/console.h"

namespace brimlo {

/// Writes `label` (which carries its own padding), then `value`, and ends the line.
void WriteLabeledText(Console& console, std::string_view label, std::string_view value);

/// Writes `label`, then `value` in decimal with "-" when negative and no
/// padding, and ends the line. Unsigned fields pass their unsigned value.
void WriteLabeledNumber(Console& console, std::string_view label, std::int64_t value);

/// The entry of `names` for `code`, or "Unknown" when the table holds no such entry.
std::string_view NameOrUnknown(std::span<const std::string_view> names, std::size_t code);

}  // namespace brimlo
