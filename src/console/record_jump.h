#pragma once
// The record browsers' two keys for a save with thousands of records: "/"
// finds a record by its text, "#" goes to a record by its number.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace brimlo {

/// The line that names the two keys, on the browsers' bottom row.
inline constexpr std::string_view kRecordJumpKeys = "/ Find   # Go to number";
inline constexpr int kRecordJumpKeysRow = 25;
/// The longest text "/" takes.
inline constexpr int kFindTextLength = 32;

/// What a browser keeps between its keys: the last text searched in this
/// run (the caller's, kept from one visit of the browser to the next), and
/// the line that tells what the last key could not do, shown until the next
/// choice.
struct RecordJumps {
  std::string& lastFind;
  std::string message;
};

/// After a browser screen is drawn, with the cursor where the choice is to
/// be typed: writes the keys' line on the bottom row and the message, if
/// any, on the row below the cursor, then puts the cursor back. The message
/// is shown once.
void WriteRecordJumpLines(Console& console, RecordJumps& jumps);

/// For "/", at the start of the row below the choice: asks "Find: " in a
/// field of up to 32 characters preset with the last text, and returns the
/// text, which is kept as the last one.
const std::string& AskFindText(Console& console, RecordJumps& jumps);

/// For "#": asks "Go to number: " in a field as wide as `count` is long and
/// returns the number typed, or none for anything that is not a number ("-"
/// then digits, or digits); the text typed is in `typed`.
std::optional<std::int64_t> AskRecordNumber(Console& console, std::int32_t count, std::string& typed);

/// True when `part` stands anywhere in `text`, letters compared without
/// regard to case (A to Z as a to z, and the code page 437 capitals that
/// have a small letter there, É as é, Ü as ü, Ñ as ñ...). An empty part
/// stands everywhere.
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

}  // namespace brimlo
