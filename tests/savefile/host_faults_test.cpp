// What a failing disk leaves in the save and what the program says: faults
// put into the host's file calls (FailingDisk) under the run's stores and
// its searches, checked against the whole file and the error's code and
// place.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/defer_interrupts.h"
#include "base/runtime_error.h"
#include "failing_disk.h"
#include "found_record_lists.h"
#include "generated_save.h"
#include "item_record_file.h"
#include "record_spans.h"
#include "save_bytes.h"
#include "savefile/character_record.h"
#include "savefile/found_record_list.h"
#include "savefile/item_record.h"
#include "savefile/kept_record.h"
#include "savefile/record_pattern.h"
#include "savefile/save.h"
#include "savefile/save_file.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

// The host's reason as a place ends with it: " (No space left on device)".
std::string Reason(int error) { return std::string(" (") + std::strerror(error) + ")"; }

// One store of a run and the save it works on.
struct StoreScenario {
  const char* name;
  std::vector<std::uint8_t> before;  // the save as laid
  std::vector<std::uint8_t> after;   // with every changed record, as SaveBuilder writes it
  std::vector<ByteSpan> records;     // the bytes each changed record's store lays, ascending
  std::vector<ByteSpan> checked;     // the bytes each one's check compares (pattern, fields as loaded)
  // Finds the records with the run's save and changes them; gives the store.
  std::function<std::function<void()>(Save&)> find;
};

// The bytes a store lays for the record, from first to last.
template <typename Record>
ByteSpan LaidBytes(RecordOffset anchor, const Record& record) {
  return HullOf(SpansOf(anchor, record));
}

// Records a store reads and writes together: those whose checked bytes lie
// within 64 KiB of one another, none of the reads longer than 1 MiB.
struct StoreGroup {
  ByteSpan checked;  // what the check reads
  ByteSpan stretch;  // what the write reads again, checked and laid bytes both
};

std::vector<StoreGroup> GroupsOf(const StoreScenario& scenario) {
  std::vector<StoreGroup> groups;
  for (std::size_t i = 0; i < scenario.checked.size(); ++i) {
    const ByteSpan& span = scenario.checked[i];
    if (groups.empty() || span.from > groups.back().checked.to + 64 * 1024 ||
        span.to - groups.back().checked.from > 1024 * 1024) {
      groups.push_back({span, span});
    }
    StoreGroup& group = groups.back();
    group.checked = HullOf({group.checked, span});
    group.stretch = HullOf({group.stretch, span, scenario.records[i]});
  }
  return groups;
}

template <typename Record>
ByteSpan CheckedBytes(RecordOffset anchor, const Record& loaded) {
  std::vector<ByteSpan> spans = SpansOf(anchor, loaded);
  spans.push_back({TriggerOfAnchor(anchor), TriggerOfAnchor(anchor) + kRecordPatternLength});
  return HullOf(spans);
}

// The player of a generated save, renamed, richer and moved.
StoreScenario PlayerStore() {
  SaveRecipe recipe;
  recipe.seed = 11;
  recipe.targetSize = 200 * 1024;
  const GeneratedSave generated = GenerateSave(recipe);
  const RecordOffset anchor = generated.playerAnchor;
  const auto edit = [](CharacterRecord& edited) {
    edited.name = "Lyra the Bold";
    edited.className = "Nightblade";
    edited.gold += 5000;
    edited.locationX += 1;
    edited.skills[3].value = 77;
    edited.hitPointsAtLevelUp ^= 0x5A;
  };
  CharacterRecord edited = recipe.player;
  edit(edited);
  SaveBuilder after(0);
  after.Data() = generated.bytes;
  after.Character(static_cast<std::size_t>(anchor), edited, recipe.playerTrigger);
  return {"player", generated.bytes, after.Data(), {LaidBytes(anchor, edited)},
          {CheckedBytes(anchor, recipe.player)},
          [anchor, edit](Save& save) -> std::function<void()> {
            auto player = std::make_shared<std::optional<FoundPlayer>>(save.FindPlayer({}));
            EXPECT_TRUE(*player && (*player)->anchor == anchor);
            if (!*player) return [] {};
            edit((*player)->record.Edited());
            return [player, &save] { save.StoreChanged(**player); };
          }};
}

// Every fourth item of a generated save changed, spread over the whole
// file: the store reads and writes them in a few groups, apart where no
// item lies within 64 KiB.
StoreScenario ItemWriteBack() {
  SaveRecipe recipe;
  recipe.seed = 12;
  recipe.targetSize = 700 * 1024;
  const GeneratedSave generated = GenerateSave(recipe);
  const auto edit = [](ItemRecord& edited, int index) {
    edited.name = "Tested blade " + std::to_string(index);
    edited.itemValue += 1000 + index;
    edited.enchantments[0] = 0x1234 + index;
  };
  SaveBuilder after(0);
  after.Data() = generated.bytes;
  std::vector<ByteSpan> records;
  std::vector<ByteSpan> checked;
  for (std::size_t index = 0; index < generated.itemAnchors.size(); index += 4) {
    const RecordOffset anchor = generated.itemAnchors[index];
    const ItemRecord loaded = ItemRecordOf(generated.items[index], generated.itemTriggers[index]);
    ItemRecord edited = loaded;
    edit(edited, static_cast<int>(index));
    after.Item(static_cast<std::size_t>(anchor), FieldsOf(edited), TriggerOf(edited));
    records.push_back(LaidBytes(anchor, edited));
    checked.push_back(CheckedBytes(anchor, loaded));
  }
  const auto count = static_cast<std::int32_t>(generated.itemAnchors.size());
  return {"items", generated.bytes, after.Data(), records, checked,
          [count, edit](Save& save) -> std::function<void()> {
            auto list = std::make_shared<ItemList>(save.FindItems({}));
            EXPECT_EQ(FoundRecordCount(*list), count);
            int index = 0;
            for (auto node = FirstFoundRecord(*list); node->key != kFoundRecordTailKey; ++node, ++index) {
              if (index % 4 == 0) edit(node->record.Edited(), index);
            }
            return [list, &save] { save.StoreChanged(*list); };
          }};
}

// What a store did under a fault.
struct StoreOutcome {
  std::optional<RuntimeError> error;
  std::vector<WrittenRun> written;
  std::vector<ReadCall> reads;
  int preads = 0;
  int fstats = 0;
  int closes = 0;
};

class HostFaultsTest : public ::testing::Test {
 protected:
  void Lay(const std::vector<std::uint8_t>& bytes) {
    ::unlink(backupPath.c_str());
    dir.WriteFile("SAVETREE.DAT", bytes);
  }

  StoreOutcome RunStore(const StoreScenario& scenario, HostFault fault, bool backUp) {
    Lay(scenario.before);
    StoreOutcome outcome;
    {
      FailingDisk disk;
      Save save(path, disk.host(), backUp);
      const std::function<void()> store = scenario.find(save);
      const std::size_t searchReads = disk.Reads().size();
      disk.Arm(fault);
      try {
        store();
      } catch (const RuntimeError& error) {
        outcome.error = error;
      }
      outcome.written = disk.Written();
      outcome.reads = disk.Reads();
      outcome.reads.erase(outcome.reads.begin(), outcome.reads.begin() + static_cast<std::ptrdiff_t>(searchReads));
      outcome.preads = disk.Count(HostCall::kPread);
      outcome.fstats = disk.Count(HostCall::kFstat);
      outcome.closes = disk.Count(HostCall::kClose);
    }
    return outcome;
  }

  // What a failure after bytes may have reached the save adds to its place.
  std::string PartlyWritten(bool backUp) const {
    return backUp ? "; the save may be partly written, its backup is \"" + backupPath + "\""
                  : "; the save may be partly written, and no backup was made";
  }

  std::vector<std::uint8_t> SaveBytes() const { return dir.ReadFile("SAVETREE.DAT"); }

  // The backup holds the save as it was before the store, and nothing else
  // (no temporary copy) is left beside the save; without one, only the save.
  void ExpectBackupOf(const std::vector<std::uint8_t>& before, bool made) const {
    if (made) {
      EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"SAVETREE.BAK", "SAVETREE.DAT"}));
      EXPECT_TRUE(dir.ReadFile("SAVETREE.BAK") == before) << "the backup is not the save as it was";
    } else {
      EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"SAVETREE.DAT"}));
    }
  }

  TempGameDirectory dir;
  const std::string path = dir.Path() + "SAVETREE.DAT";
  const std::string backupPath = dir.Path() + "SAVETREE.BAK";
};

// The save as a store leaves it when its first `whole` writes went through
// and `partial` bytes of the next one: the stored bytes over those, the rest
// as before.
std::vector<std::uint8_t> ImageAfter(const StoreScenario& scenario, const std::vector<WrittenRun>& runs,
                                     std::size_t whole, std::int64_t partial) {
  std::vector<std::uint8_t> image = scenario.before;
  const auto take = [&](std::int64_t from, std::int64_t count) {
    std::copy_n(scenario.after.begin() + from, count, image.begin() + from);
  };
  for (std::size_t j = 0; j < whole; ++j) take(runs[j].offset, runs[j].count);
  if (partial > 0) take(runs[whole].offset, partial);
  return image;
}

// Checks the store as it went without a fault: the save ends as `after`,
// and every byte written is one whose value changed, or lies between two
// changed bytes of the same group (and so holds the value it had).
void ExpectCleanStore(const StoreScenario& scenario, const StoreOutcome& clean, const std::vector<std::uint8_t>& save) {
  ASSERT_FALSE(clean.error) << clean.error->place;
  EXPECT_TRUE(save == scenario.after) << "the store without a fault";
  const auto changed = [&](std::int64_t at) {
    return scenario.before[static_cast<std::size_t>(at)] != scenario.after[static_cast<std::size_t>(at)];
  };
  const std::vector<StoreGroup> groups = GroupsOf(scenario);
  const auto between = [&](std::int64_t at) {
    for (const StoreGroup& group : groups) {
      if (at < group.stretch.from || at >= group.stretch.to) continue;
      bool below = false;
      bool above = false;
      for (std::int64_t k = group.stretch.from; k < group.stretch.to; ++k) {
        if (changed(k)) (k < at ? below : above) = true;
      }
      return below && above;
    }
    return false;
  };
  std::size_t stray = 0;
  for (const WrittenRun& run : clean.written) {
    for (std::int64_t at = run.offset; at < run.offset + run.count; ++at) {
      if (!changed(at) && !between(at)) ++stray;
    }
  }
  EXPECT_EQ(stray, 0u) << "bytes written that neither changed nor lie between changed bytes of a group";
}

// The byte after the last one the store wrote: where the file stands when
// the store closes it.
std::int64_t WrittenEnd(const StoreOutcome& clean) {
  return clean.written.empty() ? 0 : clean.written.back().offset + clean.written.back().count;
}

// A write fault's place names the byte where the failing write started.
std::string WritePlace(const std::string& path, std::int64_t at) {
  return "Write of \"" + path + "\", byte " + std::to_string(at);
}

// The reads that copy the save into its backup, 64 KiB at a time.
std::size_t CopyReads(const StoreScenario& scenario) { return (scenario.before.size() + 65535) / 65536; }

TEST_F(HostFaultsTest, AWriteTheDiskRefusesLeavesTheEarlierWritesAndNamesWhereItFailed) {
  struct WriteFault {
    const char* name;
    int error;
    bool shortWrite;  // the write takes half its bytes, the next call is refused
  };
  const WriteFault faults[] = {
      {"disk full", ENOSPC, false},
      {"I/O error", EIO, false},
      {"short write, then disk full", ENOSPC, true},
  };
  for (const StoreScenario& scenario : {PlayerStore(), ItemWriteBack()}) {
    SCOPED_TRACE(scenario.name);
    const StoreOutcome clean = RunStore(scenario, {}, true);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanStore(scenario, clean, SaveBytes()));
    const std::vector<WrittenRun>& runs = clean.written;
    ASSERT_EQ(runs.size(), GroupsOf(scenario).size()) << "one write for each group of changed records";
    const std::size_t copyWrites = CopyReads(scenario);
    for (const bool backUp : {true, false}) {
      for (const WriteFault& fault : faults) {
        for (std::size_t k = 1; k <= runs.size(); ++k) {
          SCOPED_TRACE(std::string(fault.name) + (backUp ? ", backed up" : ", no backup") + ", write " +
                       std::to_string(k) + " of " + std::to_string(runs.size()));
          // The backup's copy writes first.
          const int nth = static_cast<int>(k + (backUp ? copyWrites : 0));
          const StoreOutcome outcome =
              RunStore(scenario, {HostCall::kPwrite, nth, fault.error, 1, fault.shortWrite}, backUp);
          const std::int64_t partial = fault.shortWrite ? std::max<std::int64_t>(1, runs[k - 1].count / 2) : 0;
          // A short write of a one-byte run puts it whole: the write after it fails.
          const bool runDone = partial >= runs[k - 1].count;
          if (runDone && k == runs.size()) {
            EXPECT_FALSE(outcome.error) << outcome.error->place;
            EXPECT_TRUE(SaveBytes() == scenario.after);
            continue;
          }
          ASSERT_TRUE(outcome.error);
          EXPECT_EQ(outcome.error->code, kWriteNotTaken);
          EXPECT_EQ(outcome.error->place,
                    WritePlace(path, runDone ? runs[k].offset : runs[k - 1].offset + partial) + Reason(fault.error) +
                        PartlyWritten(backUp));
          EXPECT_TRUE(SaveBytes() == (runDone ? ImageAfter(scenario, runs, k, 0)
                                               : ImageAfter(scenario, runs, k - 1, partial)))
              << "the save does not hold exactly the writes that went through";
          ExpectBackupOf(scenario.before, backUp);
        }
      }
    }
  }
}

TEST_F(HostFaultsTest, AReadOrCloseFailingInAStoreNamesItAndWhatWasWritten) {
  for (const StoreScenario& scenario : {PlayerStore(), ItemWriteBack()}) {
    SCOPED_TRACE(scenario.name);
    const StoreOutcome clean = RunStore(scenario, {}, true);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanStore(scenario, clean, SaveBytes()));
    // One read for each group of records near one another checks them, one
    // per 64 KiB copies the open save into its backup, and one for each
    // group again, right before the group's write, gives the bytes the
    // write carries between its changes.
    const std::vector<StoreGroup> groups = GroupsOf(scenario);
    const std::size_t checkReads = groups.size();
    const std::size_t copyReads = CopyReads(scenario);
    if (scenario.records.size() > 1) {
      ASSERT_GT(checkReads, 1u) << "the records lie in one group";
      ASSERT_LT(checkReads, scenario.records.size()) << "every group holds one record";
    }
    ASSERT_EQ(static_cast<std::size_t>(clean.preads), 2 * checkReads + copyReads);
    for (std::size_t k = 0; k < checkReads; ++k) {
      SCOPED_TRACE("group " + std::to_string(k));
      EXPECT_EQ(clean.reads[k].offset, groups[k].checked.from);
      const ReadCall& again = clean.reads[checkReads + copyReads + k];
      EXPECT_EQ(again.offset, groups[k].stretch.from);
      EXPECT_EQ(again.writesBefore, k) << "the read again does not come right before its group's write";
    }
    for (std::size_t k = 1; k <= static_cast<std::size_t>(clean.preads); ++k) {
      SCOPED_TRACE("read " + std::to_string(k));
      const StoreOutcome outcome = RunStore(scenario, {HostCall::kPread, static_cast<int>(k), EIO}, true);
      ASSERT_TRUE(outcome.error);
      EXPECT_EQ(outcome.error->code, kReadPastEnd);
      if (k > checkReads + copyReads) {
        // After the backup and the writes of the groups before.
        const std::size_t group = k - 1 - checkReads - copyReads;
        EXPECT_EQ(outcome.error->place, "ReadBlock of \"" + path + "\", byte " +
                                            std::to_string(groups[group].stretch.from) + Reason(EIO) +
                                            (group > 0 ? PartlyWritten(true) : ""));
        EXPECT_EQ(outcome.written.size(), group);
        EXPECT_TRUE(SaveBytes() == ImageAfter(scenario, clean.written, group, 0));
        ExpectBackupOf(scenario.before, true);
        continue;
      }
      if (k <= checkReads) {
        // Before the backup and before any write.
        EXPECT_EQ(outcome.error->place, "ReadBlock of \"" + path + "\", byte " +
                                            std::to_string(groups[k - 1].checked.from) + Reason(EIO));
      } else {
        EXPECT_EQ(outcome.error->place, "Backup of \"" + path + "\" to \"" + backupPath + "\", reading the save" +
                                            Reason(EIO));
      }
      EXPECT_TRUE(outcome.written.empty());
      EXPECT_TRUE(SaveBytes() == scenario.before);
      ExpectBackupOf(scenario.before, false);
    }

    // The save's close is the store's last call, and its status, read as
    // the store ends to know the file as the run left it, its last fstat:
    // each fails after every write went out. The status's place names the
    // close that asks, at the file's position there.
    struct LastCall {
      HostCall call;
      int nth;
      int code;
    };
    for (const LastCall last : {LastCall{HostCall::kClose, clean.closes, kWriteNotTaken},
                                LastCall{HostCall::kFstat, clean.fstats, kReadPastEnd}}) {
      SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(last.call)));
      const StoreOutcome outcome = RunStore(scenario, {last.call, last.nth, EIO}, true);
      ASSERT_TRUE(outcome.error);
      EXPECT_EQ(outcome.error->code, last.code);
      EXPECT_EQ(outcome.error->place, "Close of \"" + path + "\", byte " + std::to_string(WrittenEnd(clean)) +
                                          Reason(EIO) + PartlyWritten(true));
      EXPECT_TRUE(SaveBytes() == scenario.after);
      ExpectBackupOf(scenario.before, true);
    }
  }
}

TEST_F(HostFaultsTest, AnInterruptedCallIsMadeAgain) {
  const StoreScenario scenario = PlayerStore();
  const int copyWrites = static_cast<int>(CopyReads(scenario));
  // The save's open, its record's check, the backup's read and write, and
  // the save's write.
  const HostFault interruptions[] = {
      {HostCall::kOpen, 1, EINTR},   {HostCall::kPread, 1, EINTR},
      {HostCall::kPread, 2, EINTR},  {HostCall::kPwrite, 1, EINTR},
      {HostCall::kPwrite, copyWrites + 1, EINTR},
  };
  for (const HostFault& fault : interruptions) {
    SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(fault.call)) + ", " + std::to_string(fault.nth));
    const StoreOutcome outcome = RunStore(scenario, fault, true);
    EXPECT_FALSE(outcome.error) << outcome.error->place;
    EXPECT_TRUE(SaveBytes() == scenario.after);
    ExpectBackupOf(scenario.before, true);
  }
}

TEST_F(HostFaultsTest, AFailedBackupLeavesTheSaveAndNoCopyAndIsTriedAgainOnTheNextStore) {
  struct BackupFault {
    const char* name;
    HostFault fault;
    int code;
    std::string place;
  };
  const auto backup = [&](const char* step) {
    return "Backup of \"" + path + "\" to \"" + backupPath + "\", " + step;
  };
  // The save's own open is the first open, the slot directory's the second;
  // the directory's one listing finds the backup's name and the copies left
  // by killed runs; the backup reads the open save with pread (the first
  // pread checks the record) and writes its copy with pwrite.
  const BackupFault faults[] = {
      {"copy's write refused", {HostCall::kPwrite, 1, ENOSPC}, kWriteNotTaken, backup("writing the copy")},
      {"copy's write short, then refused", {HostCall::kPwrite, 1, ENOSPC, 1, true}, kWriteNotTaken,
       backup("writing the copy")},
      {"copy's write refused later", {HostCall::kPwrite, 3, ENOSPC}, kWriteNotTaken, backup("writing the copy")},
      {"copy's flush", {HostCall::kFsync, 1, EIO}, kWriteNotTaken, backup("writing the copy")},
      {"copy's close", {HostCall::kClose, 1, EIO}, kWriteNotTaken, backup("writing the copy")},
      {"save's read, later", {HostCall::kPread, 3, EIO}, kReadPastEnd, backup("reading the save")},
      {"slot directory's open", {HostCall::kOpen, 2, EACCES}, kAccessDenied, backup("opening its directory")},
      {"slot directory's listing", {HostCall::kReadDirectory, 1, EIO}, kAccessDenied,
       "ReadDirectory of \"" + dir.Path() + "\", byte 0"},
      {"copy's creation", {HostCall::kMkstempat, 1, ENOSPC}, kAccessDenied, backup("creating the copy")},
      {"copy's permissions", {HostCall::kFchmod, 1, EPERM}, kAccessDenied, backup("creating the copy")},
      {"copy's rename", {HostCall::kRenameat, 1, EXDEV}, kAccessDenied, backup("renaming the copy")},
  };
  const StoreScenario scenario = PlayerStore();
  for (const BackupFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    Lay(scenario.before);
    FailingDisk disk;
    brimlo::Save save(path, disk.host(), true);
    const std::function<void()> store = scenario.find(save);
    disk.Arm(fault.fault);
    try {
      store();
      ADD_FAILURE() << "the store went through";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, fault.code);
      EXPECT_EQ(error.place, fault.place + Reason(fault.fault.error));
    }
    EXPECT_TRUE(SaveBytes() == scenario.before);
    ExpectBackupOf(scenario.before, false);

    disk.Arm({});
    store();
    EXPECT_TRUE(SaveBytes() == scenario.after);
    ExpectBackupOf(scenario.before, true);
    // The run knows its backup is made: a later store keeps it.
    store();
    ExpectBackupOf(scenario.before, true);
  }
}

// Whether fd, the system host's descriptor, is open on a directory.
bool IsDirectory(int fd) {
  FileStatus status;
  return SystemHost().fstat(fd, status) == 0 && status.kind == FileKind::kDirectory;
}

// The number of the file at path, which a file put in its place changes;
// 0 when there is none.
std::uint64_t FileNumberAt(const std::string& path) {
  FileStatus status;
  return SystemHost().stat(path.c_str(), status) == 0 ? status.file : 0;
}

// Every call a store makes, failed in turn: each kind of call at each index
// a clean store reaches (counted from that store, so the sweep follows the
// store when its calls change), in the run's first store, which backs the
// save up, in a later store of a run that did, and with backups off. A
// store either ends with a runtime error or, where the failure costs
// nothing, goes through whole: the save then holds every change and the
// backup the save as it was. A failed store leaves in the save only bytes
// it was writing, leaves it as it was unless its error says it may be
// partly written (as it must once bytes went out, naming the backup when
// one is in place), and leaves beside the save a complete backup or none,
// and never a temporary copy. After a first store that failed before it
// wrote, the run's next store keeps the backup in place, or makes it.
TEST_F(HostFaultsTest, EveryCallOfAStoreFailingLeavesTheSaveWholeOrSaysWhatItMayHaveWritten) {
  SaveRecipe recipe;
  recipe.seed = 14;
  recipe.targetSize = 150 * 1024;
  const GeneratedSave generated = GenerateSave(recipe);
  const std::vector<std::uint8_t>& original = generated.bytes;

  // Every third item renamed and revalued, differently in each round.
  const auto edit = [](ItemList& items, int round) {
    int index = 0;
    for (auto node = FirstFoundRecord(items); node->key != kFoundRecordTailKey; ++node, ++index) {
      if (index % 3 != 0) continue;
      ItemRecord& item = node->record.Edited();
      item.name = "Round " + std::to_string(round) + " blade " + std::to_string(index);
      item.itemValue += 1000 * round + index;
      item.enchantments[1] = 0x100 * round + index;
    }
  };

  enum class Moment { kFirstStoreBacksUp, kBackedUpEarlier, kNoBackups };
  constexpr std::size_t kKinds = static_cast<std::size_t>(HostCall::kCount);
  struct Run {
    std::optional<RuntimeError> error;
    std::string otherThrow;            // what anything thrown but a runtime error said
    std::vector<std::uint8_t> before;  // the save as the store found it, for a clean store
    std::array<int, kKinds> calls{};
    std::vector<bool> directoryFlushes;  // for each fsync of the store: of a directory
    std::vector<bool> directoryCloses;   // for each close of the store: of a directory
    bool wrote = false;                  // some write put bytes into the save
    // The slot directory's entries, the save and the backup's file number
    // as the store left them.
    std::vector<std::string> entries;
    std::vector<std::uint8_t> now;
    std::uint64_t backupFile = 0;
    // The next store, without a fault, after a first store that failed
    // before it wrote: its error, and the backup's file number after it.
    bool retried = false;
    std::optional<RuntimeError> retryError;
    std::uint64_t retryBackupFile = 0;
  };
  // A run that finds the items, changes them, and stores them under fault.
  const auto run = [&](Moment moment, HostFault fault) {
    Lay(original);
    Run result;
    FailingDisk disk;
    Host host = disk.host();
    host.fsync = [&result, inner = disk.host().fsync](int fd) {
      result.directoryFlushes.push_back(IsDirectory(fd));
      return inner(fd);
    };
    host.close = [&result, inner = disk.host().close](int fd) {
      result.directoryCloses.push_back(IsDirectory(fd));
      return inner(fd);
    };
    Save save(path, host, moment != Moment::kNoBackups);
    ItemList items = save.FindItems({});
    EXPECT_EQ(FoundRecordCount(items), static_cast<std::int32_t>(generated.itemAnchors.size()));
    edit(items, 1);
    if (moment == Moment::kBackedUpEarlier) {
      save.StoreChanged(items);
      edit(items, 2);
    }
    if (fault.nth == 0) result.before = SaveBytes();
    const std::size_t writtenBefore = disk.Written().size();
    disk.Arm(fault);
    result.directoryFlushes.clear();
    result.directoryCloses.clear();
    try {
      save.StoreChanged(items);
    } catch (const RuntimeError& error) {
      result.error = error;
      // As the program does once the error's message is out.
      ReleaseHeldInterrupts();
    } catch (const std::exception& error) {
      result.otherThrow = error.what();
    }
    for (std::size_t k = 0; k < kKinds; ++k) result.calls[k] = disk.Count(static_cast<HostCall>(k));
    result.wrote = disk.Written().size() > writtenBefore;
    result.entries = DirectoryEntries(dir.Path());
    result.now = SaveBytes();
    result.backupFile = FileNumberAt(backupPath);
    if (moment == Moment::kFirstStoreBacksUp && result.error && !result.wrote) {
      result.retried = true;
      disk.Arm({});
      try {
        save.StoreChanged(items);
      } catch (const RuntimeError& error) {
        result.retryError = error;
        ReleaseHeldInterrupts();
      }
      result.retryBackupFile = FileNumberAt(backupPath);
    }
    return result;
  };

  struct Variant {
    const char* name;
    int error;
    bool shortWrite;  // the call writes half its bytes, the next one fails
  };
  const Variant variants[] = {{"fails", EIO, false}, {"writes short", EIO, true}, {"is interrupted", EINTR, false}};
  const Moment moments[] = {Moment::kFirstStoreBacksUp, Moment::kBackedUpEarlier, Moment::kNoBackups};
  for (const Moment moment : moments) {
    const char* momentName = moment == Moment::kFirstStoreBacksUp ? "first store, backing up"
                             : moment == Moment::kBackedUpEarlier ? "later store, backed up before"
                                                                  : "backups off";
    SCOPED_TRACE(momentName);
    const Run clean = run(moment, {});
    ASSERT_FALSE(clean.error) << clean.error->place;
    ASSERT_TRUE(clean.otherThrow.empty()) << clean.otherThrow;
    ASSERT_TRUE(clean.wrote);
    const std::vector<std::uint8_t> stored = SaveBytes();
    ASSERT_FALSE(stored == clean.before);
    ExpectBackupOf(original, moment != Moment::kNoBackups);

    for (std::size_t k = 0; k < kKinds; ++k) {
      const auto call = static_cast<HostCall>(k);
      for (const Variant& variant : variants) {
        if (variant.shortWrite && call != HostCall::kPwrite) continue;
        for (int nth = 1; nth <= clean.calls[k]; ++nth) {
          SCOPED_TRACE("call kind " + std::to_string(k) + ", call " + std::to_string(nth) + " of " +
                       std::to_string(clean.calls[k]) + " " + variant.name);
          const Run faulty = run(moment, {call, nth, variant.error, 1, variant.shortWrite});
          ASSERT_TRUE(faulty.otherThrow.empty()) << faulty.otherThrow;

          // Beside the save: a complete backup of the save as it was read, or none.
          bool backupThere = false;
          for (const std::string& name : faulty.entries) {
            if (name == "SAVETREE.BAK") {
              backupThere = true;
            } else {
              EXPECT_EQ(name, "SAVETREE.DAT") << "left in the slot directory";
            }
          }
          if (moment != Moment::kFirstStoreBacksUp) {
            EXPECT_EQ(backupThere, moment == Moment::kBackedUpEarlier);
          }
          if (faulty.retried) {
            // A backup in place is the run's: the next store keeps it; one
            // not made is made by the next store.
            EXPECT_FALSE(faulty.retryError) << faulty.retryError->place;
            if (backupThere) {
              EXPECT_EQ(faulty.retryBackupFile, faulty.backupFile) << "the next store made the backup again";
            } else {
              EXPECT_NE(faulty.retryBackupFile, 0u) << "the next store made no backup";
            }
          }
          if (backupThere || faulty.retried) {
            EXPECT_TRUE(dir.ReadFile("SAVETREE.BAK") == original) << "the backup is not the save as it was";
          }

          // Each byte of the save is as it was or as the store writes it.
          const std::vector<std::uint8_t>& now = faulty.now;
          ASSERT_EQ(now.size(), clean.before.size());
          std::size_t foreign = 0;
          for (std::size_t i = 0; i < now.size(); ++i) {
            if (now[i] != clean.before[i] && now[i] != stored[i]) ++foreign;
          }
          EXPECT_EQ(foreign, 0u) << "bytes the store does not write changed";

          // The slot directory's flush and close may fail once the copy is
          // renamed into place; an interrupted read, write or listing of
          // the slot directory is made again. A short write whose next call
          // never comes did no harm either. Any other call interrupted may
          // end the store or be taken as done.
          const bool directoryCall =
              (call == HostCall::kFsync && clean.directoryFlushes[static_cast<std::size_t>(nth - 1)]) ||
              (call == HostCall::kClose && clean.directoryCloses[static_cast<std::size_t>(nth - 1)]);
          const bool interrupted = variant.error == EINTR;
          const bool madeAgain =
              interrupted && (call == HostCall::kPread || call == HostCall::kPwrite ||
                              call == HostCall::kReadDirectory);
          const bool neverFailed = variant.shortWrite && faulty.calls[k] <= nth;
          const bool goesThrough = directoryCall || madeAgain || neverFailed;
          if (!faulty.error) {
            EXPECT_TRUE(goesThrough || interrupted) << "the store went through a failed call";
            EXPECT_EQ(backupThere, moment != Moment::kNoBackups) << "the store went through without its backup";
            EXPECT_TRUE(now == stored) << "the store went through without writing every change";
            continue;
          }
          const std::string& place = faulty.error->place;
          EXPECT_FALSE(goesThrough) << "a failure that costs nothing ended the store: " << place;
          if (place.find("; the save may be partly written") == std::string::npos) {
            EXPECT_FALSE(faulty.wrote) << "bytes went out, the error does not say so: " << place;
            EXPECT_TRUE(now == clean.before) << "the save changed, the error does not say so: " << place;
          } else {
            EXPECT_TRUE(place.ends_with(PartlyWritten(backupThere))) << place;
          }
        }
      }
    }
  }
}

TEST_F(HostFaultsTest, ARefusedOpenGivesItsCodeAndTouchesNothing) {
  struct OpenFault {
    int error;
    int code;
    std::string reason;
  };
  // A save another program holds open (a Windows sharing violation) is a
  // refusal too, and the message says what keeps it.
  const OpenFault faults[] = {{EACCES, kAccessDenied, Reason(EACCES)},
                              {ENOENT, kFileNotFound, Reason(ENOENT)},
                              {EMFILE, kTooManyOpenFiles, Reason(EMFILE)},
                              {EBUSY, kAccessDenied, " (the file is in use by another program)"}};
  const StoreScenario scenario = PlayerStore();
  for (const OpenFault& fault : faults) {
    SCOPED_TRACE(std::strerror(fault.error));
    const StoreOutcome outcome = RunStore(scenario, {HostCall::kOpen, 1, fault.error}, true);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, fault.code);
    EXPECT_EQ(outcome.error->place, "Open of \"" + path + "\", byte 0" + fault.reason);
    EXPECT_TRUE(outcome.written.empty());
    EXPECT_TRUE(SaveBytes() == scenario.before);
    ExpectBackupOf(scenario.before, false);
  }
}

// A read failing in a search ends it with runtime error 100 naming the byte
// the failing read began at, and writes nothing: the search at start-up,
// unless it found the player before the read failed, and the items' own
// search, with one read failing or every read from one on. A close failing
// after the search's reads is a read's failure too.
TEST_F(HostFaultsTest, AReadFailingInASearchNamesWhereItReadAndWritesNothing) {
  SaveRecipe recipe;
  recipe.seed = 13;
  recipe.targetSize = 3 * 1024 * 1024 + 12345;
  const GeneratedSave generated = GenerateSave(recipe);
  const RecordOffset playerTrigger = TriggerOfAnchor(generated.playerAnchor);
  // The first of the search's 1 MiB blocks holds the player.
  ASSERT_LT(playerTrigger, 1000 * 1000);
  Lay(generated.bytes);

  enum class Search { kPlayer, kItems };
  const auto search = [&](Save& save, Search what) {
    if (what == Search::kPlayer) {
      EXPECT_TRUE(save.FindPlayer({}));
    } else {
      EXPECT_EQ(FoundRecordCount(save.FindItems({})), static_cast<std::int32_t>(generated.itemAnchors.size()));
    }
  };
  for (const Search what : {Search::kPlayer, Search::kItems}) {
    int reads = 0;
    {
      FailingDisk disk;
      Save save(path, disk.host(), true);
      search(save, what);
      reads = disk.Count(HostCall::kPread);
    }
    ASSERT_GE(reads, 4) << "a read for each block";
    for (const int count : {1, kEveryCallOn}) {
      for (int k = 1; k <= reads; ++k) {
        SCOPED_TRACE(std::string(what == Search::kPlayer ? "player" : "items") + ", " +
                     (count == 1 ? "read " : "reads from ") + std::to_string(k));
        FailingDisk disk;
        Save save(path, disk.host(), true);
        disk.Arm({HostCall::kPread, k, EIO, count});
        std::optional<RuntimeError> failure;
        try {
          search(save, what);
        } catch (const RuntimeError& error) {
          failure = error;
        }
        const std::vector<std::int64_t> failed = disk.FailedOffsets();
        ASSERT_FALSE(failed.empty());
        if (what == Search::kPlayer && failed.front() > playerTrigger) {
          EXPECT_FALSE(failure) << failure->place;
        } else {
          ASSERT_TRUE(failure);
          EXPECT_EQ(failure->code, kReadPastEnd);
          EXPECT_EQ(failure->place, "ReadBlock of \"" + path + "\", byte " + std::to_string(failed.front()) + Reason(EIO));
        }
        EXPECT_TRUE(disk.Written().empty());
      }
    }
  }

  FailingDisk disk({HostCall::kClose, 1, EIO});
  Save save(path, disk.host(), true);
  try {
    save.FindPlayer({});
    ADD_FAILURE() << "the search went through";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kReadPastEnd);
    EXPECT_EQ(error.place, "Close of \"" + path + "\", byte " + std::to_string(generated.bytes.size()) + Reason(EIO));
  }
  EXPECT_TRUE(SaveBytes() == generated.bytes);
  ExpectBackupOf(generated.bytes, false);
}

}  // namespace
}  // namespace brimlo::test
