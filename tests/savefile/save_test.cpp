// The Save's store protocol on a real slot directory: the backup made once,
// from the open save, and a save changed by another program at each step
// of the store, which must then write nothing.
#include "savefile/save.h"

#include <fcntl.h>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/defer_interrupts.h"
#include "base/runtime_error.h"
#include "failing_disk.h"
#include "generated_save.h"
#include "item_record_file.h"
#include "posix_calls.h"
#include "record_spans.h"
#include "save_bytes.h"
#include "savefile/save_file.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kAnchor = 5000;

Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

#if !defined(_WIN32)
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}
#endif

// A slot with a save (a player at kAnchor, more than one copy block) and,
// unless taken away, an older, longer backup beside it.
class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed store of an earlier test keeps the ending signals waiting.
    ReleaseHeldInterrupts();
    SaveBuilder save(150 * 1024 + 17, 0);
    save.Character(kAnchor, MakeSampleCharacter());
    save_ = save.Data();
    dir_.WriteFile("SAVE0/SAVETREE.DAT", save_);
    dir_.WriteFile("SAVE0/SAVETREE.BAK", older_);
    ASSERT_EQ(::chmod(SavePath().c_str(), 0640), 0);
  }
  std::string Slot() const { return dir_.Path() + "SAVE0/"; }
  std::string SavePath() const { return Slot() + "SAVETREE.DAT"; }
  std::string BackupPath() const { return Slot() + "SAVETREE.BAK"; }
  Bytes SaveBytes() const { return dir_.ReadFile("SAVE0/SAVETREE.DAT"); }

  // Finds the player with save and changes its gold by `more`.
  static FoundPlayer RicherPlayer(Save& save, std::int32_t more) {
    std::optional<FoundPlayer> player = save.FindPlayer({});
    EXPECT_TRUE(player);
    if (!player) return {0, KeptRecord<CharacterRecord>({})};
    player->record.Edited().gold += more;
    return *player;
  }

  TempGameDirectory dir_;
  Bytes save_;
  const Bytes older_ = Pattern(200 * 1024, 99);
};

// The first write of a run copies the save as it was, whole, with its
// permissions; later writes copy nothing; a run that writes nothing, or
// one without backups, copies nothing.
TEST_F(SaveTest, OnlyTheFirstWriteOfARunBacksTheSaveUpWholeAndLeavesNoTemporaryFile) {
  Save save(SavePath(), SystemHost(), true);
  std::optional<FoundPlayer> unchanged = save.FindPlayer({});
  ASSERT_TRUE(unchanged);
  EXPECT_FALSE(save.StoreChanged(*unchanged));
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), older_) << "a run that writes nothing backs nothing up";

  FoundPlayer player = RicherPlayer(save, 100);
  EXPECT_TRUE(save.StoreChanged(player));
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), save_);
#if !defined(_WIN32)  // POSIX-only: Windows keeps no permission bits but read-only
  EXPECT_EQ(ModeOf(BackupPath()), 0640u);
#endif
  EXPECT_EQ(DirectoryEntries(Slot()), (std::vector<std::string>{"SAVETREE.BAK", "SAVETREE.DAT"}));
  const Bytes once = SaveBytes();
  EXPECT_NE(once, save_);

  player.record.Edited().gold += 1;
  EXPECT_TRUE(save.StoreChanged(player));
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), save_) << "the backup keeps the save from before the run";

  Save unbacked(SavePath(), SystemHost(), false);
  FoundPlayer other = RicherPlayer(unbacked, 7);
  ASSERT_NO_THROW(unbacked.StoreChanged(other));
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), save_);
}

TEST_F(SaveTest, TheBackupLiesBesideTheSaveInWhateverCaseItHas) {
  EXPECT_EQ(Save(SavePath(), SystemHost(), true).BackupPath(), BackupPath());
  TempGameDirectory lower;
  lower.WriteFile("save3/savetree.dat", save_);
  const std::string path = lower.Path() + "save3/savetree.dat";
  EXPECT_EQ(Save(path, SystemHost(), true).BackupPath(), lower.Path() + "save3/SAVETREE.BAK");
  lower.WriteFile("save3/SaveTree.Bak", older_);
  EXPECT_EQ(Save(path, SystemHost(), true).BackupPath(), lower.Path() + "save3/SaveTree.Bak");
}

#if !defined(_WIN32)  // POSIX-only: setrlimit and SIGXFSZ
// Holds the process to a file size limit, with the signal it raises ignored,
// as the program runs (a write past the limit then fails with EFBIG).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};
#endif

// A backup that cannot be made ends the store with the host error's code
// before the save is written, leaves the older backup and no temporary
// file, and is tried again by the next store.
TEST_F(SaveTest, AFailedBackupStopsTheStoreAndIsTriedAgain) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    int code;
    std::function<void()> undo;
  };
#if !defined(_WIN32)
  const bool root = ::geteuid() == 0;
  std::unique_ptr<FileSizeLimit> limit;
#endif
  const Case cases[] = {
      {"BackupNameTakenByADirectory",
       [&] {
         ASSERT_EQ(::unlink(BackupPath().c_str()), 0);
         dir_.MakeDirectory("SAVE0/SAVETREE.BAK/inside");
       },
       kAccessDenied,
       [&] {
         ASSERT_EQ(::rmdir((Slot() + "SAVETREE.BAK/inside").c_str()), 0);
         ASSERT_EQ(::rmdir(BackupPath().c_str()), 0);
         dir_.WriteFile("SAVE0/SAVETREE.BAK", older_);
       }},
#if !defined(_WIN32)  // POSIX-only: a file-size limit; a directory's write permission
      {"DiskRefusesTheCopy", [&] { limit = std::make_unique<FileSizeLimit>(4096); }, kWriteNotTaken,
       [&] { limit.reset(); }},
      // Root writes into any directory: the case needs an ordinary user.
      {"ReadOnlyDirectory", [&] { ASSERT_EQ(::chmod(Slot().c_str(), 0555), 0); }, root ? -1 : kAccessDenied,
       [&] { ::chmod(Slot().c_str(), 0755); }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.code < 0) continue;
    Save save(SavePath(), SystemHost(), true);
    FoundPlayer player = RicherPlayer(save, 100);
    c.prepare();
    const std::vector<std::string> before = DirectoryEntries(Slot());
    try {
      save.StoreChanged(player);
      ADD_FAILURE() << "the store went through";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, c.code);
      EXPECT_TRUE(error.place.starts_with("Backup of \"" + SavePath() + "\" to \"" + BackupPath() + "\", "))
          << error.place;
    }
    EXPECT_EQ(DirectoryEntries(Slot()), before);
    EXPECT_EQ(SaveBytes(), save_);
    c.undo();
    EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), older_);
    save.StoreChanged(player);
    EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), save_);
    // The run knows its backup is made: a later store keeps it.
    player.record.Edited().gold += 1;
    save.StoreChanged(player);
    EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), save_);
    dir_.WriteFile("SAVE0/SAVETREE.DAT", save_);
    dir_.WriteFile("SAVE0/SAVETREE.BAK", older_);
  }
}

// Another program changes the save while a store backs it up or right
// before it writes: nothing is written, the store ends with runtime error
// 120 saying what changed, and SAVETREE.BAK is a copy of the save as the run
// read it or absent, with no temporary file beside it.
TEST_F(SaveTest, ASaveChangedDuringTheBackupOrBeforeTheWriteIsNotWritten) {
  struct Moment {
    const char* name;
    HostCall call;
    int nth;
    bool backupInPlace;  // the change comes after the backup was renamed into place
  };
  // The store's calls: the save's open (open 1, fstat 1) and identity
  // (fstat 2), the record's check, the slot directory's open (open 2), the
  // copy's reads (preads 2 to 4) and flush (fsync 1), the check after the
  // copy (fstat 3, stat 1), the rename, the check before the first write
  // (fstat 4, stat 2).
  const Moment moments[] = {
      {"before the backup opens it", HostCall::kOpen, 2, false},
      {"during the copy", HostCall::kPread, 3, false},
      {"at the copy's flush", HostCall::kFsync, 1, false},
      {"at the rename", HostCall::kRenameat, 1, true},
      {"right before the last check", HostCall::kFstat, 4, true},
  };
  struct Change {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::string why;
  };
  const std::string size = std::to_string(save_.size());
  const Bytes other = Pattern(save_.size(), 42);
  const Change changes[] = {
      {"truncated", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 100), 0); },
       "its size is 100 bytes, not " + size},
      {"appended to",
       [](const std::string& path) {
         const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::write(fd, "tail", 4), 4);
         ::close(fd);
       },
       "its size is " + std::to_string(save_.size() + 4) + " bytes, not " + size},
#if !defined(_WIN32)  // POSIX-only: a rename over a file another program holds open
      {"replaced",
       [&](const std::string& path) {
         dir_.WriteFile("SAVE0/NEW.DAT", other);
         ASSERT_EQ(::rename((Slot() + "NEW.DAT").c_str(), path.c_str()), 0);
       },
       "another file is there now"},
#endif
  };
  for (const Moment& moment : moments) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.name) + " " + moment.name);
      dir_.WriteFile("SAVE0/SAVETREE.DAT", save_);
      ::unlink(BackupPath().c_str());
      FailingDisk disk;
      Save save(SavePath(), disk.host(), true);
      FoundPlayer player = RicherPlayer(save, 100);
      disk.Arm({});
      Bytes changed;
      disk.Before(moment.call, moment.nth, [&] {
        change.make(SavePath());
        changed = SaveBytes();
      });
      try {
        save.StoreChanged(player);
        ADD_FAILURE() << "the store went through";
      } catch (const RuntimeError& error) {
        EXPECT_EQ(error.code, kSaveChanged);
        EXPECT_EQ(error.place, "Open of \"" + SavePath() + "\", byte 0 (the save changed since it was read: " +
                                   change.why + "; nothing was written)");
      }
      EXPECT_TRUE(disk.Written().empty()) << "bytes were written";
      EXPECT_EQ(SaveBytes(), changed);
      if (moment.backupInPlace) {
        EXPECT_EQ(DirectoryEntries(Slot()), (std::vector<std::string>{"SAVETREE.BAK", "SAVETREE.DAT"}));
        EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), save_);
      } else {
        EXPECT_EQ(DirectoryEntries(Slot()), (std::vector<std::string>{"SAVETREE.DAT"}));
      }
    }
  }
}

// The checks and the backup's steps go on after a signal interrupts one of
// their calls, and a check the disk fails to answer is a disk error, not a
// change by another program.
TEST_F(SaveTest, AnInterruptedCallGoesOnAndAFailedLookIsADiskError) {
  struct Case {
    HostFault fault;
    bool goesThrough;
  };
  const Case cases[] = {
      {{HostCall::kOpen, 2, EINTR}, true},      // the slot directory's
      {{HostCall::kMkstempat, 1, EINTR}, true},
      {{HostCall::kFchmod, 1, EINTR}, true},
      {{HostCall::kFsync, 1, EINTR}, true},     // the copy's
      {{HostCall::kRenameat, 1, EINTR}, true},
      {{HostCall::kStat, 1, EINTR}, true},
      {{HostCall::kFstat, 3, EINTR}, true},     // the identity after the copy
      {{HostCall::kStat, 1, EIO}, false},
      {{HostCall::kStat, 2, EIO}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.fault.call)) + " #" + std::to_string(c.fault.nth) +
                 (c.fault.error == EINTR ? " interrupted" : " failing"));
    ReleaseHeldInterrupts();
    dir_.WriteFile("SAVE0/SAVETREE.DAT", save_);
    ::unlink(BackupPath().c_str());
    FailingDisk disk;
    Save save(SavePath(), disk.host(), true);
    FoundPlayer player = RicherPlayer(save, 100);
    disk.Arm(c.fault);
    try {
      save.StoreChanged(player);
      EXPECT_TRUE(c.goesThrough) << "the store went through";
      EXPECT_NE(SaveBytes(), save_);
      EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), save_);
    } catch (const RuntimeError& error) {
      EXPECT_FALSE(c.goesThrough) << error.place;
      EXPECT_EQ(error.code, kReadPastEnd);
      EXPECT_EQ(error.place, "Open of \"" + SavePath() + "\", byte 0 (Input/output error; nothing was written)");
      EXPECT_EQ(SaveBytes(), save_);
    }
  }
}

#if !defined(_WIN32)  // POSIX-only: a directory renamed while files in it are open
// The slot directory moved away during the backup: the temporary copy is
// removed where it is, through the directory's descriptor, and nothing is
// written.
TEST_F(SaveTest, ASlotDirectoryMovedDuringTheBackupKeepsNoTemporaryFile) {
  ::unlink(BackupPath().c_str());
  FailingDisk disk;
  Save save(SavePath(), disk.host(), true);
  FoundPlayer player = RicherPlayer(save, 100);
  const std::string moved = dir_.Path() + "MOVED";
  disk.Before(HostCall::kFsync, 1, [&] { ASSERT_EQ(::rename(Slot().c_str(), moved.c_str()), 0); });
  try {
    save.StoreChanged(player);
    ADD_FAILURE() << "the store went through";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kSaveChanged);
    EXPECT_NE(error.place.find("its path leads to no file any more"), std::string::npos) << error.place;
  }
  EXPECT_EQ(DirectoryEntries(moved), (std::vector<std::string>{"SAVETREE.DAT"}));
  EXPECT_EQ(dir_.ReadFile("MOVED/SAVETREE.DAT"), save_);
}
#endif

#if !defined(_WIN32)  // POSIX-only: Ctrl-Z and the signal mask
// Ctrl-Z waits, as the ending signals do, from the store's opening to its
// close: the program cannot stop between two of its writes.
TEST_F(SaveTest, CtrlZAndTheEndingSignalsWaitWhileAStoreWrites) {
  Host host = SystemHost();
  int writes = 0;
  int heldWrites = 0;
  host.pwrite = [&](int fd, const void* buffer, size_t count, off_t offset) {
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    ++writes;
    if (sigismember(&blocked, SIGTSTP) == 1 && sigismember(&blocked, SIGINT) == 1) ++heldWrites;
    return SystemHost().pwrite(fd, buffer, count, offset);
  };
  Save save(SavePath(), host, false);
  FoundPlayer player = RicherPlayer(save, 100);
  save.StoreChanged(player);
  EXPECT_GT(writes, 0);
  EXPECT_EQ(heldWrites, writes);
  sigset_t after;
  sigprocmask(SIG_BLOCK, nullptr, &after);
  EXPECT_EQ(sigismember(&after, SIGTSTP), 0) << "Ctrl-Z is let in again once the store is done";
}
#endif

// Two items found overlapping, the second's trigger the last letter of the
// first one's name and its name inside the first one's name field: changing
// only the first writes its zero-padded name over the second one's name. The second is then written after it, so
// the file holds what writing both from first to last leaves, and the next
// search still finds both. An item before a changed one is not written.
TEST_F(SaveTest, AnUnchangedItemOverlappedByAChangedOneIsWrittenAfterIt) {
  constexpr std::size_t kBefore = 10000;
  constexpr std::size_t kFirst = 20000;
  constexpr std::size_t kSecond = kFirst + 10;
  ItemFields before;
  before.name = "Lantern";
  before.quality = 7;
  ItemFields first;
  first.name = "Blade 4";
  first.quality = 40;
  ItemFields second;
  second.name = "Ring of Fire";
  second.quality = 9;
  SaveBuilder build(64 * 1024, 0);
  build.Item(kBefore, before).Item(kFirst, first).Item(kSecond, second);
  dir_.WriteFile("SAVE0/SAVETREE.DAT", build.Data());

  Save save(SavePath(), SystemHost(), false);
  ItemList items = save.FindItems({});
  ASSERT_EQ(FoundRecordCount(items), 3);
  auto node = FirstFoundRecord(items);
  ++node;
  ASSERT_EQ(node->key, static_cast<RecordOffset>(kFirst));
  ItemRecord& edited = node->record.Edited();
  edited.quality = 41;
  const ItemRecord secondLoaded = std::next(node)->record.Loaded();
  EXPECT_EQ(secondLoaded.name, "Ring of Fire");
  EXPECT_EQ(save.StoreChanged(items), 2);

  SaveBuilder expected(0);
  expected.Data() = build.Data();
  expected.Item(kFirst, FieldsOf(edited), TriggerOf(edited));
  expected.Item(kSecond, FieldsOf(secondLoaded), TriggerOf(secondLoaded));
  EXPECT_EQ(SaveBytes(), expected.Data());
  ItemList again = save.FindItems({});
  ASSERT_EQ(FoundRecordCount(again), 3);
  EXPECT_EQ(std::next(FirstFoundRecord(again), 2)->record.Loaded().name, "Ring of Fire");
}

// Two monsters found overlapping, the second's trigger the '/' that ends the
// first one's class and its name starting in that class field's padding:
// changing only the first writes the padding's zero over the second one's
// first letter. The second is then written after it, so the file holds what
// writing both from first to last leaves, and the next search still finds
// both. A monster before them, or one after them whose bytes lie near but
// apart from theirs, is not written.
TEST_F(SaveTest, AnUnchangedMonsterOverlappedByAChangedOneIsWrittenAfterIt) {
  constexpr std::size_t kBefore = 10000;
  constexpr std::size_t kFirst = 20000;
  CharacterRecord before = MakeSampleCharacter(3);
  before.name = "Giant Bat";
  CharacterRecord first = MakeSampleCharacter(4);
  first.name = "Orc Warlord";
  first.className = "Nightblade/";
  CharacterRecord second = MakeSampleCharacter(5);
  second.name = "Ice Daedra";
  CharacterRecord after = MakeSampleCharacter(6);
  after.name = "Skeleton";
  // The second's trigger and its three zeros: the class's last letter and its terminator's padding.
  const std::size_t kSecond = kFirst + kCharacterClassOffset + first.className.size() + 3;
  // Its location fields lie between the second one's skills and its other race.
  const std::size_t kAfter = kSecond + 700;
  SaveBuilder build(64 * 1024, 0);
  build.Character(kBefore, before, kMonsterTrigger)
      .Character(kFirst, first, kMonsterTrigger)
      .Character(kSecond, second, kMonsterTrigger)
      .Character(kAfter, after, kMonsterTrigger);
  dir_.WriteFile("SAVE0/SAVETREE.DAT", build.Data());

  Save save(SavePath(), SystemHost(), false);
  MonsterList monsters = save.FindMonsters({});
  ASSERT_EQ(FoundRecordCount(monsters), 4);
  auto node = std::next(FirstFoundRecord(monsters));
  ASSERT_EQ(node->key, static_cast<RecordOffset>(kFirst));
  ASSERT_EQ(std::next(node)->key, static_cast<RecordOffset>(kSecond));
  CharacterRecord& edited = node->record.Edited();
  edited.gold += 250;
  const CharacterRecord secondLoaded = std::next(node)->record.Loaded();
  EXPECT_EQ(secondLoaded.name, "Ice Daedra");

  // The first one's store alone would change the second one's name (21
  // bytes, written with width 20).
  const RecordOffset nameFrom = static_cast<RecordOffset>(kSecond);
  const RecordOffset nameTo = nameFrom + 21;
  bool covered = false;
  for (const ByteSpan& span : SpansOf(node->key, edited)) {
    covered = covered || (span.from < nameTo && nameFrom < span.to);
  }
  ASSERT_TRUE(covered) << "the first one's fields do not reach the second one's name";
  SaveBuilder firstOnly(0);
  firstOnly.Data() = build.Data();
  firstOnly.Character(kFirst, edited, kMonsterTrigger);
  ASSERT_FALSE(std::equal(build.Data().begin() + nameFrom, build.Data().begin() + nameTo,
                          firstOnly.Data().begin() + nameFrom))
      << "writing the first one leaves the second one's name as it was";

  EXPECT_EQ(save.StoreChanged(monsters), 2);

  SaveBuilder expected(0);
  expected.Data() = build.Data();
  expected.Character(kFirst, edited, kMonsterTrigger).Character(kSecond, secondLoaded, kMonsterTrigger);
  EXPECT_EQ(SaveBytes(), expected.Data());
  MonsterList again = save.FindMonsters({});
  ASSERT_EQ(FoundRecordCount(again), 4);
  const auto found = std::next(FirstFoundRecord(again));
  EXPECT_EQ(found->key, static_cast<RecordOffset>(kFirst));
  EXPECT_TRUE(found->record.Loaded() == edited);
  EXPECT_EQ(std::next(found)->key, static_cast<RecordOffset>(kSecond));
  EXPECT_TRUE(std::next(found)->record.Loaded() == secondLoaded);
}

// The player's trigger the last letter of an item's name and its name in
// that name field's padding: the item's store zeroes the player's name, which
// is this run's own write, not another program's. The player's store after
// it finds what the run left there and writes the player back whole.
TEST_F(SaveTest, TheRunsOwnWriteOverAnotherRecordIsNotTakenForAChange) {
  constexpr std::size_t kItem = 20000;
  constexpr std::size_t kPlayer = kItem + 10;
  ItemFields item;
  item.name = "Sword j";
  item.quality = 30;
  CharacterRecord player = MakeSampleCharacter();
  SaveBuilder build(64 * 1024, 0);
  build.Item(kItem, item).Character(kPlayer, player, 'j');
  dir_.WriteFile("SAVE0/SAVETREE.DAT", build.Data());

  Save save(SavePath(), SystemHost(), false);
  std::optional<FoundPlayer> found = save.FindPlayer({});
  ASSERT_TRUE(found);
  ASSERT_EQ(found->anchor, static_cast<RecordOffset>(kPlayer));
  ItemList items = save.FindItems({});
  ASSERT_EQ(FoundRecordCount(items), 1);
  ItemRecord& edited = FirstFoundRecord(items)->record.Edited();
  edited.quality = 31;
  EXPECT_EQ(save.StoreChanged(items), 1);
  found->record.Edited().gold += 100;
  EXPECT_NO_THROW(save.StoreChanged(*found));

  SaveBuilder expected(0);
  expected.Data() = build.Data();
  expected.Item(kItem, FieldsOf(edited)).Character(kPlayer, found->record.Edited(), 'j');
  EXPECT_EQ(SaveBytes(), expected.Data());
}

// An item's pattern bytes changed by another program once the store has
// opened and checked the save stop it before it writes: whether the search
// kept the bytes it read (a name's field with more text after its zero) or
// takes them from the item as loaded (zeros after the name).
TEST_F(SaveTest, AnItemsPatternChangedBeforeTheStoreReadsItIsNotWritten) {
  constexpr std::size_t kItem = 20000;
  struct Case {
    const char* name;
    const char* afterZero;    // laid after the name's zero byte
    std::size_t pokedAt;      // from the anchor; 0: nothing is changed
  };
  const Case cases[] = {
      {"zeros after the name, one made a letter", "", 6},
      {"an old name after the zero, one of its letters changed", "Pick", 6},
      {"an old name after the zero, nothing changed", "Pick", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemFields item;
    item.name = "Axe";
    SaveBuilder build(64 * 1024, 0);
    build.Item(kItem, item);
    std::copy_n(c.afterZero, std::strlen(c.afterZero), build.Data().begin() + kItem + 4);
    dir_.WriteFile("SAVE0/SAVETREE.DAT", build.Data());

    FailingDisk disk;
    Save save(SavePath(), disk.host(), false);
    ItemList items = save.FindItems({});
    ASSERT_EQ(FoundRecordCount(items), 1);
    FirstFoundRecord(items)->record.Edited().quality = 77;
    disk.Arm({});
    if (c.pokedAt != 0) {
      disk.Before(HostCall::kPread, 1, [&] {
        Bytes poked = SaveBytes();
        poked[kItem + c.pokedAt] = 'Q';
        dir_.WriteFile("SAVE0/SAVETREE.DAT", poked);
      });
    }
    const Bytes before = c.pokedAt != 0 ? Bytes() : SaveBytes();
    if (c.pokedAt == 0) {
      EXPECT_EQ(save.StoreChanged(items), 1);
      EXPECT_NE(SaveBytes(), before);
      continue;
    }
    try {
      save.StoreChanged(items);
      ADD_FAILURE() << "the store went on";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, kSaveChanged);
      EXPECT_NE(error.place.find("no record is at byte 20000 any more"), std::string::npos) << error.place;
    }
    Bytes expected = build.Data();
    expected[kItem + c.pokedAt] = 'Q';
    EXPECT_EQ(SaveBytes(), expected);
  }
}

// A player this run did not find is stored when its pattern is where its
// anchor says; elsewhere nothing is written.
TEST_F(SaveTest, APlayerTheRunDidNotFindIsStoredOnlyOverItsPattern) {
  for (const RecordOffset anchor : {static_cast<RecordOffset>(kAnchor), static_cast<RecordOffset>(kAnchor + 40)}) {
    SCOPED_TRACE(anchor);
    dir_.WriteFile("SAVE0/SAVETREE.DAT", save_);
    Save save(SavePath(), SystemHost(), false);
    FoundPlayer player{anchor, KeptRecord<CharacterRecord>(MakeSampleCharacter())};
    player.record.Edited().gold += 100;
    if (anchor == static_cast<RecordOffset>(kAnchor)) {
      EXPECT_TRUE(save.StoreChanged(player));
      SaveBuilder expected(0);
      expected.Data() = save_;
      expected.Character(kAnchor, player.record.Shown());
      EXPECT_EQ(SaveBytes(), expected.Data());
      continue;
    }
    try {
      save.StoreChanged(player);
      ADD_FAILURE() << "the store went through";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, kSaveChanged);
      EXPECT_NE(error.place.find("no record is at byte " + std::to_string(anchor) + " any more"), std::string::npos)
          << error.place;
    }
    EXPECT_EQ(SaveBytes(), save_);
  }
}

// A list stored twice: the second store knows what the first wrote over the
// items' pattern bytes (a longer name), and takes it for the run's own.
TEST_F(SaveTest, AListStoredAgainKnowsWhatItsFirstStoreWrote) {
  ItemFields item;
  item.name = "Axe";
  SaveBuilder build(64 * 1024, 0);
  build.Item(20000, item).Item(20200, item);
  dir_.WriteFile("SAVE0/SAVETREE.DAT", build.Data());
  Save save(SavePath(), SystemHost(), false);
  ItemList items = save.FindItems({});
  ASSERT_EQ(FoundRecordCount(items), 2);
  FirstFoundRecord(items)->record.Edited().name = "Axe of the Long Winter";
  EXPECT_EQ(save.StoreChanged(items), 1);
  FirstFoundRecord(items)->record.Edited().quality = 5;
  std::next(FirstFoundRecord(items))->record.Edited().quality = 6;
  EXPECT_EQ(save.StoreChanged(items), 2);

  ItemList again = save.FindItems({});
  ASSERT_EQ(FoundRecordCount(again), 2);
  EXPECT_EQ(FirstFoundRecord(again)->record.Loaded(), FirstFoundRecord(items)->record.Shown());
  EXPECT_EQ(std::next(FirstFoundRecord(again))->record.Loaded(), std::next(FirstFoundRecord(items))->record.Shown());
}

// A byte no field covers, between two bytes the store changes, changed by
// another program after the store's check and before the store reads the
// stretch again to write it, is still that program's afterwards: the write
// carries it as that read found it. For the player, an item and a monster.
TEST_F(SaveTest, AByteBetweenFieldsChangedMeanwhileSurvivesAStore) {
  constexpr std::size_t kAnchor2 = 30000;
  struct Kind {
    const char* name;
    std::function<void(SaveBuilder&)> lay;
    // Finds the record, changes its first field and a later one, and
    // returns its fields' bytes.
    std::function<std::vector<ByteSpan>(Save&)> edit;
    std::function<void(Save&)> store;
  };
  std::optional<FoundPlayer> player;
  ItemList items;
  MonsterList monsters;
  const Kind kinds[] = {
      {"player", [](SaveBuilder& b) { b.Character(kAnchor2, MakeSampleCharacter()); },
       [&](Save& save) {
         player = save.FindPlayer({});
         EXPECT_TRUE(player);
         CharacterRecord& edited = player->record.Edited();
         edited.name[0] ^= 0x20;
         edited.gold += 1;
         return SpansOf(player->anchor, edited);
       },
       [&](Save& save) { save.StoreChanged(*player); }},
      // An item's fields lie side by side: the byte is between two items.
      {"items",
       [](SaveBuilder& b) {
         ItemFields item;
         item.name = "Lantern";
         b.Item(kAnchor2, item).Item(kAnchor2 + 300, item);
       },
       [&](Save& save) {
         items = save.FindItems({});
         EXPECT_EQ(FoundRecordCount(items), 2);
         std::vector<ByteSpan> spans;
         for (auto node = FirstFoundRecord(items); node->key != kFoundRecordTailKey; ++node) {
           node->record.Edited().itemValue += 1;
           for (const ByteSpan& span : SpansOf(node->key, node->record.Edited())) spans.push_back(span);
         }
         return spans;
       },
       [&](Save& save) { save.StoreChanged(items); }},
      {"monster", [](SaveBuilder& b) { b.Character(kAnchor2, MakeSampleCharacter(5), kMonsterTrigger); },
       [&](Save& save) {
         monsters = save.FindMonsters({});
         EXPECT_EQ(FoundRecordCount(monsters), 1);
         CharacterRecord& monster = FirstFoundRecord(monsters)->record.Edited();
         monster.name[0] ^= 0x20;
         monster.gold += 1;
         return SpansOf(kAnchor2, monster);
       },
       [&](Save& save) { save.StoreChanged(monsters); }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    SaveBuilder build(64 * 1024, 0x11);
    kind.lay(build);
    dir_.WriteFile("SAVE0/SAVETREE.DAT", build.Data());
    FailingDisk disk;
    Save save(SavePath(), disk.host(), false);
    const std::vector<ByteSpan> fields = kind.edit(save);
    ASSERT_GE(fields.size(), 2u);
    // The first byte after the first field that no field covers.
    RecordOffset gap = fields[0].to;
    for (const ByteSpan& span : fields) {
      if (gap >= span.from && gap < span.to) gap = span.to;
    }
    ASSERT_LT(gap, fields.back().to);
    disk.Arm({});
    // The store's reads: its check's, then the write's of the same stretch.
    disk.Before(HostCall::kPread, 2, [&] {
      const int fd = ::open(SavePath().c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      const std::uint8_t other = 0xA5;
      ASSERT_EQ(::pwrite(fd, &other, 1, gap), 1);
      ::close(fd);
    });
    kind.store(save);
    EXPECT_EQ(disk.Count(HostCall::kPread), 2);
    const std::vector<WrittenRun> written = disk.Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(written[0].offset < gap && gap < written[0].offset + written[0].count)
        << "the store does not write over byte " << gap;
    const Bytes after = SaveBytes();
    EXPECT_EQ(after[static_cast<std::size_t>(gap)], 0xA5) << "byte " << gap;
  }
}

// The runtime error a store ends with, or none when it goes through.
std::optional<RuntimeError> ErrorOf(const std::function<void()>& store) {
  try {
    store();
  } catch (const RuntimeError& error) {
    return error;
  }
  return std::nullopt;
}

#if !defined(_WIN32)  // POSIX-only: futimens
// Writes bytes at `at` into the file at path as another program would, and
// gives the file its modification time back: its size and time are as
// they were.
void WriteKeepingTheTime(const std::string& path, std::size_t at, const Bytes& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)), static_cast<ssize_t>(bytes.size()));
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);
}

// Another program that changes an item's field in place and gives the save
// its size and modification time back is not seen by the checks of the
// file's identity, but by the store's check of the record's bytes: after
// the start-up search kept the items, the store ends with runtime error 120
// at the first byte that differs and writes nothing, not even the backup.
TEST_F(SaveTest, AFieldChangedBehindTheSavesIdentityStopsTheStore) {
  constexpr std::size_t kItems[] = {20000, 20300, 20600};
  ItemFields item;
  item.name = "Lantern";
  item.itemValue = 0xE7;  // 999 is E7 03: the value's second byte differs
  item.weight = 12;
  SaveBuilder build(0);
  build.Data() = save_;
  for (const std::size_t at : kItems) build.Item(at, item);
  dir_.WriteFile("SAVE0/SAVETREE.DAT", build.Data());

  FailingDisk disk;
  Save save(SavePath(), disk.host(), true);
  ASSERT_TRUE(save.FindPlayer({}));
  ASSERT_NO_FATAL_FAILURE(WriteKeepingTheTime(SavePath(), kItems[1] + 36, {0xE7, 0x03, 0x00, 0x00}));
  const Bytes changed = SaveBytes();
  ItemList items = save.FindItems({});
  ASSERT_EQ(FoundRecordCount(items), 3);
  const auto second = std::next(FirstFoundRecord(items));
  ASSERT_EQ(second->record.Loaded().itemValue, 0xE7) << "the items were not the ones start-up kept";
  second->record.Edited().weight = 13;
  disk.Arm({});
  const std::optional<RuntimeError> error = ErrorOf([&] { save.StoreChanged(items); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, kSaveChanged);
  EXPECT_EQ(error->place, "ReadBlock of \"" + SavePath() + "\", byte " + std::to_string(kItems[1] + 37) +
                              " (the save changed since it was read: the record at byte " +
                              std::to_string(kItems[1]) + " is not as it was read; nothing was written)");
  EXPECT_TRUE(disk.Written().empty());
  EXPECT_EQ(SaveBytes(), changed);
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), older_);
}
#endif

// Another program that cuts the save short, removes it, or puts another
// file in its place, after the store's last check and before it writes: the
// store writes into the file it holds open, then finds the save changed
// under it and ends with runtime error 120 saying so and where the backup
// is, or that none was made. A file put in the save's place is not written.
// A look at the save's path failing after the writes is a disk error.
TEST_F(SaveTest, ASaveChangedWhileItIsWrittenSaysSoAndWhereTheBackupIs) {
  struct Change {
    const char* name;
    std::function<void()> make;  // right before the save's write; none for a fault
    // The reason the place gives, from the end of the store's write.
    std::function<std::string(std::int64_t written)> reason;
    int code = kSaveChanged;
    bool replaced = false;
  };
  const Bytes other = Pattern(save_.size(), 42);
  const std::string whileWritten = "the save changed while it was written: ";
  [[maybe_unused]] const auto changed = [&](const std::string& why) {
    return [reason = whileWritten + why](std::int64_t) { return reason; };
  };
  const Change changes[] = {
      {"truncated", [&] { ASSERT_EQ(::truncate(SavePath().c_str(), 100), 0); },
       [&](std::int64_t written) {
         return whileWritten + "its size is " + std::to_string(written) + " bytes, not " + std::to_string(save_.size());
       }},
#if !defined(_WIN32)  // POSIX-only: a rename over, or the removal of, a file the program holds open
      {"replaced",
       [&] {
         dir_.WriteFile("SAVE0/NEW.DAT", other);
         ASSERT_EQ(::rename((Slot() + "NEW.DAT").c_str(), SavePath().c_str()), 0);
       },
       changed("another file is at its path now"), kSaveChanged, true},
      {"removed", [&] { ASSERT_EQ(::unlink(SavePath().c_str()), 0); }, changed("its path leads to no file any more")},
#endif
      {"its path's look failing", nullptr, [](std::int64_t) { return std::string("Input/output error"); },
       kReadPastEnd},
  };
  // The backup's copy writes first, 64 KiB at a time.
  const int copyWrites = static_cast<int>((save_.size() + 65535) / 65536);
  for (const bool backUp : {true, false}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.name) + (backUp ? ", backed up" : ", no backup"));
      dir_.WriteFile("SAVE0/SAVETREE.DAT", save_);
      dir_.WriteFile("SAVE0/SAVETREE.BAK", older_);
      FailingDisk disk;
      Save save(SavePath(), disk.host(), backUp);
      FoundPlayer player = RicherPlayer(save, 100);
      if (change.make) {
        disk.Arm({});
        disk.Before(HostCall::kPwrite, backUp ? copyWrites + 1 : 1, change.make);
      } else {
        // The looks at the path: after the copy, before the write, after it.
        disk.Arm({HostCall::kStat, backUp ? 3 : 2, EIO});
      }
      const std::optional<RuntimeError> error = ErrorOf([&] { save.StoreChanged(player); });
      const std::vector<WrittenRun> written = disk.Written();
      ASSERT_EQ(written.size(), 1u);
      ASSERT_TRUE(error);
      EXPECT_EQ(error->code, change.code);
      EXPECT_EQ(error->place, "Close of \"" + SavePath() + "\", byte 0 (" +
                                  change.reason(written[0].offset + written[0].count) +
                                  "); the save may be partly written, " +
                                  (backUp ? "its backup is \"" + BackupPath() + "\"" : "and no backup was made"));
      EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), backUp ? save_ : older_);
      if (change.replaced) {
        EXPECT_EQ(SaveBytes(), other);
      }
    }
  }
}

// A temporary copy left by a run killed while it backed the save up (the
// backup's name in any case, a dot and six letters or digits) is removed
// by the next backup of the slot; names that only look like one stay.
TEST_F(SaveTest, TheNextBackupRemovesTheCopiesKilledRunsLeft) {
  const std::vector<std::string> leftovers = {"SAVETREE.BAK.Q7x2Lm", "SaveTree.Bak.aB3dE9"};
  std::vector<std::string> kept = {"OTHER.Xy12Zw", "SAVETREE.BAK.12345", "SAVETREE.BAK.abcdefg",
                                   "SAVETREE.BAK.txt"};
  for (const std::string& name : leftovers) dir_.WriteFile("SAVE0/" + name, older_);
  for (const std::string& name : kept) dir_.WriteFile("SAVE0/" + name, older_);
  Save save(SavePath(), SystemHost(), true);
  FoundPlayer player = RicherPlayer(save, 100);
  EXPECT_TRUE(save.StoreChanged(player));
  kept.push_back("SAVETREE.BAK");
  kept.push_back("SAVETREE.DAT");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(DirectoryEntries(Slot()), kept);
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), save_);
}

// A store writes a changed item with one write, from the first byte whose
// value its edit changes to the last, the bytes between as they were. An
// edit set back is no change; one of what the file does not hold (the
// owner tag, which the search gives) counts as one and writes nothing.
TEST_F(SaveTest, AStoreWritesFromTheFirstChangedByteToTheLast) {
  constexpr std::size_t kItem = 20000;
  struct Case {
    const char* name;
    std::function<void(ItemRecord&)> edit;
    int stored;  // what the store returns
    // The bytes written, from the anchor; none when from == to.
    RecordOffset from;
    RecordOffset to;
  };
  const Case cases[] = {
      {"the weight, both bytes", [](ItemRecord& r) { r.weight = 300; }, 1, 57, 59},
      {"the weight's high byte", [](ItemRecord& r) { r.weight = 266; }, 1, 58, 59},
      {"the quality and the weight", [](ItemRecord& r) { r.quality = 8, r.weight = 300; }, 1, 44, 59},
      {"a longer name", [](ItemRecord& r) { r.name = "Lantern of Fire"; }, 1, 7, 15},
      {"a shorter name", [](ItemRecord& r) { r.name = "Lamp"; }, 1, 2, 7},
      {"an edit set back", [](ItemRecord& r) { r.weight = 300, r.weight = 10; }, 0, 0, 0},
      {"the owner tag", [](ItemRecord& r) { r.ownerTag = kShelfItemTag; }, 1, 0, 0},
  };
  ItemFields item;
  item.name = "Lantern";
  item.quality = 7;
  item.weight = 10;
  SaveBuilder build(64 * 1024, 0x11);
  build.Item(kItem, item);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.WriteFile("SAVE0/SAVETREE.DAT", build.Data());
    FailingDisk disk;
    Save save(SavePath(), disk.host(), false);
    ItemList items = save.FindItems({});
    ASSERT_EQ(FoundRecordCount(items), 1);
    auto& kept = FirstFoundRecord(items)->record;
    c.edit(kept.Edited());
    kept.Settle();
    disk.Arm({});
    EXPECT_EQ(save.StoreChanged(items), c.stored);

    SaveBuilder expected(0);
    expected.Data() = build.Data();
    expected.Item(kItem, FieldsOf(kept.Shown()));
    EXPECT_EQ(SaveBytes(), expected.Data());
    const std::vector<WrittenRun> written = disk.Written();
    if (c.from == c.to) {
      EXPECT_TRUE(written.empty());
      continue;
    }
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].offset, static_cast<std::int64_t>(kItem) + c.from);
    EXPECT_EQ(written[0].count, c.to - c.from);
  }
}

}  // namespace
}  // namespace brimlo::test
