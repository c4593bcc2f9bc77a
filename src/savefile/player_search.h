#pragma once
// The search for the player's character record.
#include <optional>
#include <string>

#include "console/console.h"
#include "savefile/save_file.h"

namespace brimlo {

/// Clears the screen, writes "Searching for Player Data (this might take a
/// while)" and scans the save for the first player pattern (trigger 0x04 or
/// 0x6A) at positions 0 through size - 3000, showing "Searching Offset: N"
/// at column 1, row 3, where N ends on the last multiple of 256 examined.
/// Returns the anchor (trigger + 4) of the first match, or nothing. A match
/// whose anchor is below 216 cannot be a record (its location fields would lie
/// before the file) and is passed over.
std::optional<RecordOffset> SearchPlayerRecord(Console& console, const std::string& savePath);

}  // namespace brimlo
