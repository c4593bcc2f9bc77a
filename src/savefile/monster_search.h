#pragma once
// The search for every monster record of a save.
#include <cstdint>

#include "savefile/character_record.h"
#include "savefile/found_record_list.h"
#include "savefile/record_scan.h"
#include "savefile/save_file.h"

namespace brimlo {

/// Empties list, then scans the open save for every monster pattern (trigger
/// 0x2F) at positions 0 through size - 700, loads each hit's character record
/// and adds it under its anchor. A hit is passed over when it cannot be a
/// whole record: its anchor below 216 (its location fields would lie before
/// the start of the file), or its name or class running to the end of the
/// file without a zero byte. progress is told how far the scan has come (see
/// ScanProgress); options say how the scan runs (the defaults serve the
/// program); note, when given, is told each kept hit's trigger and pattern
/// bytes. Returns the number of monsters found.
std::int32_t SearchMonsterRecords(SaveFile& file, FoundRecordList<CharacterRecord>& list,
                                  const ScanProgress& progress, const ScanOptions& options = {},
                                  const NotePattern& note = {});

}  // namespace brimlo
