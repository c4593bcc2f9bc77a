#include "savefile/save.h"


#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "base/defer_interrupts.h"
#include "base/runtime_error.h"
#include "savefile/all_records_search.h"
#include "savefile/host_paths.h"
#include "savefile/item_search.h"
#include "savefile/monster_search.h"

namespace brimlo {
namespace {

constexpr const char* kBackupName = "SAVETREE.BAK";
constexpr std::size_t kCopyBlockSize = 64 * 1024;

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

// The known pattern at trigger, or null.
template <typename Known>
auto* FindKnown(Known& known, RecordOffset trigger) {
  auto at = std::lower_bound(known.begin(), known.end(), trigger,
                             [](const auto& entry, RecordOffset t) { return entry.trigger < t; });
  return at != known.end() && at->trigger == trigger ? &*at : nullptr;
}

// The pattern bytes a record found at a trigger of triggerByte, named name,
// is taken to have had there: the trigger, three zeros, then the name's
// first characters with zeros after them. A search keeps the bytes it read
// only for a record whose bytes were other than these.
PatternBytes ImpliedPattern(std::uint8_t triggerByte, std::string_view name) {
  PatternBytes bytes{};
  bytes[0] = triggerByte;
  const std::size_t length = std::min<std::size_t>(name.size(), kRecordPatternLength - kAnchorAfterTrigger);
  if (length > 0) std::memcpy(bytes.data() + kAnchorAfterTrigger, name.data(), length);
  return bytes;
}
PatternBytes ImpliedPattern(const ItemRecord& item) { return ImpliedPattern(item.ownerTag, item.name); }
PatternBytes ImpliedPattern(const CharacterRecord& monster) {
  static_assert(kMonsterPattern.triggerCount == 1, "a monster's trigger byte is the pattern's one");
  return ImpliedPattern(kMonsterPattern.triggers[0], monster.name);
}

// The first trigger whose pattern bytes reach a run of writes starting at at.
constexpr RecordOffset FirstTriggerReaching(RecordOffset at) { return at - kRecordPatternLength + 1; }

// The index of the first element of v, sorted by keyOf, whose key is not
// below key, sought from hint on (a few steps, then by halves) or, when
// the key lies before hint, by halves before it.
template <typename Sorted, typename KeyOf>
std::size_t SeekFrom(const Sorted& v, std::size_t hint, RecordOffset key, KeyOf keyOf) {
  const auto below = [&](const auto& e, RecordOffset k) { return keyOf(e) < k; };
  hint = std::min(hint, v.size());
  if (hint > 0 && keyOf(v[hint - 1]) >= key) {
    return static_cast<std::size_t>(std::lower_bound(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(hint), key, below) -
                                    v.begin());
  }
  for (int step = 0; step < 8 && hint < v.size() && keyOf(v[hint]) < key; ++step) ++hint;
  if (hint < v.size() && keyOf(v[hint]) < key) {
    return static_cast<std::size_t>(std::lower_bound(v.begin() + static_cast<std::ptrdiff_t>(hint), v.end(), key, below) -
                                    v.begin());
  }
  return hint;
}

// Lays the bytes of a run written at at over the known pattern they reach.
template <typename Known>
void LayOver(Known& entry, RecordOffset at, const std::uint8_t* bytes, std::size_t count) {
  const RecordOffset first = std::max(at, entry.trigger);
  const RecordOffset end = std::min(at + static_cast<RecordOffset>(count), entry.trigger + kRecordPatternLength);
  if (first < end) {
    std::memcpy(entry.bytes.data() + (first - entry.trigger), bytes + (first - at), static_cast<std::size_t>(end - first));
  }
}

// A search's note that keeps a hit's pattern bytes in known unless the
// record it just added to list (the last before the tail) implies them.
template <typename Known, typename List>
NotePattern KeepUnlessImplied(Known& known, const List& list) {
  return [&known, &list](RecordOffset trigger, const PatternBytes& bytes) {
    const auto& added = *std::prev(list.nodes.end(), 2);
    if (added.key != AnchorOfTrigger(trigger) || bytes != ImpliedPattern(added.record.Loaded())) {
      known.push_back({trigger, bytes});
    }
  };
}

// The backup's copy under way: the slot directory's descriptor and the
// temporary file in it, removed again through that descriptor (so also
// when the directory was moved meanwhile) unless it was renamed into place.
class BackupCopy {
 public:
  BackupCopy(const Host& host, const std::string& savePath, const std::string& backupPath)
      : host_(host), savePath_(savePath), backupPath_(backupPath) {}
  ~BackupCopy() {
    if (copy_ >= 0) host_.close(copy_);
    if (!temporaryName_.empty()) host_.unlinkat(directory_, temporaryName_.c_str());
    if (directory_ >= 0) host_.close(directory_);
  }
  BackupCopy(const BackupCopy&) = delete;
  BackupCopy& operator=(const BackupCopy&) = delete;

  // Copies size bytes of the open save at fd into a new temporary file in
  // the backup's directory with the save's permissions, and flushes it.
  void Copy(int fd, RecordOffset size, std::uint32_t permissions) {
    const std::string directory = DirectoryOf(backupPath_);
    directory_ = Retried([&] {
      return host_.open(directory.empty() ? "." : directory.c_str(), OpenFor::kDirectory);
    });
    if (directory_ < 0) Fail(errno, HostOperation::kOpen, "opening its directory");
    std::string temporary;
    copy_ = Retried([&] {
      temporary = backupPath_.substr(directory.size()) + ".XXXXXX";
      return host_.mkstempat(directory_, temporary);
    });
    if (copy_ < 0) Fail(errno, HostOperation::kOpen, "creating the copy");
    temporaryName_ = temporary;
    if (Retried([&] { return host_.fchmod(copy_, permissions & 0777); }) != 0) {
      Fail(errno, HostOperation::kOpen, "creating the copy");
    }

    // Inside the system where the host can; on any failure of that, the
    // rest goes through the program, which tells a failed read from a
    // failed write.
    std::int64_t done = 0;
    bool ended = false;
    while (host_.copyRange && done < size) {
      const ssize_t copied = host_.copyRange(fd, done, copy_, static_cast<std::size_t>(size - done));
      if (copied < 0 && errno == EINTR) continue;
      if (copied <= 0) {
        ended = copied == 0;  // the save shrank: the check after the copy tells
        break;
      }
      done += copied;
    }
    std::vector<char> block(ended || done == size ? 0 : kCopyBlockSize);
    while (!ended && done < size) {
      const auto want = static_cast<size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), size - done));
      const ssize_t got = host_.pread(fd, block.data(), want, done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Fail(errno, HostOperation::kRead, "reading the save");
      if (got == 0) break;  // the save shrank: the check after the copy tells
      WriteAll(block.data(), static_cast<std::size_t>(got));
      done += got;
    }
    if (Retried([&] { return host_.fsync(copy_); }) != 0) Fail(errno, HostOperation::kWrite, "writing the copy");
    const int copy = copy_;
    copy_ = -1;
    // An interrupted close has closed the file all the same.
    if (host_.close(copy) != 0 && errno != EINTR) Fail(errno, HostOperation::kWrite, "writing the copy");
  }

  // Renames the copy over the backup and makes the rename last across a
  // crash. Some file systems cannot flush a directory; the backup is in
  // place either way, so that flush is not checked.
  void PutInPlace() {
    const std::string name = backupPath_.substr(DirectoryOf(backupPath_).size());
    const auto rename = [&] { return host_.renameat(directory_, temporaryName_.c_str(), directory_, name.c_str()); };
    if (Retried(rename) != 0) {
      Fail(errno, HostOperation::kOpen, "renaming the copy");
    }
    temporaryName_.clear();
    Retried([&] { return host_.fsync(directory_); });
  }

 private:
  void WriteAll(const char* bytes, std::size_t count) {
    while (count > 0) {
      const ssize_t put = host_.write(copy_, bytes, count);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) Fail(errno, HostOperation::kWrite, "writing the copy");
      if (put == 0) Fail(ENOSPC, HostOperation::kWrite, "writing the copy");
      bytes += put;
      count -= static_cast<std::size_t>(put);
    }
  }

  [[noreturn]] void Fail(int error, HostOperation operation, const char* step) const {
    FailRuntime(HostErrorCode(operation, error), "Backup of \"" + PrintableText(savePath_) + "\" to \"" +
                                                      PrintableText(backupPath_) + "\", " + step + " (" +
                                                      HostErrorText(error) + ")");
  }

  const Host& host_;
  const std::string& savePath_;
  const std::string& backupPath_;
  int directory_ = -1;
  int copy_ = -1;
  std::string temporaryName_;  // empty when there is no temporary file to remove
};

// The backup copied on a thread of its own while a store lays its records
// out in memory (the thread makes every host call until AwaitCopy); the
// store's first write waits for it.
class BackupUnderWay {
 public:
  BackupUnderWay(const Host& host, const std::string& savePath, std::string backupPath, int fd, RecordOffset size,
                 std::uint32_t permissions)
      : backupPath_(std::move(backupPath)), copy_(host, savePath, backupPath_) {
    StartThreadsWithoutInterrupts([&] {
      copier_ = std::thread([this, fd, size, permissions] {
        try {
          copy_.Copy(fd, size, permissions);
        } catch (...) {
          failure_ = std::current_exception();
        }
      });
    });
  }
  ~BackupUnderWay() {
    if (copier_.joinable()) copier_.join();
  }
  BackupUnderWay(const BackupUnderWay&) = delete;
  BackupUnderWay& operator=(const BackupUnderWay&) = delete;

  /// Waits for the copy; what failed it fails here.
  void AwaitCopy() {
    copier_.join();
    if (failure_) std::rethrow_exception(failure_);
  }
  void PutInPlace() { copy_.PutInPlace(); }

 private:
  std::string backupPath_;  // before copy_, which keeps a reference to it
  BackupCopy copy_;
  std::exception_ptr failure_;
  std::thread copier_;
};

}  // namespace

Save::Save(std::string path, const Host& host, bool backUp)
    : path_(std::move(path)), host_(host), backUp_(backUp) {}

std::string Save::BackupPath() const { return ResolveEntry(host_, DirectoryOf(path_), kBackupName); }

void Save::FailChanged(SaveFile& file, const std::string& why) {
  file.Discard();
  FailRuntime(kSaveChanged, FilePlace("Open", path_, 0) + " (the save changed since it was read: " + why +
                                "; nothing was written)");
}

void Save::OpenChecked(SaveFile& file) {
  file.Open(path_);
  const FileIdentity now = file.Identity("Open");
  if (!identity_) {
    identity_ = now;
    return;
  }
  if (const std::string why = WhyChanged(now, *identity_); !why.empty()) FailChanged(file, why);
}

void Save::RequireUnchanged(SaveFile& file, bool checkPath) {
  if (const std::string why = WhyChanged(file.Identity("Open"), *identity_); !why.empty()) FailChanged(file, why);
  if (!checkPath) return;
  FileStatus st;
  if (Retried([&] { return host_.stat(path_.c_str(), st); }) != 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) FailChanged(file, "its path leads to no file any more");
    // The disk failed to tell: that is no sign of another program.
    file.Discard();
    FailRuntime(HostErrorCode(HostOperation::kRead, error),
                FilePlace("Open", path_, 0) + " (" + HostErrorText(error) + "; nothing was written)");
  }
  if (st.device != identity_->device || st.file != identity_->file) FailChanged(file, "another file is there now");
}

template <typename Implied>
void Save::RequireKnownRecords(SaveFile& file, const KnownPatterns& known, Implied holdsImplied,
                               const std::vector<RecordOffset>& anchors) {
  // The patterns are read a batch at a time into buffers of a fixed size.
  constexpr std::size_t kBatch = 16 * 1024;
  std::vector<PatternBytes> bytes(std::min(anchors.size(), kBatch));
  std::vector<FileSpan> spans;
  spans.reserve(bytes.size());
  for (std::size_t first = 0; first < anchors.size(); first += kBatch) {
    const std::size_t count = std::min(kBatch, anchors.size() - first);
    spans.clear();
    for (std::size_t i = 0; i < count; ++i) {
      const RecordOffset trigger = TriggerOfAnchor(anchors[first + i]);
      if (trigger < 0) break;
      spans.push_back({bytes[i].data(), kRecordPatternLength, std::int64_t{trigger}});
    }
    const std::size_t read = file.ReadSpans(spans).whole;
    for (std::size_t i = 0; i < count; ++i) {
      const RecordOffset anchor = anchors[first + i];
      // Each record is checked against the bytes the run knows there: those
      // the search kept, with the run's writes laid over them, or else those
      // its record as loaded implies (holdsImplied(index, bytes)).
      const KnownPattern* entry = i < read ? FindKnown(known, TriggerOfAnchor(anchor)) : nullptr;
      if (i >= read || !(entry ? entry->bytes == bytes[i] : holdsImplied(first + i, bytes[i]))) {
        FailChanged(file, "no record is at byte " + std::to_string(anchor) + " any more");
      }
    }
  }
}

// Keeps the run's own knowledge of the patterns up with its writes: each
// run of bytes written is laid over the known patterns it covers. The list
// being stored keeps its own (stored.watch); the other kinds' are walked
// here. Runs come mostly in ascending order, so each walk goes on from
// where the last run left it.
void Save::WatchOwnWrites(SaveFile& file, const StoredList& stored) {
  struct Walk {
    KnownPatterns* known;
    std::size_t next = 0;
  };
  std::vector<Walk> walks;
  for (KnownPatterns* known : {&knownPlayer_, &knownItems_, &knownMonsters_}) {
    if (!known->empty() && known != stored.known) walks.push_back({known});
  }
  file.WatchWrites([walks, stored](RecordOffset at, const std::uint8_t* bytes, std::size_t count) mutable {
    if (stored.watch) stored.watch(at, bytes, count);
    const RecordOffset from = FirstTriggerReaching(at);
    const RecordOffset to = at + static_cast<RecordOffset>(count);
    for (Walk& walk : walks) {
      KnownPatterns& known = *walk.known;
      walk.next = SeekFrom(known, walk.next, from, [](const KnownPattern& e) { return e.trigger; });
      for (std::size_t k = walk.next; k < known.size() && known[k].trigger < to; ++k) {
        LayOver(known[k], at, bytes, count);
      }
    }
  });
}

template <typename Implied, typename Write>
void Save::Store(const std::vector<RecordOffset>& anchors, const KnownPatterns& known, Implied holdsImplied,
                 const StoredList& stored, Write write) {
  if (anchors.empty()) return;
  // What the start-up search kept is of the file before this write.
  keptItems_.reset();
  keptMonsters_.reset();
  const DeferInterrupts wholeStore;
  SaveFile file(host_);
  OpenChecked(file);
  RequireKnownRecords(file, known, holdsImplied, anchors);
  // The run's first write backs the save up first: copied from the
  // descriptor opened and checked above while the records are laid out, and
  // put in place before the first byte goes to the save, once the save is
  // seen unchanged since the run read it.
  std::optional<BackupUnderWay> backup;
  if (backUp_ && !backedUp_) {
    backupPath_ = BackupPath();
    backup.emplace(host_, path_, backupPath_, file.Descriptor(), file.Size(), file.Permissions());
  }
  file.BeforeFirstWrite([&] {
    if (backup) {
      backup->AwaitCopy();
      RequireUnchanged(file, true);
      backup->PutInPlace();
      backedUp_ = true;
      backup.reset();  // its directory closed before the save is written
    }
    RequireUnchanged(file, true);
  });
  try {
    WatchOwnWrites(file, stored);
    write(file);
    identity_ = file.Identity("Close");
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

std::optional<FoundPlayer> Save::FindPlayer(const ScanProgress& progress, const ScanOptions& options) {
  SaveFile file(host_);
  OpenChecked(file);
  KnownPatterns player;
  KnownPatterns items;
  KnownPatterns monsters;
  AllRecords found;
  SearchAllRecords(
      file, found, progress, options,
      [&](RecordOffset trigger, const PatternBytes& bytes) { player.push_back({trigger, bytes}); },
      KeepUnlessImplied(items, found.items), KeepUnlessImplied(monsters, found.monsters));
  if (!found.player) {
    file.Close();
    return std::nullopt;
  }
  FoundPlayer kept{*found.player, KeptRecord<CharacterRecord>(LoadCharacterRecord(file, *found.player))};
  identity_ = file.Identity("Close");
  file.Close();
  knownPlayer_ = std::move(player);
  if (found.complete) {
    keptItems_ = std::move(found.items);
    knownItems_ = std::move(items);
    keptMonsters_ = std::move(found.monsters);
    knownMonsters_ = std::move(monsters);
  }
  return kept;
}

template <typename List>
List Save::TakeKept(std::optional<List>& kept, const RecordPattern& pattern, const ScanProgress& progress) {
  // A save changed since is refused as a search would refuse it.
  SaveFile file(host_);
  OpenChecked(file);
  const RecordOffset bound = BoundOf(pattern, file.Size());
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

template <typename List, typename Search>
List Save::FindRecords(KnownPatterns& knownInto, Search search) {
  SaveFile file(host_);
  OpenChecked(file);
  List list;
  KnownPatterns known;
  search(file, list, KeepUnlessImplied(known, list));
  identity_ = file.Identity("Close");
  file.Close();
  knownInto = std::move(known);
  return list;
}

ItemList Save::FindItems(const ScanProgress& progress, const ScanOptions& options) {
  if (keptItems_) return TakeKept(keptItems_, kItemPattern, progress);
  return FindRecords<ItemList>(knownItems_, [&](SaveFile& file, ItemList& list, const auto& note) {
    SearchItemRecords(file, list, progress, options, note);
  });
}

MonsterList Save::FindMonsters(const ScanProgress& progress, const ScanOptions& options) {
  if (keptMonsters_) return TakeKept(keptMonsters_, kMonsterPattern, progress);
  return FindRecords<MonsterList>(knownMonsters_, [&](SaveFile& file, MonsterList& list, const auto& note) {
    SearchMonsterRecords(file, list, progress, options, note);
  });
}

bool Save::StoreChanged(const FoundPlayer& player) {
  if (!player.record.Changed()) return false;
  // The player's pattern bytes are always kept; a player this run did not
  // find (nothing in the program stores such a one) must hold the pattern.
  const RecordOffset anchor = player.anchor;
  const auto holdsPattern = [](std::size_t, const PatternBytes& bytes) {
    return MatchesRecordPattern(kPlayerPattern, bytes.data());
  };
  Store({anchor}, knownPlayer_, holdsPattern, StoredList{},
        [&](SaveFile& file) { StoreCharacterRecord(file, anchor, player.record.Shown()); });
  return true;
}

template <typename Payload, typename Spans, typename StoreRecord>
int Save::StoreList(const FoundRecordList<Payload>& list, KnownPatterns& known, Spans spans, StoreRecord store) {
  std::vector<const typename FoundRecordList<Payload>::Node*> nodes;
  nodes.reserve(list.nodes.size());
  std::vector<ByteSpan> mine;
  std::vector<ByteSpan> theirs;
  // Whether a record chosen so far writes over one of the spans in mine. No
  // record writes further than its reach from its anchor, and anchors
  // ascend, so only the last few chosen can.
  const auto overlapsChosen = [&] {
    RecordOffset first = mine.front().from;
    for (const ByteSpan& span : mine) first = std::min(first, span.from);
    for (std::size_t k = nodes.size(); k-- > 0 && nodes[k]->key + kRecordReachAfter > first;) {
      theirs.clear();
      spans(nodes[k]->key, nodes[k]->record.Shown(), theirs);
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
    if (node.record.Changed()) {
      nodes.push_back(&node);
      continue;
    }
    // An unchanged record is written only when a record before it in the
    // list writes over some of its bytes: written after that one, it keeps
    // them as writing every record from first to last would.
    if (nodes.empty() || nodes.back()->key + kRecordReachAfter <= node.key - kRecordReachBefore) continue;
    mine.clear();
    spans(node.key, node.record.Shown(), mine);
    if (!mine.empty() && overlapsChosen()) nodes.push_back(&node);
  }
  std::vector<RecordOffset> anchors;
  anchors.reserve(nodes.size());
  for (const auto* node : nodes) anchors.push_back(node->key);
  const auto holdsImplied = [&](std::size_t i, const PatternBytes& bytes) {
    return ImpliedPattern(nodes[i]->record.Loaded()) == bytes;
  };
  // The list's own knowledge, kept up with each run written: a record whose
  // pattern the run reaches gets its implied bytes kept first, then the run
  // laid over them. Every kept pattern of the list is one of its records'.
  std::size_t nodeAt = 1;  // past the head
  std::size_t knownAt = 0;
  const auto watch = [&](RecordOffset at, const std::uint8_t* bytes, std::size_t count) {
    const RecordOffset from = FirstTriggerReaching(at);
    const RecordOffset to = at + static_cast<RecordOffset>(count);
    const auto& all = list.nodes;
    nodeAt = std::max<std::size_t>(1, SeekFrom(all, nodeAt, AnchorOfTrigger(from), [](const auto& n) { return n.key; }));
    knownAt = SeekFrom(known, knownAt, from, [](const KnownPattern& e) { return e.trigger; });
    std::size_t k = knownAt;
    for (std::size_t n = nodeAt; n + 1 < all.size() && all[n].key < AnchorOfTrigger(to); ++n) {
      const RecordOffset trigger = TriggerOfAnchor(all[n].key);
      while (k < known.size() && known[k].trigger < trigger) ++k;
      if (k == known.size() || known[k].trigger != trigger) {
        known.insert(known.begin() + static_cast<std::ptrdiff_t>(k), {trigger, ImpliedPattern(all[n].record.Loaded())});
      }
      LayOver(known[k], at, bytes, count);
      ++k;
    }
  };
  Store(anchors, known, holdsImplied, StoredList{&known, watch}, [&](SaveFile& file) {
    // The chosen nodes may lie far apart in the list's array: each is asked
    // for a few records ahead.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (i + kAhead < nodes.size()) __builtin_prefetch(nodes[i + kAhead]);
      store(file, nodes[i]->key, nodes[i]->record.Shown());
    }
  });
  return static_cast<int>(nodes.size());
}

int Save::StoreChanged(const ItemList& items) {
  return StoreList(items, knownItems_, ItemRecordSpans, StoreItemRecord);
}

int Save::StoreChanged(const MonsterList& monsters) {
  return StoreList(monsters, knownMonsters_, CharacterRecordSpans,
                   [](SaveFile& file, RecordOffset anchor, const CharacterRecord& monster) {
                     StoreCharacterRecord(file, anchor, monster);
                   });
}

}  // namespace brimlo
