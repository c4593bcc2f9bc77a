// What a failing disk leaves in the save and what the program says: faults
// put into the host's file calls (FailingDisk) under the run's stores, its
// loads and its scans, checked against the whole file and the error's code
// and place.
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
#include "savefile/item_search.h"
#include "savefile/kept_record.h"
#include "savefile/player_search.h"
#include "savefile/save.h"
#include "savefile/save_file.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

// The host's reason as a place ends with it: " (No space left on device)".
std::string Reason(int error) { return std::string(" (") + std::strerror(error) + ")"; }

// The threads this process runs now.
int RunningThreads() { return static_cast<int>(DirectoryEntries("/proc/self/task").size()); }

// Whether the process is down to `count` threads within a second: a thread
// that was joined may stay listed for a moment while the system ends it.
bool ThreadsBackTo(int count) {
  for (int wait = 0; wait < 1000; ++wait) {
    if (RunningThreads() <= count) return true;
    ::usleep(1000);
  }
  return false;
}

// One store of a run and the save it works on.
struct StoreScenario {
  const char* name;
  std::vector<std::uint8_t> before;  // the save as laid
  std::vector<std::uint8_t> after;   // with every changed record, as SaveBuilder writes it
  std::vector<RecordOffset> anchors;  // the changed records', ascending
  std::vector<ByteSpan> fields;        // the bytes the changed records' fields cover, ascending
  std::function<void(Save&)> store;
};

// The player of a generated save, renamed, richer and moved.
StoreScenario PlayerStore() {
  SaveRecipe recipe;
  recipe.seed = 11;
  recipe.targetSize = 200 * 1024;
  const GeneratedSave generated = GenerateSave(recipe);
  const RecordOffset anchor = generated.playerAnchor;
  auto kept = std::make_shared<FoundPlayer>(FoundPlayer{anchor, KeptRecord<CharacterRecord>(recipe.player)});
  CharacterRecord& edited = kept->record.Edited();
  edited.name = "Lyra the Bold";
  edited.className = "Nightblade";
  edited.gold += 5000;
  edited.locationX += 1;
  edited.skills[3].value = 77;
  edited.hitPointsAtLevelUp ^= 0x5A;
  SaveBuilder after(0);
  after.Data() = generated.bytes;
  after.Character(static_cast<std::size_t>(anchor), edited, recipe.playerTrigger);
  return {"player", generated.bytes, after.Data(), {anchor}, SpansOf(anchor, edited),
          [kept](Save& save) { save.StoreChanged(*kept); }};
}

// Every fourth item of a generated save, found by the item search and
// changed, spread over the whole file.
StoreScenario ItemWriteBack(TempGameDirectory& dir) {
  SaveRecipe recipe;
  recipe.seed = 12;
  const GeneratedSave generated = GenerateSave(recipe);
  dir.WriteFile("SAVETREE.DAT", generated.bytes);
  auto list = std::make_shared<FoundRecordList<ItemRecord>>();
  SaveFile file{SystemHost()};
  file.Open(dir.Path() + "SAVETREE.DAT");
  SearchItemRecords(file, *list, {});
  file.Close();
  EXPECT_EQ(FoundRecordCount(*list), static_cast<std::int32_t>(generated.itemAnchors.size()));

  SaveBuilder after(0);
  after.Data() = generated.bytes;
  std::vector<RecordOffset> anchors;
  std::vector<ByteSpan> fields;
  int index = 0;
  for (auto node = FirstFoundRecord(*list); node->key != kFoundRecordTailKey; ++node, ++index) {
    if (index % 4 != 0) continue;
    ItemRecord& edited = node->record.Edited();
    edited.name = "Tested blade " + std::to_string(index);
    edited.itemValue += 1000 + index;
    edited.enchantments[0] = 0x1234 + index;
    after.Item(static_cast<std::size_t>(node->key), FieldsOf(edited), TriggerOf(edited));
    anchors.push_back(node->key);
    for (const ByteSpan& span : SpansOf(node->key, edited)) fields.push_back(span);
  }
  return {"items", generated.bytes, after.Data(), anchors, fields, [list](Save& save) { save.StoreChanged(*list); }};
}

// What a store did under a fault.
struct StoreOutcome {
  std::optional<RuntimeError> error;
  std::vector<WrittenRun> written;
  std::vector<ReadCall> reads;
  int preads = 0;
  int fstats = 0;
  int closes = 0;
  bool backedUp = false;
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
      FailingDisk disk(fault);
      Save save(path, disk.host(), backUp);
      try {
        scenario.store(save);
      } catch (const RuntimeError& error) {
        outcome.error = error;
      }
      outcome.written = disk.Written();
      outcome.reads = disk.Reads();
      outcome.preads = disk.Count(HostCall::kPread);
      outcome.fstats = disk.Count(HostCall::kFstat);
      outcome.closes = disk.Count(HostCall::kClose);
      outcome.backedUp = save.BackedUp();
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
// and the writes put exactly the changed records' field bytes into the
// file, each byte once, a write a run of adjacent field bytes.
void ExpectCleanStore(const StoreScenario& scenario, const StoreOutcome& clean, const std::vector<std::uint8_t>& save) {
  ASSERT_FALSE(clean.error) << clean.error->place;
  EXPECT_TRUE(save == scenario.after) << "the store without a fault";
  std::vector<std::int64_t> written;
  for (const WrittenRun& run : clean.written) {
    for (std::int64_t at = run.offset; at < run.offset + run.count; ++at) written.push_back(at);
  }
  std::vector<std::int64_t> fields;
  for (const ByteSpan& span : scenario.fields) {
    for (std::int64_t at = span.from; at < span.to; ++at) fields.push_back(at);
  }
  std::sort(written.begin(), written.end());
  std::sort(fields.begin(), fields.end());
  fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
  EXPECT_TRUE(written == fields) << written.size() << " bytes written, the fields cover " << fields.size();
}

// The byte after the last one the store's fields cover: where the channel
// stands when the store closes it.
std::int64_t FieldsEnd(const StoreScenario& scenario) {
  std::int64_t end = 0;
  for (const ByteSpan& span : scenario.fields) end = std::max<std::int64_t>(end, span.to);
  return end;
}

// A write fault's place names the byte where the failing write started.
std::string WritePlace(const std::string& path, std::int64_t at) {
  return "Write of \"" + path + "\", byte " + std::to_string(at);
}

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
  for (const StoreScenario& scenario : {PlayerStore(), ItemWriteBack(dir)}) {
    SCOPED_TRACE(scenario.name);
    const StoreOutcome clean = RunStore(scenario, {}, true);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanStore(scenario, clean, SaveBytes()));
    const std::vector<WrittenRun>& runs = clean.written;
    if (scenario.anchors.size() > 1) {
      ASSERT_GE(runs.size(), 2u) << "the records share one window";
    }
    for (const bool backUp : {true, false}) {
      for (const WriteFault& fault : faults) {
        for (std::size_t k = 1; k <= runs.size(); ++k) {
          SCOPED_TRACE(std::string(fault.name) + (backUp ? ", backed up" : ", no backup") + ", write " +
                       std::to_string(k) + " of " + std::to_string(runs.size()));
          const StoreOutcome outcome =
              RunStore(scenario, {HostCall::kPwrite, static_cast<int>(k), fault.error, 1, fault.shortWrite}, backUp);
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
  for (const StoreScenario& scenario : {PlayerStore(), ItemWriteBack(dir)}) {
    SCOPED_TRACE(scenario.name);
    const StoreOutcome clean = RunStore(scenario, {}, true);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanStore(scenario, clean, SaveBytes()));
    // One read per anchor checks the record is still there and one per
    // 64 KiB copies the open save into its backup; the writes read nothing.
    const std::size_t anchorCount = scenario.anchors.size();
    const std::size_t copyReads = (scenario.before.size() + 65535) / 65536;
    ASSERT_EQ(static_cast<std::size_t>(clean.preads), anchorCount + copyReads);
    for (std::size_t k = 1; k <= static_cast<std::size_t>(clean.preads); ++k) {
      SCOPED_TRACE("read " + std::to_string(k));
      const StoreOutcome outcome = RunStore(scenario, {HostCall::kPread, static_cast<int>(k), EIO}, true);
      ASSERT_TRUE(outcome.error);
      EXPECT_EQ(outcome.error->code, kReadPastEnd);
      if (k <= anchorCount) {
        // Before the backup and before any write.
        EXPECT_EQ(outcome.error->place, "ReadBlock of \"" + path + "\", byte " +
                                            std::to_string(scenario.anchors[k - 1] - 4) + Reason(EIO));
      } else {
        EXPECT_EQ(outcome.error->place, "Backup of \"" + path + "\" to \"" + backupPath + "\", reading the save" +
                                            Reason(EIO));
      }
      EXPECT_TRUE(SaveBytes() == scenario.before);
      ExpectBackupOf(scenario.before, false);
      EXPECT_FALSE(outcome.backedUp);
    }

    // The save's close is the store's last call: it fails after every write went out.
    const StoreOutcome closing = RunStore(scenario, {HostCall::kClose, clean.closes, EIO}, true);
    ASSERT_TRUE(closing.error);
    EXPECT_EQ(closing.error->code, kWriteNotTaken);
    EXPECT_EQ(closing.error->place, "Close of \"" + path + "\", byte " +
                                        std::to_string(FieldsEnd(scenario)) + Reason(EIO) +
                                        PartlyWritten(true));
    EXPECT_TRUE(SaveBytes() == scenario.after);
    ExpectBackupOf(scenario.before, true);

    // The save's status, read as the store ends to know the file as the run
    // left it, fails after every write went out too. Its place names the
    // close that asks, at the channel's position there.
    const StoreOutcome status = RunStore(scenario, {HostCall::kFstat, clean.fstats, EIO}, true);
    ASSERT_TRUE(status.error);
    EXPECT_EQ(status.error->code, kReadPastEnd);
    EXPECT_EQ(status.error->place, "Close of \"" + path + "\", byte " +
                                       std::to_string(FieldsEnd(scenario)) + Reason(EIO) +
                                       PartlyWritten(true));
    EXPECT_TRUE(SaveBytes() == scenario.after);
    ExpectBackupOf(scenario.before, true);
  }
}

TEST_F(HostFaultsTest, AnInterruptedCallIsMadeAgain) {
  const StoreScenario scenario = PlayerStore();
  // The save's open, its record check and its window, its write, and the
  // backup's read and write.
  const HostFault interruptions[] = {
      {HostCall::kOpen, 1, EINTR},  {HostCall::kPread, 1, EINTR}, {HostCall::kPread, 2, EINTR},
      {HostCall::kPwrite, 1, EINTR}, {HostCall::kRead, 1, EINTR}, {HostCall::kWrite, 1, EINTR},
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
    const char* step;
  };
  // The save's own open is the first open, the slot directory's the second;
  // the backup reads the open save with pread (the first pread checks the
  // record) and writes its copy with write.
  const BackupFault faults[] = {
      {"copy's write refused", {HostCall::kWrite, 1, ENOSPC}, kWriteNotTaken, "writing the copy"},
      {"copy's write short, then refused", {HostCall::kWrite, 1, ENOSPC, 1, true}, kWriteNotTaken,
       "writing the copy"},
      {"copy's write refused later", {HostCall::kWrite, 3, ENOSPC}, kWriteNotTaken, "writing the copy"},
      {"copy's flush", {HostCall::kFsync, 1, EIO}, kWriteNotTaken, "writing the copy"},
      {"copy's close", {HostCall::kClose, 1, EIO}, kWriteNotTaken, "writing the copy"},
      {"save's read, later", {HostCall::kPread, 3, EIO}, kReadPastEnd, "reading the save"},
      {"slot directory's open", {HostCall::kOpen, 2, EACCES}, kAccessDenied, "opening its directory"},
      {"copy's creation", {HostCall::kMkstempat, 1, ENOSPC}, kAccessDenied, "creating the copy"},
      {"copy's permissions", {HostCall::kFchmod, 1, EPERM}, kAccessDenied, "creating the copy"},
      {"copy's rename", {HostCall::kRenameat, 1, EXDEV}, kAccessDenied, "renaming the copy"},
  };
  const StoreScenario scenario = PlayerStore();
  for (const BackupFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    Lay(scenario.before);
    FailingDisk disk(fault.fault);
    brimlo::Save save(path, disk.host(), true);
    try {
      scenario.store(save);
      ADD_FAILURE() << "the store went through";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, fault.code);
      EXPECT_EQ(error.place, "Backup of \"" + path + "\" to \"" + backupPath + "\", " + fault.step +
                                 Reason(fault.fault.error));
    }
    EXPECT_TRUE(SaveBytes() == scenario.before);
    ExpectBackupOf(scenario.before, false);
    EXPECT_FALSE(save.BackedUp());

    disk.Arm({});
    scenario.store(save);
    EXPECT_TRUE(save.BackedUp());
    EXPECT_TRUE(SaveBytes() == scenario.after);
    ExpectBackupOf(scenario.before, true);
  }
}

// Whether fd, the system host's descriptor, is open on a directory.
bool IsDirectory(int fd) {
  FileStatus status;
  return SystemHost().fstat(fd, status) == 0 && status.kind == FileKind::kDirectory;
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
// and never a temporary copy.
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
    bool backedUp = false;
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
    result.backedUp = save.BackedUp();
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
        if (variant.shortWrite && call != HostCall::kPwrite && call != HostCall::kWrite) continue;
        for (int nth = 1; nth <= clean.calls[k]; ++nth) {
          SCOPED_TRACE("call kind " + std::to_string(k) + ", call " + std::to_string(nth) + " of " +
                       std::to_string(clean.calls[k]) + " " + variant.name);
          const Run faulty = run(moment, {call, nth, variant.error, 1, variant.shortWrite});
          ASSERT_TRUE(faulty.otherThrow.empty()) << faulty.otherThrow;

          // Beside the save: a complete backup of the save as it was read, or none.
          const std::vector<std::string> entries = DirectoryEntries(dir.Path());
          bool backupThere = false;
          for (const std::string& name : entries) {
            if (name == "SAVETREE.BAK") {
              backupThere = true;
            } else {
              EXPECT_EQ(name, "SAVETREE.DAT") << "left in the slot directory";
            }
          }
          if (backupThere) {
            EXPECT_TRUE(dir.ReadFile("SAVETREE.BAK") == original) << "the backup is not the save as it was";
          }
          if (moment == Moment::kFirstStoreBacksUp) {
            // A backup in place is the run's: the next store must not copy the written save over it.
            EXPECT_EQ(faulty.backedUp, backupThere);
          } else {
            EXPECT_EQ(backupThere, moment == Moment::kBackedUpEarlier);
          }

          // Each byte of the save is as it was or as the store writes it.
          const std::vector<std::uint8_t> now = SaveBytes();
          ASSERT_EQ(now.size(), clean.before.size());
          std::size_t foreign = 0;
          for (std::size_t i = 0; i < now.size(); ++i) {
            if (now[i] != clean.before[i] && now[i] != stored[i]) ++foreign;
          }
          EXPECT_EQ(foreign, 0u) << "bytes the store does not write changed";

          // The slot directory's flush and close may fail once the copy is
          // renamed into place; an interrupted read, write or listing (the
          // one that finds the backup's name) is made again. A short write
          // whose next call never comes did no harm either. Any other call
          // interrupted may end the store or be taken as done.
          const bool directoryCall =
              (call == HostCall::kFsync && clean.directoryFlushes[static_cast<std::size_t>(nth - 1)]) ||
              (call == HostCall::kClose && clean.directoryCloses[static_cast<std::size_t>(nth - 1)]);
          const bool interrupted = variant.error == EINTR;
          const bool madeAgain =
              interrupted && (call == HostCall::kPread || call == HostCall::kPwrite || call == HostCall::kRead ||
                              call == HostCall::kWrite || call == HostCall::kReadDirectory);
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

TEST_F(HostFaultsTest, AReadFailingInALoadNamesTheByteItWasReadingNotTheWindow) {
  // A byte read at kPreloadAt loads the window 36864 .. 102399; the record's
  // fields then need another window where they leave it.
  constexpr RecordOffset kPreloadAt = 36864 + kSaveWindowLead;
  constexpr RecordOffset kWindowEnd = 36864 + kSaveWindowSize;
  struct LoadFault {
    const char* name;
    RecordOffset anchor;
    bool preload;
    RecordOffset failsAt;
  };
  const CharacterRecord player = MakeSampleCharacter();
  ASSERT_GT(player.name.size(), 5u);
  const LoadFault faults[] = {
      {"the name, first read", 40000, false, 40000},
      {"the name, running past the window", kWindowEnd - 5, true, kWindowEnd},
      {"the class past the window", kWindowEnd - 300, true, kWindowEnd - 300 + kCharacterClassOffset},
      {"the locations before the window", 36864 + 100, true, 36864 + 100 - kCharacterRecordLead},
  };
  for (const LoadFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    SaveBuilder save(110000, 0x11);
    save.Character(static_cast<std::size_t>(fault.anchor), player);
    Lay(save.Data());
    FailingDisk disk;
    SaveFile file(disk.host());
    file.Open(path);
    if (fault.preload) {
      file.Seek(kPreloadAt);
      file.ReadByte();
    }
    {
      disk.Arm({HostCall::kPread, 1, EIO});
      try {
        LoadCharacterRecord(file, fault.anchor);
        ADD_FAILURE() << "the load went through";
      } catch (const RuntimeError& error) {
        EXPECT_EQ(error.code, kReadPastEnd);
        EXPECT_EQ(error.place, "ReadByte of \"" + path + "\", byte " + std::to_string(fault.failsAt) + Reason(EIO));
      }
      file.Discard();
    }
    EXPECT_TRUE(SaveBytes() == save.Data());
  }

  // A close that fails after reads only is a read's failure.
  SaveBuilder save(110000, 0x11);
  save.Character(40000, player);
  Lay(save.Data());
  FailingDisk disk;
  SaveFile file(disk.host());
  file.Open(path);
  EXPECT_TRUE(LoadCharacterRecord(file, 40000) == player);
  disk.Arm({HostCall::kClose, 1, EIO});
  try {
    file.Close();
    ADD_FAILURE() << "the close went through";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kReadPastEnd);
    EXPECT_EQ(error.place, "Close of \"" + path + "\", byte " + std::to_string(40000 + 613) + Reason(EIO));
  }
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(HostFaultsTest, AReadFailingInAScanEndsItInRangeOrderOnEveryThread) {
  SaveRecipe recipe;
  recipe.seed = 13;
  recipe.playerNearEnd = true;
  const GeneratedSave generated = GenerateSave(recipe);
  Lay(generated.bytes);
  // Small blocks: many reads, many ranges for the threads to race over.
  constexpr std::int32_t kBlock = 16 * 1024;
  constexpr std::int32_t kBlocksPerRange = 2;
  constexpr std::int64_t kRangeSpan = std::int64_t{kBlock} * kBlocksPerRange;
  // A block's read starts kScanViewLead bytes before it.
  const auto rangeOf = [](std::int64_t readAt) { return (readAt == 0 ? 0 : readAt + kScanViewLead) / kRangeSpan; };
  const std::int64_t playerRange = (generated.playerAnchor - 4) / kRangeSpan;
  const int blocks = static_cast<int>(generated.bytes.size() / kBlock) + 1;

  enum class Search { kPlayer, kItems };
  for (const Search search : {Search::kPlayer, Search::kItems}) {
    for (const int threads : {1, 4}) {
      for (const int count : {1, kEveryCallOn}) {
        for (int k = 1; k <= blocks; ++k) {
          SCOPED_TRACE(std::string(search == Search::kPlayer ? "player" : "items") + ", " +
                       std::to_string(threads) + " threads, " + (count == 1 ? "read " : "reads from ") +
                       std::to_string(k));
          const ScanOptions options{.threads = threads, .blockSize = kBlock, .blocksPerRange = kBlocksPerRange};
          const int threadsBefore = RunningThreads();
          FailingDisk disk;
          SaveFile file(disk.host());
          file.Open(path);
          FoundRecordList<ItemRecord> items;
          std::optional<RecordOffset> player;
          std::optional<RuntimeError> failure;
          std::vector<std::int64_t> failed;
          {
            disk.Arm({HostCall::kPread, k, EIO, count});
            try {
              if (search == Search::kPlayer) {
                player = SearchPlayerRecord(file, {}, options);
              } else {
                SearchItemRecords(file, items, {}, options);
              }
            } catch (const RuntimeError& error) {
              failure = error;
            }
            // No thread of the scan goes on reading after it ended.
            const int readsWhenEnded = disk.Count(HostCall::kPread);
            EXPECT_TRUE(ThreadsBackTo(threadsBefore)) << "a scan thread outlived the scan";
            EXPECT_EQ(disk.Count(HostCall::kPread), readsWhenEnded);
            failed = disk.FailedOffsets();
          }
          file.Close();

          // The first range in file order that met a failure ends the scan,
          // at its first failed read, unless a hit ended it before.
          const std::int64_t firstFailed =
              failed.empty() ? -1 : *std::min_element(failed.begin(), failed.end());
          const std::int64_t stopRange = search == Search::kPlayer ? playerRange : INT64_MAX;
          if (firstFailed < 0 || rangeOf(firstFailed) > stopRange) {
            EXPECT_FALSE(failure) << failure->place;
            if (search == Search::kPlayer) {
              EXPECT_EQ(player, generated.playerAnchor);
            }
            if (search == Search::kItems) {
              EXPECT_EQ(FoundRecordCount(items), static_cast<std::int32_t>(generated.itemAnchors.size()));
            }
            continue;
          }
          ASSERT_TRUE(failure);
          EXPECT_EQ(failure->code, kReadPastEnd);
          EXPECT_EQ(failure->place,
                    "ReadBlock of \"" + path + "\", byte " + std::to_string(firstFailed) + Reason(EIO));
          if (search == Search::kItems) {
            // The ranges before the failed one were delivered, none after.
            std::vector<RecordOffset> delivered;
            for (RecordOffset anchor : generated.itemAnchors) {
              if ((anchor - 4) / kRangeSpan < rangeOf(firstFailed)) delivered.push_back(anchor);
            }
            std::vector<RecordOffset> listed;
            for (auto node = FirstFoundRecord(items); node->key != kFoundRecordTailKey; ++node) {
              listed.push_back(node->key);
            }
            EXPECT_EQ(listed, delivered);
          }
        }
      }
    }
  }
  EXPECT_TRUE(SaveBytes() == generated.bytes);
}

}  // namespace
}  // namespace brimlo::test
