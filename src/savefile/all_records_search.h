#pragma once
// The one pass over a save that finds the player, every item and every
// monster at once, so the editors opened after it need not read the save
// again.
#include <optional>

#include "savefile/character_record.h"
#include "savefile/found_record_list.h"
#include "savefile/item_record.h"
#include "savefile/record_scan.h"
#include "savefile/save_file.h"

namespace brimlo {

/// What the pass found. items and monsters hold what SearchItemRecords and
/// SearchMonsterRecords would find, when complete.
struct AllRecords {
  std::optional<RecordOffset> player;  // the player's anchor, as SearchPlayerRecord finds it
  FoundRecordList<ItemRecord> items;
  FoundRecordList<CharacterRecord> monsters;
  /// False when the pass failed (a read failed, the file shrank) after it
  /// had found the player: items and monsters are then empty, and an
  /// editor's own search will meet the failure again and report it.
  bool complete = false;
};

/// Scans the open save once for the three patterns, into found. The player's progress
/// is told as SearchPlayerRecord tells it, ending at the player's figure,
/// though the pass goes on to the end for the items and the monsters. The
/// notes, when given, are told each kept hit's trigger and pattern bytes,
/// each kind in ascending order. A failure before the player is found
/// ends the pass with its RuntimeError, as the player search's would.
void SearchAllRecords(SaveFile& file, AllRecords& found, const ScanProgress& playerProgress,
                      const ScanOptions& options, const NotePattern& notePlayer, const NotePattern& noteItem,
                      const NotePattern& noteMonster);

}  // namespace brimlo
