#include "savefile/save.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/defer_interrupts.h"
#include "base/runtime_error.h"
#include "savefile/host_paths.h"
#include "savefile/record_scan.h"

namespace brimlo {
namespace {

constexpr const char* kBackupName = "SAVETREE.BAK";
constexpr std::size_t kCopyBlockSize = 64 * 1024;
// A store's check reads the records lying near one another with one read
// of at most kLongestRead bytes, when no more than kReadGap bytes lie
// between them.
constexpr RecordOffset kReadGap = 64 * 1024;
constexpr RecordOffset kLongestRead = 1024 * 1024;

// The directory part of a path, with its '/', or "" for a bare name.
std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Why the file as it stands now is not the one the run knows, or "".
std::string WhyChanged(const FileIdentity& now, const FileIdentity& known) {
  if (now.device != known.device || now.file != known.file) return "another file is there now";
  if (now.size != known.size) {
    return "its size is " + std::to_string(now.size) + " bytes, not " + std::to_string(known.size);
  }
  if (now.modifiedSeconds != known.modifiedSeconds || now.modifiedNanoseconds != known.modifiedNanoseconds) {
    return "it was written by another program";
  }
  return "";
}

// Each record kind's fields, through its one walk.
void SpansOf(RecordOffset anchor, const ItemRecord& item, std::vector<ByteSpan>& into) {
  ItemRecordSpans(anchor, item, into);
}
void SpansOf(RecordOffset anchor, const CharacterRecord& character, std::vector<ByteSpan>& into) {
  CharacterRecordSpans(anchor, character, into);
}
void Lay(FileStretch& into, RecordOffset anchor, const ItemRecord& item) { LayItemRecord(into, anchor, item); }
void Lay(FileStretch& into, RecordOffset anchor, const CharacterRecord& character) {
  LayCharacterRecord(into, anchor, character);
}
ByteSpan HullOf(RecordOffset anchor, const ItemRecord& item, ByteSpan start) {
  return ItemRecordHull(anchor, item, start);
}
ByteSpan HullOf(RecordOffset anchor, const CharacterRecord& character, ByteSpan start) {
  return CharacterRecordHull(anchor, character, start);
}

// The backup's copy under way: the slot directory's descriptor and the
// temporary file in it, removed again through that descriptor (so also
// when the directory was moved meanwhile) unless it was renamed into place.
class BackupCopy {
 public:
  BackupCopy(const Host& host, const std::string& savePath, const std::string& backupPath)
      : host_(host), savePath_(savePath), backupPath_(backupPath),
        name_(backupPath.substr(DirectoryOf(backupPath).size())) {}
  ~BackupCopy() {
    if (copy_ >= 0) host_.close(copy_);
    if (!temporaryName_.empty()) host_.unlinkat(directory_, temporaryName_.c_str());
    if (directory_ >= 0) host_.close(directory_);
  }
  BackupCopy(const BackupCopy&) = delete;
  BackupCopy& operator=(const BackupCopy&) = delete;

  // Opens the backup's directory and removes the temporary copies a run
  // killed while it made one left among its names (the backup's name, a
  // dot, and six letters or digits), as far as the system lets it: they are
  // no one's.
  void OpenDirectory(const std::vector<std::string>& names) {
    const std::string directory = DirectoryOf(backupPath_);
    directory_ = Retried([&] { return host_.open(directory.empty() ? "." : directory.c_str(), OpenFor::kDirectory); });
    if (directory_ < 0) Fail(errno, HostOperation::kOpen, "opening its directory");
    for (const std::string& entry : names) {
      if (IsLeftover(entry)) Retried([&] { return host_.unlinkat(directory_, entry.c_str()); });
    }
  }

  // Copies size bytes of the open save at fd into a new temporary file in
  // the backup's directory with the save's permissions, and flushes it.
  void Copy(int fd, RecordOffset size, std::uint32_t permissions) {
    std::string temporary;
    copy_ = Retried([&] {
      temporary = name_ + ".XXXXXX";
      return host_.mkstempat(directory_, temporary);
    });
    if (copy_ < 0) Fail(errno, HostOperation::kOpen, "creating the copy");
    temporaryName_ = temporary;
    if (Retried([&] { return host_.fchmod(copy_, permissions & 0777); }) != 0) {
      Fail(errno, HostOperation::kOpen, "creating the copy");
    }
    std::vector<std::uint8_t> block(kCopyBlockSize);
    for (std::int64_t done = 0; done < size;) {
      const auto want = static_cast<size_t>(std::min<std::int64_t>(kCopyBlockSize, size - done));
      const ssize_t got = Retried([&] { return host_.pread(fd, block.data(), want, done); });
      if (got < 0) Fail(errno, HostOperation::kRead, "reading the save");
      if (got == 0) break;  // the save shrank: the check after the copy tells
      for (ssize_t put = 0; put < got;) {
        const ssize_t n = Retried([&] {
          return host_.pwrite(copy_, block.data() + put, static_cast<size_t>(got - put), done + put);
        });
        if (n < 0) Fail(errno, HostOperation::kWrite, "writing the copy");
        if (n == 0) Fail(ENOSPC, HostOperation::kWrite, "writing the copy");
        put += n;
      }
      done += got;
    }
    if (Retried([&] { return host_.fsync(copy_); }) != 0) Fail(errno, HostOperation::kWrite, "writing the copy");
    const int copy = std::exchange(copy_, -1);
    // An interrupted close has closed the file all the same.
    if (host_.close(copy) != 0 && errno != EINTR) Fail(errno, HostOperation::kWrite, "writing the copy");
  }

  // Renames the copy over the backup and makes the rename last across a
  // crash. Some file systems cannot flush a directory; the backup is in
  // place either way, so that flush is not checked.
  void PutInPlace() {
    const auto rename = [&] { return host_.renameat(directory_, temporaryName_.c_str(), directory_, name_.c_str()); };
    if (Retried(rename) != 0) Fail(errno, HostOperation::kOpen, "renaming the copy");
    temporaryName_.clear();
    Retried([&] { return host_.fsync(directory_); });
  }

 private:
  bool IsLeftover(const std::string& entry) const {
    constexpr std::size_t kUnique = 6;
    if (entry.size() != name_.size() + 1 + kUnique || !SameIgnoringCase(entry.substr(0, name_.size()), name_) ||
        entry[name_.size()] != '.') {
      return false;
    }
    return std::all_of(entry.end() - kUnique, entry.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
  }

  [[noreturn]] void Fail(int error, HostOperation operation, const char* step) const {
    FailRuntime(HostErrorCode(operation, error), "Backup of \"" + PrintableText(savePath_) + "\" to \"" +
                                                      PrintableText(backupPath_) + "\", " + step + " (" +
                                                      HostErrorText(error) + ")");
  }

  const Host& host_;
  const std::string& savePath_;
  const std::string& backupPath_;
  const std::string name_;  // the backup's name in its directory
  int directory_ = -1;
  int copy_ = -1;
  std::string temporaryName_;  // empty when there is no temporary file to remove
};

// What the one pass over a save finds of the kinds it looks for.
struct Found {
  std::optional<FoundPlayer> player;
  ItemList items;
  MonsterList monsters;
  KnownBytes knownPlayer;
  KnownBytes knownItems;
  KnownBytes knownMonsters;
};

// Loads the record of a hit from the bytes around it, or nothing when it
// is no whole record; keeps its bytes in known.
template <typename Record, typename Load>
std::optional<Record> LoadHit(const PatternHit& hit, Load load, KnownBytes& known) {
  const RecordOffset anchor = AnchorOfTrigger(hit.trigger);
  std::optional<Record> record = load(hit.bytes, anchor, hit.zeroFrom);
  if (record) known.Keep(anchor, HullOf(anchor, *record, {hit.trigger, hit.trigger + kRecordPatternLength}), hit.bytes);
  return record;
}

// Scans the open save for the kinds asked for, into found. A character
// record's locations lie 216 bytes before its anchor: a match nearer the
// start of the file is no record. So is an item or a monster whose texts
// run to the end of the file; the player's record must be whole.
void Search(SaveFile& file, ScanKinds kinds, Found& found, const ScanProgress& progress) {
  InitFoundRecordList(found.items);
  InitFoundRecordList(found.monsters);
  ScanRecords(
      file, kinds,
      [&](const PatternHit& hit) {
        const RecordOffset anchor = AnchorOfTrigger(hit.trigger);
        switch (hit.kind) {
          case RecordKind::kPlayer: {
            if (anchor < kCharacterRecordLead) return true;
            std::optional<CharacterRecord> player = LoadHit<CharacterRecord>(hit, LoadCharacterRecord, found.knownPlayer);
            if (!player) FailRuntime(kReadPastEnd, FilePlace("ReadByte past the end", file.Path(), file.Size()));
            found.player = FoundPlayer{anchor, KeptRecord<CharacterRecord>(std::move(*player))};
            return false;
          }
          case RecordKind::kItem:
            if (std::optional<ItemRecord> item = LoadHit<ItemRecord>(hit, LoadItemRecord, found.knownItems)) {
              item->ownerTag = hit.bytes.bytes[static_cast<std::size_t>(hit.trigger - hit.bytes.first)];
              AppendFoundRecord(found.items, anchor, std::move(*item));
            }
            return true;
          case RecordKind::kMonster:
            if (anchor < kCharacterRecordLead) return true;
            if (std::optional<CharacterRecord> monster =
                    LoadHit<CharacterRecord>(hit, LoadCharacterRecord, found.knownMonsters)) {
              AppendFoundRecord(found.monsters, anchor, std::move(*monster));
            }
            return true;
        }
        return true;
      },
      progress);
}

}  // namespace

Save::Save(std::string path, const Host& host, bool backUp)
    : path_(std::move(path)), host_(host), backUp_(backUp) {}

std::string Save::BackupPath() const { return ResolveEntry(host_, DirectoryOf(path_), kBackupName); }

void Save::FailChanged(SaveFile& file, const std::string& place, const std::string& why) {
  file.Discard();
  FailRuntime(kSaveChanged, place + " (the save changed since it was read: " + why + "; nothing was written)");
}

void Save::OpenChecked(SaveFile& file) {
  file.Open();
  const FileIdentity now = file.Identity("Open");
  if (!identity_) {
    identity_ = now;
    return;
  }
  if (const std::string why = WhyChanged(now, *identity_); !why.empty()) {
    FailChanged(file, FilePlace("Open", path_, 0), why);
  }
}

void Save::RequireUnchanged(SaveFile& file, bool checkPath) {
  const std::string place = FilePlace("Open", path_, 0);
  if (const std::string why = WhyChanged(file.Identity("Open"), *identity_); !why.empty()) {
    FailChanged(file, place, why);
  }
  if (!checkPath) return;
  FileStatus st;
  if (Retried([&] { return host_.stat(path_.c_str(), st); }) != 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) FailChanged(file, place, "its path leads to no file any more");
    // The disk failed to tell: that is no sign of another program.
    file.Discard();
    FailRuntime(HostErrorCode(HostOperation::kRead, error), place + " (" + HostErrorText(error) + "; nothing was written)");
  }
  if (st.device != identity_->device || st.file != identity_->file) {
    FailChanged(file, place, "another file is there now");
  }
}

// The first write of the run backs the save up: a copy of the open save,
// checked and flushed, renamed over SAVETREE.BAK once the save is seen
// unchanged since the run read it.
void Save::BackUp(SaveFile& file) {
  const std::string directory = DirectoryOf(path_);
  const std::vector<std::string> names = DirectoryNames(host_, directory);
  backupPath_ = directory + EntryNamed(names, kBackupName);
  BackupCopy copy(host_, path_, backupPath_);
  copy.OpenDirectory(names);
  copy.Copy(file.Descriptor(), file.Size(), file.Permissions());
  RequireUnchanged(file, true);
  copy.PutInPlace();
  backedUp_ = true;
}

// The bytes of a record the run knows, and where they lie: those kept for
// it, or (for a record this run did not find) none, over the stretch its
// pattern and its fields as loaded cover.
struct KnownRecord {
  std::uint8_t* bytes;
  ByteSpan span;
};
template <typename Record>
KnownRecord KnownOf(KnownBytes& known, RecordOffset anchor, const Record& loaded) {
  ByteSpan span{0, 0};
  std::uint8_t* bytes = known.Find(anchor, span);
  if (bytes == nullptr) {
    const RecordOffset trigger = TriggerOfAnchor(anchor);
    span = HullOf(anchor, loaded, {trigger, trigger + kRecordPatternLength});
  }
  return {bytes, span};
}

template <typename Record>
std::vector<RecordGroup> GroupsOf(const std::vector<Written<Record>>& records, KnownBytes& known) {
  std::vector<RecordGroup> groups;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ByteSpan span = KnownOf(known, records[i].anchor, *records[i].loaded).span;
    if (!groups.empty()) {
      ByteSpan& stretch = groups.back().stretch;
      if (span.from <= stretch.to + kReadGap && span.to - stretch.from <= kLongestRead) {
        stretch = {std::min(stretch.from, span.from), std::max(stretch.to, span.to)};
        groups.back().last = i + 1;
        continue;
      }
    }
    groups.push_back({i, i + 1, span});
  }
  return groups;
}

// Step 3 of a store: reads the records' stretches of the file, a group at
// a time, and checks each record's pattern and fields as loaded against
// what the run knows there.
template <typename Record>
void Save::CheckRecords(SaveFile& file, const std::vector<Written<Record>>& records,
                        const std::vector<RecordGroup>& groups, KnownBytes& known, const RecordPattern& pattern) {
  std::vector<std::uint8_t> read;
  std::vector<ByteSpan> spans;
  for (const RecordGroup& group : groups) {
    const ByteSpan stretch = group.stretch;
    read.resize(static_cast<std::size_t>(stretch.to - stretch.from));
    const std::int32_t got =
        file.ReadAt(stretch.from, read.data(), static_cast<std::int32_t>(read.size()), "ReadBlock");
    const auto now = [&](RecordOffset at) { return read.data() + (at - stretch.from); };
    for (std::size_t i = group.first; i < group.last; ++i) {
      const Written<Record>& record = records[i];
      const KnownRecord kept = KnownOf(known, record.anchor, *record.loaded);
      const RecordOffset trigger = TriggerOfAnchor(record.anchor);
      const ByteSpan patternSpan{trigger, trigger + kRecordPatternLength};
      spans.assign({patternSpan});
      SpansOf(record.anchor, *record.loaded, spans);
      for (const ByteSpan& span : spans) {
        // The first byte of the span that is not as the run knows it: past
        // what the read got, or another value; for a record this run did
        // not find, its pattern must be there.
        RecordOffset differs = std::min(span.to, stretch.from + got);
        if (kept.bytes == nullptr) {
          if (span == patternSpan && differs == span.to &&
              !MatchesRecordPattern(pattern, now(span.from))) {
            differs = span.from;
          }
        } else if (std::memcmp(now(span.from), kept.bytes + (span.from - kept.span.from),
                               static_cast<std::size_t>(differs - span.from)) != 0) {
          differs = span.from;
          while (*now(differs) == kept.bytes[differs - kept.span.from]) ++differs;
        }
        if (differs == span.to) continue;
        FailChanged(file, FilePlace("ReadBlock", path_, differs),
                    differs < patternSpan.to ? "no record is at byte " + std::to_string(record.anchor) + " any more"
                                         : "the record at byte " + std::to_string(record.anchor) +
                                               " is not as it was read");
      }
      // A record this run did not find is known from now on as read here.
      if (kept.bytes == nullptr) {
        known.Keep(record.anchor, kept.span, FileBytes{{read.data(), read.size()}, stretch.from, false});
      }
    }
  }
}

// Step 6 of a store: writes the records a group at a time. The group's
// stretch is read again, each record laid into it first to last, and the
// bytes from the first whose value they change to the last are written
// with one write, the bytes between as this read found them; then laid
// over what the run knows of every record. Returns the end of the last
// byte written (0 when nothing changed).
template <typename Record>
RecordOffset Save::WriteRecords(SaveFile& file, const std::vector<Written<Record>>& records,
                                const std::vector<RecordGroup>& groups) {
  RecordOffset end = 0;
  std::vector<std::uint8_t> read;
  std::vector<std::uint8_t> laid;
  for (const RecordGroup& group : groups) {
    ByteSpan stretch = group.stretch;
    for (std::size_t i = group.first; i < group.last; ++i) stretch = HullOf(records[i].anchor, *records[i].shown, stretch);
    read.resize(static_cast<std::size_t>(stretch.to - stretch.from));
    const std::int32_t got =
        file.ReadAt(stretch.from, read.data(), static_cast<std::int32_t>(read.size()), "ReadBlock");
    std::fill(read.begin() + got, read.end(), std::uint8_t{0});
    laid = read;
    FileStretch into{{laid.data(), laid.size()}, stretch.from};
    for (std::size_t i = group.first; i < group.last; ++i) Lay(into, records[i].anchor, *records[i].shown);
    // A byte past what the read got is always written.
    const auto changed = [&](std::size_t i) { return static_cast<std::int32_t>(i) >= got || laid[i] != read[i]; };
    std::size_t from = 0;
    while (from < laid.size() && !changed(from)) ++from;
    std::size_t to = laid.size();
    while (to > from && !changed(to - 1)) --to;
    if (from == to) continue;
    const RecordOffset at = stretch.from + static_cast<RecordOffset>(from);
    const auto count = static_cast<std::int32_t>(to - from);
    file.WriteAt(at, laid.data() + from, count);
    for (KnownBytes* kind : {&knownPlayer_, &knownItems_, &knownMonsters_}) kind->Note(at, laid.data() + from, count);
    end = std::max(end, at + count);
  }
  return end;
}

// Step 7 of a store: another program that cut the save short or put
// another file in its place while this store wrote has lost the store's
// bytes, or got them where they do not belong. Keeps the identity the
// store left.
void Save::RequireWrittenInPlace(SaveFile& file, RecordOffset size) {
  const FileIdentity now = file.Identity("Close");
  std::string why;
  FileStatus st;
  if (now.device != identity_->device || now.file != identity_->file) {
    why = "another file is there now";
  } else if (now.size != size) {
    why = "its size is " + std::to_string(now.size) + " bytes, not " + std::to_string(size);
  } else if (Retried([&] { return host_.stat(path_.c_str(), st); }) != 0) {
    const int error = errno;
    // The disk failed to tell: that is no sign of another program.
    if (error != ENOENT && error != ENOTDIR) {
      FailAtFile(HostErrorCode(HostOperation::kRead, error), "Close", path_, 0, HostErrorText(error));
    }
    why = "its path leads to no file any more";
  } else if (st.device != now.device || st.file != now.file) {
    why = "another file is at its path now";
  }
  if (!why.empty()) {
    FailRuntime(kSaveChanged, FilePlace("Close", path_, 0) + " (the save changed while it was written: " + why + ")");
  }
  identity_ = now;
}

// The store, in the order it runs:
//   1. hold the ending signals and Ctrl-Z until the save is closed;
//   2. open the save and check its identity (the file the run last read or
//      wrote: same file, size and modification time);
//   3. check every record about to be written against what this run last
//      read or wrote there (its own writes count as known): its pattern
//      and its fields as loaded;
//   4. on the run's first write, back the save up;
//   5. check the identity again, and that the path still leads to the file;
//   6. write the records, first to last, each stretch of the file they
//      lie in with one write: from the first byte whose value they change
//      to the last, the bytes between as the store read them;
//   7. check once more that the path leads to the file and that the file
//      has the size the run left it, keep its identity, and close it.
template <typename Record>
void Save::Store(const std::vector<Written<Record>>& records, KnownBytes& known, const RecordPattern& pattern) {
  if (records.empty()) return;
  // What the start-up search kept is of the file before this write.
  keptItems_.reset();
  keptMonsters_.reset();
  const DeferInterrupts wholeStore;
  SaveFile file(host_, path_);
  OpenChecked(file);
  // The groups a record this run did not find joins stay as they are once
  // it is known: its kept stretch is the one they were made of.
  const std::vector<RecordGroup> groups = GroupsOf(records, known);
  CheckRecords(file, records, groups, known, pattern);
  if (backUp_ && !backedUp_) BackUp(file);
  RequireUnchanged(file, true);
  try {
    const RecordOffset written = WriteRecords(file, records, groups);
    RequireWrittenInPlace(file, std::max(file.Size(), written));
    file.Close();
  } catch (RuntimeError& error) {
    if (file.WroteAny()) {
      error.place += backedUp_ ? "; the save may be partly written, its backup is \"" +
                                     PrintableText(backupPath_) + "\""
                               : "; the save may be partly written, and no backup was made";
    }
    throw;
  }
}

std::optional<FoundPlayer> Save::FindPlayer(const ScanProgress& progress) {
  SaveFile file(host_, path_);
  OpenChecked(file);
  // The player's figures only, as its own search shows them: none when the
  // file is too short for it, and none past where the player was found.
  const RecordOffset playerBound = BoundOf(kPlayerPattern, file.Size());
  Found found;
  const ScanProgress playerProgress = [&](RecordOffset figure) {
    if (progress && playerBound > 0 && !found.player && figure < playerBound) progress(figure);
  };
  bool complete = false;
  try {
    Search(file, {.player = true, .items = true, .monsters = true}, found, playerProgress);
    complete = true;
  } catch (const RuntimeError&) {
    // A failure after the player was found leaves the items and the
    // monsters to the editors' own searches, which meet it again.
    if (!found.player) throw;
  }
  if (progress && playerBound > 0) {
    progress(ProgressFigure(found.player ? TriggerOfAnchor(found.player->anchor) : playerBound));
  }
  file.Close();
  if (!found.player) return std::nullopt;
  knownPlayer_ = std::move(found.knownPlayer);
  if (complete) {
    keptItems_ = std::move(found.items);
    knownItems_ = std::move(found.knownItems);
    keptMonsters_ = std::move(found.monsters);
    knownMonsters_ = std::move(found.knownMonsters);
  }
  return std::move(found.player);
}

template <typename List>
List Save::TakeKept(std::optional<List>& kept, RecordOffset bound, const ScanProgress& progress) {
  // A save changed since is refused as a search would refuse it.
  SaveFile file(host_, path_);
  OpenChecked(file);
  file.Close();
  // The figures the search would have begun and ended on.
  if (progress && bound > 0) {
    progress(0);
    progress(ProgressFigure(bound));
  }
  List list = std::move(*kept);
  kept.reset();
  return list;
}

// A search of the file for the items or the monsters alone: take(found)
// keeps what it found of its kind and hands out the list.
template <typename Take>
auto Save::SearchAgain(bool items, const ScanProgress& progress, Take take) {
  SaveFile file(host_, path_);
  OpenChecked(file);
  Found found;
  Search(file, {.items = items, .monsters = !items}, found, progress);
  file.Close();
  return take(found);
}

ItemList Save::FindItems(const ScanProgress& progress) {
  if (keptItems_) return TakeKept(keptItems_, BoundOf(kItemPattern, static_cast<RecordOffset>(identity_->size)), progress);
  return SearchAgain(true, progress, [this](Found& found) {
    knownItems_ = std::move(found.knownItems);
    return std::move(found.items);
  });
}

MonsterList Save::FindMonsters(const ScanProgress& progress) {
  if (keptMonsters_) {
    return TakeKept(keptMonsters_, BoundOf(kMonsterPattern, static_cast<RecordOffset>(identity_->size)), progress);
  }
  return SearchAgain(false, progress, [this](Found& found) {
    knownMonsters_ = std::move(found.knownMonsters);
    return std::move(found.monsters);
  });
}

bool Save::StoreChanged(const FoundPlayer& player) {
  if (!player.record.Changed()) return false;
  Store(std::vector<Written<CharacterRecord>>{{player.anchor, &player.record.Loaded(), &player.record.Shown()}},
        knownPlayer_, kPlayerPattern);
  return true;
}

template <typename Record>
int Save::StoreList(const FoundRecordList<Record>& list, KnownBytes& known, const RecordPattern& pattern) {
  std::vector<Written<Record>> chosen;
  std::vector<ByteSpan> mine;
  std::vector<ByteSpan> theirs;
  // Whether a record chosen so far writes over one of the spans in mine. No
  // record writes further than 2 KiB from its anchor either way, and
  // anchors ascend, so only the last few chosen can.
  const auto overlapsChosen = [&] {
    const RecordOffset first = HullOf(mine).from;
    for (std::size_t k = chosen.size(); k-- > 0 && chosen[k].anchor + kLongestRecordStretch > first;) {
      theirs.clear();
      SpansOf(chosen[k].anchor, *chosen[k].shown, theirs);
      for (const ByteSpan& t : theirs) {
        for (const ByteSpan& m : mine) {
          if (m.from < t.to && t.from < m.to) return true;
        }
      }
    }
    return false;
  };
  for (const auto& node : list.nodes) {
    if (node.key == kFoundRecordHeadKey || node.key == kFoundRecordTailKey) continue;
    const Written<Record> record{node.key, &node.record.Loaded(), &node.record.Shown()};
    if (node.record.Changed()) {
      chosen.push_back(record);
      continue;
    }
    // An unchanged record is written only when a record before it in the
    // list writes over some of its bytes: written after that one, it keeps
    // them as writing every record from first to last would.
    if (chosen.empty() || chosen.back().anchor + 2 * kLongestRecordStretch <= node.key) continue;
    mine.clear();
    SpansOf(node.key, node.record.Shown(), mine);
    if (overlapsChosen()) chosen.push_back(record);
  }
  Store(chosen, known, pattern);
  return static_cast<int>(chosen.size());
}

int Save::StoreChanged(const ItemList& items) { return StoreList(items, knownItems_, kItemPattern); }
int Save::StoreChanged(const MonsterList& monsters) { return StoreList(monsters, knownMonsters_, kMonsterPattern); }

}  // namespace brimlo
