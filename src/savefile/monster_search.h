#pragma once
// The search for every monster record of a save.
#include <cstdint>
#include <optional>

#include "savefile/character_record.h"
#include "savefile/found_record_list.h"
#include "savefile/record_scan.h"
#include "savefile/record_search.h"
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
/// What a scan's thread makes of a monster hit at anchor from the bytes
/// around it: the record, kLoadFromFile, or kPassOver for an anchor too
/// early in the file for a character record.
HitLoad PrepareMonsterHit(RecordOffset anchor, std::uint8_t trigger, const FileBytes& view, CharacterRecord& record);
/// The record of a hit that runs past those bytes, read from the file; none
/// when one of its texts runs to the end of the file.
std::optional<CharacterRecord> LoadMonsterHitFromFile(SaveFile& file, TextEndFinder& textEnds, RecordOffset anchor,
                                                      std::uint8_t trigger);

std::int32_t SearchMonsterRecords(SaveFile& file, FoundRecordList<CharacterRecord>& list,
                                  const ScanProgress& progress, const ScanOptions& options = {},
                                  const NotePattern& note = {});

}  // namespace brimlo
