#pragma once
// Save: the one owner of the save a run edits. Every read and every write
// of SAVETREE.DAT in a run goes through it.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "savefile/character_record.h"
#include "savefile/found_record_list.h"
#include "savefile/host.h"
#include "savefile/item_record.h"
#include "savefile/kept_record.h"
#include "savefile/record_pattern.h"
#include "savefile/record_scan.h"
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

/// The save a run edits, made by start-up from its path, the host and the
/// backup option. Each Find opens the file, checks that it is still the file
/// the run knows (the first opening keeps its identity), scans it, loads
/// what it found and closes it; no file stays open between calls.
/// StoreChanged is the only way bytes reach the file. It writes the records
/// that differ from what was loaded (and the records they overlap, see
/// below), and only the bytes their fields cover, in this order:
///   1. hold the ending signals and Ctrl-Z until the file is closed;
///   2. open the save and check its identity (the file the run last read or
///      wrote: same file, size and modification time);
///   3. check each record about to be written against what this run knows
///      of the file: the pattern bytes it read there, with its own writes
///      laid over them, so a change this run made is never taken for
///      another program's;
///   4. on the run's first write, back the save up: a copy made from the
///      descriptor opened in step 2 (on a thread of its own, while the
///      records are laid out in memory), fsynced, then renamed over
///      SAVETREE.BAK once the save is seen unchanged, before the first byte
///      goes to the save;
///   5. check the identity again, and that the path still leads to the same
///      file, right before the first write;
///   6. write, close, and keep the identity the run's writes left.
/// A save that changed under the run fails with kSaveChanged (120), having
/// written nothing; a failure once bytes may have reached the file adds to
/// its place that the save may be partly written, and where its backup is.
class Save {
 public:
  /// host must outlive the Save.
  Save(std::string path, const Host& host, bool backUp);

  /// The first player pattern and its record, or nothing; progress as
  /// SearchPlayerRecord tells it. The same pass over the file finds every
  /// item and every monster and keeps them for the first FindItems and the
  /// first FindMonsters, as long as the run writes nothing into the save
  /// before them.
  std::optional<FoundPlayer> FindPlayer(const ScanProgress& progress, const ScanOptions& options = {});
  /// Every item, or every monster, of the save, in file order: what
  /// FindPlayer kept (the file is only opened, to check it is the one the
  /// run read, and progress told the search's first and last figures), else
  /// what a search of the file finds.
  ItemList FindItems(const ScanProgress& progress, const ScanOptions& options = {});
  MonsterList FindMonsters(const ScanProgress& progress, const ScanOptions& options = {});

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
  /// True once the run's backup was made.
  bool BackedUp() const { return backedUp_; }

  /// The backup's path: "SAVETREE.BAK" in the save's directory, or the
  /// entry already there of that name in another case.
  std::string BackupPath() const;

 private:
  /// A record's pattern bytes as this run knows them, by its trigger. A
  /// search keeps only those other than its record implies (a name's field
  /// with more after its zero byte, say); for the rest the record as loaded
  /// tells them, until a write of the run reaches them.
  struct KnownPattern {
    RecordOffset trigger;
    PatternBytes bytes;
  };
  using KnownPatterns = std::vector<KnownPattern>;  // ascending triggers
  /// The list a store writes: its kept patterns, and watch(at, bytes,
  /// count), which keeps them up with each run the store writes.
  struct StoredList {
    KnownPatterns* known = nullptr;
    std::function<void(RecordOffset at, const std::uint8_t* bytes, std::size_t count)> watch;
  };

  /// Opens and checks the save, runs search(file, list, note) with note
  /// keeping each hit's pattern bytes unless its record implies them,
  /// closes.
  template <typename List, typename Search>
  List FindRecords(KnownPatterns& knownInto, Search search);
  /// Hands out a list FindPlayer kept, once.
  template <typename List>
  List TakeKept(std::optional<List>& kept, const RecordPattern& pattern, const ScanProgress& progress);
  template <typename Payload, typename Spans, typename StoreRecord>
  int StoreList(const FoundRecordList<Payload>& list, KnownPatterns& known, Spans spans, StoreRecord store);
  template <typename Implied, typename Write>
  void Store(const std::vector<RecordOffset>& anchors, const KnownPatterns& known, Implied holdsImplied,
             const StoredList& stored, Write write);

  void OpenChecked(SaveFile& file);
  void RequireUnchanged(SaveFile& file, bool checkPath);
  template <typename Implied>
  void RequireKnownRecords(SaveFile& file, const KnownPatterns& known, Implied holdsImplied,
                           const std::vector<RecordOffset>& anchors);
  void WatchOwnWrites(SaveFile& file, const StoredList& stored);
  [[noreturn]] void FailChanged(SaveFile& file, const std::string& why);

  std::string path_;
  const Host& host_;
  bool backUp_;
  bool backedUp_ = false;
  std::string backupPath_;  // where the run's backup is made: BackupPath() as its store found it
  /// The file as the run last read or wrote it; none before the first opening.
  std::optional<FileIdentity> identity_;
  KnownPatterns knownPlayer_;
  KnownPatterns knownItems_;
  KnownPatterns knownMonsters_;
  /// The lists FindPlayer's pass found, until handed out or a write.
  std::optional<ItemList> keptItems_;
  std::optional<MonsterList> keptMonsters_;
};

}  // namespace brimlo
