#pragma once
// The search for the player's character record.
#include <optional>

#include "savefile/record_scan.h"
#include "savefile/save_file.h"

namespace brimlo {

/// Scans the open save for the first player pattern (trigger 0x04 or 0x6A)
/// at positions 0 through size - 3000 and returns its anchor (trigger + 4),
/// or nothing. progress is told how far the scan has come, as ScanProgress
/// says, its last figure the last multiple of 256 examined. A match
/// whose anchor is below 216 cannot be a record (its location fields would
/// lie before the file) and is passed over. options say how the scan runs
/// (the defaults serve the program). note, when given, is told the hit's
/// trigger and pattern bytes.
std::optional<RecordOffset> SearchPlayerRecord(SaveFile& file, const ScanProgress& progress,
                                               const ScanOptions& options = {}, const NotePattern& note = {});

}  // namespace brimlo
