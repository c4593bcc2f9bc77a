#include "savefile/save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/defer_interrupts.h"
#include "base/runtime_error.h"
#include "savefile/host_paths.h"
#include "savefile/item_search.h"
#include "savefile/monster_search.h"
#include "savefile/player_search.h"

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
  if (now.device != known.device || now.inode != known.inode) return "another file is there now";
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

// The backup's copy under way: the slot directory's descriptor and the
// temporary file in it, removed again through that descriptor (so also
// when the directory was moved meanwhile) unless it was renamed into place.
class BackupCopy {
 public:
  BackupCopy(const Host& host, const std::string& savePath, const std::string& backupPath)
      : host_(host), savePath_(savePath), backupPath_(backupPath) {}
  ~BackupCopy() {
    if (copy_ >= 0) host_.close(copy_);
    if (!temporaryName_.empty()) host_.unlinkat(directory_, temporaryName_.c_str(), 0);
    if (directory_ >= 0) host_.close(directory_);
  }
  BackupCopy(const BackupCopy&) = delete;
  BackupCopy& operator=(const BackupCopy&) = delete;

  // Copies size bytes of the open save at fd into a new temporary file in
  // the backup's directory with the save's permissions, and flushes it.
  void Copy(int fd, RecordOffset size, mode_t mode) {
    const std::string directory = DirectoryOf(backupPath_);
    directory_ = host_.open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (directory_ < 0) Fail(errno, HostOperation::kOpen, "opening its directory");
    std::string temporary = backupPath_.substr(directory.size()) + ".XXXXXX";
    copy_ = host_.mkstempat(directory_, temporary);
    if (copy_ < 0) Fail(errno, HostOperation::kOpen, "creating the copy");
    temporaryName_ = temporary;
    if (host_.fchmod(copy_, mode & 0777) != 0) Fail(errno, HostOperation::kOpen, "creating the copy");

    std::vector<char> block(kCopyBlockSize);
    off_t done = 0;
    while (done < size) {
      const auto want = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(block.size()), size - done));
      const ssize_t got = host_.pread(fd, block.data(), want, done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Fail(errno, HostOperation::kRead, "reading the save");
      if (got == 0) break;  // the save shrank: the check after the copy tells
      WriteAll(block.data(), static_cast<std::size_t>(got));
      done += got;
    }
    if (host_.fsync(copy_) != 0) Fail(errno, HostOperation::kWrite, "writing the copy");
    const int copy = copy_;
    copy_ = -1;
    if (host_.close(copy) != 0) Fail(errno, HostOperation::kWrite, "writing the copy");
  }

  // Renames the copy over the backup and makes the rename last across a
  // crash. Some file systems cannot flush a directory; the backup is in
  // place either way, so that flush is not checked.
  void PutInPlace() {
    const std::string name = backupPath_.substr(DirectoryOf(backupPath_).size());
    if (host_.renameat(directory_, temporaryName_.c_str(), directory_, name.c_str()) != 0) {
      Fail(errno, HostOperation::kOpen, "renaming the copy");
    }
    temporaryName_.clear();
    host_.fsync(directory_);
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
                                                      std::strerror(error) + ")");
  }

  const Host& host_;
  const std::string& savePath_;
  const std::string& backupPath_;
  int directory_ = -1;
  int copy_ = -1;
  std::string temporaryName_;  // empty when there is no temporary file to remove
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
  struct stat st {};
  if (host_.stat(path_.c_str(), &st) != 0) FailChanged(file, "its path leads to no file any more");
  if (st.st_dev != identity_->device || st.st_ino != identity_->inode) FailChanged(file, "another file is there now");
}

void Save::RequireKnownRecord(SaveFile& file, const KnownPatterns& known, const RecordPattern& pattern,
                              RecordOffset anchor) {
  const RecordOffset trigger = TriggerOfAnchor(anchor);
  PatternBytes bytes{};
  const bool read = trigger >= 0 && file.ReadBlock(trigger, bytes.data(), kRecordPatternLength) == kRecordPatternLength;
  // A record the run found is checked against the bytes it knows there; one
  // it did not find (nothing in the program stores such a one) against the pattern.
  const KnownPattern* entry = FindKnown(known, trigger);
  const bool holds = read && (entry ? entry->bytes == bytes : MatchesRecordPattern(pattern, bytes.data()));
  if (!holds) FailChanged(file, "no record is at byte " + std::to_string(anchor) + " any more");
}

void Save::BackUp(SaveFile& file) {
  const std::string backupPath = BackupPath();
  BackupCopy copy(host_, path_, backupPath);
  copy.Copy(file.Descriptor(), file.Size(), file.Mode());
  // The copy is of the save as the run read it only if nothing changed it meanwhile.
  RequireUnchanged(file, true);
  copy.PutInPlace();
}

void Save::LayOwnWritesOver(SaveFile& file, const std::vector<RecordWrite>& writes) {
  for (KnownPatterns* known : {&knownPlayer_, &knownItems_, &knownMonsters_}) {
    if (known->empty()) continue;
    for (const RecordWrite& write : writes) {
      for (const ByteSpan& span : *write.spans) {
        auto entry = std::lower_bound(known->begin(), known->end(), span.from - kRecordPatternLength + 1,
                                      [](const KnownPattern& e, RecordOffset t) { return e.trigger < t; });
        for (; entry != known->end() && entry->trigger < span.to; ++entry) {
          file.Seek(entry->trigger);
          for (std::uint8_t& byte : entry->bytes) byte = file.ReadByte();
        }
      }
    }
  }
}

template <typename Write>
void Save::Store(const std::vector<RecordWrite>& writes, const KnownPatterns& known, const RecordPattern& pattern,
                 Write write) {
  if (writes.empty()) return;
  const DeferInterrupts wholeStore;
  SaveFile file(host_);
  OpenChecked(file);
  for (const RecordWrite& record : writes) RequireKnownRecord(file, known, pattern, record.anchor);
  if (backUp_ && !backedUp_) {
    BackUp(file);
    backedUp_ = true;
  }
  RequireUnchanged(file, true);
  try {
    write(file);
    LayOwnWritesOver(file, writes);
    identity_ = file.Identity("Close");
    file.Close();
  } catch (RuntimeError& error) {
    if (file.WroteAny()) {
      error.place += backedUp_ ? "; the save may be partly written, its backup is \"" +
                                     PrintableText(BackupPath()) + "\""
                               : "; the save may be partly written, and no backup was made";
    }
    throw;
  }
}

std::optional<FoundPlayer> Save::FindPlayer(const ScanProgress& progress, const ScanOptions& options) {
  SaveFile file(host_);
  OpenChecked(file);
  KnownPatterns known;
  const std::optional<RecordOffset> anchor =
      SearchPlayerRecord(file, progress, options, [&](RecordOffset trigger, const PatternBytes& bytes) {
        known.push_back({trigger, bytes});
      });
  if (!anchor) {
    file.Close();
    return std::nullopt;
  }
  FoundPlayer player{*anchor, KeptRecord<CharacterRecord>(LoadCharacterRecord(file, *anchor))};
  identity_ = file.Identity("Close");
  file.Close();
  knownPlayer_ = std::move(known);
  return player;
}

template <typename List, typename Search>
List Save::FindRecords(KnownPatterns& knownInto, Search search) {
  SaveFile file(host_);
  OpenChecked(file);
  List list;
  KnownPatterns known;
  search(file, list, [&](RecordOffset trigger, const PatternBytes& bytes) { known.push_back({trigger, bytes}); });
  identity_ = file.Identity("Close");
  file.Close();
  knownInto = std::move(known);
  return list;
}

ItemList Save::FindItems(const ScanProgress& progress, const ScanOptions& options) {
  return FindRecords<ItemList>(knownItems_, [&](SaveFile& file, ItemList& list, const auto& note) {
    SearchItemRecords(file, list, progress, options, note);
  });
}

MonsterList Save::FindMonsters(const ScanProgress& progress, const ScanOptions& options) {
  return FindRecords<MonsterList>(knownMonsters_, [&](SaveFile& file, MonsterList& list, const auto& note) {
    SearchMonsterRecords(file, list, progress, options, note);
  });
}

bool Save::StoreChanged(const FoundPlayer& player) {
  if (!player.record.Changed()) return false;
  const std::vector<ByteSpan> spans = CharacterRecordSpans(player.anchor, player.record.edited);
  Store({{player.anchor, &spans}}, knownPlayer_, kPlayerPattern,
        [&](SaveFile& file) { StoreCharacterRecord(file, player.anchor, player.record.edited); });
  return true;
}

template <typename Payload, typename Spans, typename StoreRecord>
int Save::StoreList(const FoundRecordList<Payload>& list, const KnownPatterns& known, const RecordPattern& pattern,
                    Spans spans, StoreRecord store) {
  std::vector<RecordWrite> writes;
  std::vector<std::vector<ByteSpan>> written;
  std::vector<const typename FoundRecordList<Payload>::Node*> nodes;
  // How far past and before its anchor any record chosen so far writes: a
  // chosen record whose anchor lies further back than that before a
  // record's first byte cannot overlap it, nor can any chosen before it
  // (anchors ascend). Records of one kind share their layout before the
  // anchor, so an unchanged record beyond the reach of the last one chosen
  // is passed over without working out its bytes.
  RecordOffset reachAfterAnchor = 0;
  RecordOffset reachBeforeAnchor = 0;
  const auto overlapsChosen = [&](const std::vector<ByteSpan>& mine) {
    RecordOffset first = mine.front().from;
    for (const ByteSpan& span : mine) first = std::min(first, span.from);
    for (std::size_t k = nodes.size(); k-- > 0;) {
      if (nodes[k]->key + reachAfterAnchor <= first) return false;
      for (const ByteSpan& theirs : written[k]) {
        for (const ByteSpan& span : mine) {
          if (span.from < theirs.to && theirs.from < span.to) return true;
        }
      }
    }
    return false;
  };
  for (const auto& node : list.nodes) {
    if (node.key == kFoundRecordHeadKey || node.key == kFoundRecordTailKey) continue;
    if (!node.record.Changed() &&
        (nodes.empty() || nodes.back()->key + reachAfterAnchor <= node.key - reachBeforeAnchor)) {
      continue;
    }
    std::vector<ByteSpan> mine = spans(node.key, node.record.edited);
    // An unchanged record is written only when a record before it in the
    // list writes over some of its bytes: written after that one, it keeps
    // them as writing every record from first to last would.
    if (!node.record.Changed() && (mine.empty() || !overlapsChosen(mine))) continue;
    for (const ByteSpan& span : mine) {
      reachAfterAnchor = std::max(reachAfterAnchor, span.to - node.key);
      reachBeforeAnchor = std::max(reachBeforeAnchor, node.key - span.from);
    }
    written.push_back(std::move(mine));
    nodes.push_back(&node);
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) writes.push_back({nodes[i]->key, &written[i]});
  Store(writes, known, pattern, [&](SaveFile& file) {
    for (const auto* node : nodes) store(file, node->key, node->record.edited);
  });
  return static_cast<int>(nodes.size());
}

int Save::StoreChanged(const ItemList& items) {
  return StoreList(items, knownItems_, kItemPattern, ItemRecordSpans, StoreItemRecord);
}

int Save::StoreChanged(const MonsterList& monsters) {
  return StoreList(monsters, knownMonsters_, kMonsterPattern, CharacterRecordSpans,
                   [](SaveFile& file, RecordOffset anchor, const CharacterRecord& monster) {
                     StoreCharacterRecord(file, anchor, monster);
                   });
}

}  // namespace brimlo
