#pragma once
// Save: the one owner of the save a run edits. Every read and every write
// of SAVETREE.DAT in a run goes through it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/scan_progress.h"
#include "savefile/character_record.h"
#include "savefile/found_record_list.h"
#include "savefile/host.h"
#include "savefile/item_record.h"
#include "savefile/kept_record.h"
#include "savefile/known_bytes.h"
#include "savefile/record_pattern.h"
#include "savefile/save_file.h"

namespace brimlo {

using ItemList = FoundRecordList<ItemRecord>;
using MonsterList = FoundRecordList<CharacterRecord>;

/// The player's record as found: its anchor, and the record as loaded and
/// as edited.
struct FoundPlayer {
  RecordOffset anchor;
  KeptRecord<CharacterRecord> record;
};

/// One record a store writes: where, as loaded, and as it stands now.
template <typename Record>
struct Written {
  RecordOffset anchor;
  const Record* loaded;
  const Record* shown;
};

/// Records of a store that lie near one another, read (and written) at
/// once: records[first] to records[last - 1], over stretch.
struct RecordGroup {
  std::size_t first;
  std::size_t last;
  ByteSpan stretch;
};

/// The save a run edits, made by start-up from its path, the host and the
/// backup option. Each Find opens the file, checks that it is still the file
/// the run knows (the first opening keeps its identity: same file, size and
/// modification time), scans it, loads what it found and closes it; no file
/// stays open between calls. The Save keeps the bytes each record found
/// lies in, as the run last read or wrote them.
///
/// StoreChanged is the only way bytes reach the file; see Store in save.cpp
/// for its steps. A save that changed under the run fails with
/// kSaveChanged (120), having written nothing; a failure once bytes may have
/// reached the file adds to its place that the save may be partly written,
/// and where its backup is.
class Save {
 public:
  /// host must outlive the Save.
  Save(std::string path, const Host& host, bool backUp);

  /// The first player pattern (its anchor at byte 216 or later) and its
  /// record, or nothing. progress is told 0, how far the search has come,
  /// and last the figure it ended on (where the player was found). The same
  /// pass finds every item and every monster and keeps them for the first
  /// FindItems and the first FindMonsters, as long as the run writes
  /// nothing into the save before them.
  std::optional<FoundPlayer> FindPlayer(const ScanProgress& progress);
  /// Every item, or every monster, of the save, in file order: what
  /// FindPlayer kept (the file is only opened, to check it is the one the
  /// run read, and progress told the search's first and last figures), else
  /// what a search of the file finds.
  ItemList FindItems(const ScanProgress& progress);
  MonsterList FindMonsters(const ScanProgress& progress);

  /// Writes the player's record when it changed; returns whether it did.
  bool StoreChanged(const FoundPlayer& player);
  /// Writes the records of the list that changed, first to last, each at its
  /// own anchor. An unchanged record is not written (its store would zero
  /// the bytes after its texts' terminators for nothing), unless its bytes
  /// overlap bytes written before it in this write-back: it is then written
  /// after them, so the file holds in those bytes what writing every record
  /// from first to last would leave. Returns how many records it wrote.
  int StoreChanged(const ItemList& items);
  int StoreChanged(const MonsterList& monsters);

  const std::string& Path() const { return path_; }
  /// The backup's path: "SAVETREE.BAK" in the save's directory, or the
  /// entry already there of that name in another case.
  std::string BackupPath() const;

 private:
  template <typename Record>
  void Store(const std::vector<Written<Record>>& records, KnownBytes& known, const RecordPattern& pattern);
  template <typename Record>
  void CheckRecords(SaveFile& file, const std::vector<Written<Record>>& records,
                    const std::vector<RecordGroup>& groups, KnownBytes& known, const RecordPattern& pattern);
  template <typename Record>
  RecordOffset WriteRecords(SaveFile& file, const std::vector<Written<Record>>& records,
                            const std::vector<RecordGroup>& groups);
  void RequireWrittenInPlace(SaveFile& file, RecordOffset size);
  template <typename Record>
  int StoreList(const FoundRecordList<Record>& list, KnownBytes& known, const RecordPattern& pattern);
  template <typename Take>
  auto SearchAgain(bool items, const ScanProgress& progress, Take take);
  template <typename List>
  List TakeKept(std::optional<List>& kept, RecordOffset bound, const ScanProgress& progress);

  void OpenChecked(SaveFile& file);
  void RequireUnchanged(SaveFile& file, bool checkPath);
  void BackUp(SaveFile& file);
  [[noreturn]] void FailChanged(SaveFile& file, const std::string& place, const std::string& why);

  std::string path_;
  const Host& host_;
  bool backUp_;
  bool backedUp_ = false;
  std::string backupPath_;  // where the run's backup is made: BackupPath() as its store found it
  /// The file as the run last read or wrote it; none before the first opening.
  std::optional<FileIdentity> identity_;
  KnownBytes knownPlayer_;
  KnownBytes knownItems_;
  KnownBytes knownMonsters_;
  /// The lists FindPlayer's pass found, until handed out or a write.
  std::optional<ItemList> keptItems_;
  std::optional<MonsterList> keptMonsters_;
};

}  // namespace brimlo
