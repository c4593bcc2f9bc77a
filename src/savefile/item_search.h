#pragma once
// The search for every item record of a save.
#include <cstdint>
#include <optional>

#include "savefile/found_record_list.h"
#include "savefile/item_record.h"
#include "savefile/record_scan.h"
#include "savefile/record_search.h"
#include "savefile/save_file.h"

namespace brimlo {

/// Empties list, then scans the open save for every item pattern (trigger
/// 0x34 owned or 0x2B on a shelf) at positions 0 through size - 700, loads
/// each hit's record with its ownerTag set to the trigger byte, and adds it
/// under its anchor. A hit whose name runs to the end of the file without a
/// zero byte is no record and is passed over. progress is told how far the
/// scan has come (see ScanProgress); options say how the scan runs (the
/// defaults serve the program); note, when given, is told each kept hit's trigger and pattern
/// bytes. Returns the number of items found.
/// What a scan's thread makes of an item hit at anchor from the bytes
/// around it: the record, with ownerTag the trigger byte, or kLoadFromFile.
HitLoad PrepareItemHit(RecordOffset anchor, std::uint8_t trigger, const FileBytes& view, ItemRecord& record);
/// The record of a hit that runs past those bytes, read from the file; none
/// when its name runs to the end of the file.
std::optional<ItemRecord> LoadItemHitFromFile(SaveFile& file, TextEndFinder& textEnds, RecordOffset anchor,
                                              std::uint8_t trigger);

std::int32_t SearchItemRecords(SaveFile& file, FoundRecordList<ItemRecord>& list, const ScanProgress& progress,
                               const ScanOptions& options = {}, const NotePattern& note = {});

}  // namespace brimlo
