#include "savefile/save_backup.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "savefile/found_record_list.h"
#include "savefile/kept_record.h"
#include "save_bytes.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

// The same with records (of the item pattern) at anchors 10 and 20, which
// the stores below write into: a store writes only where a record still is.
Bytes PatternWithRecords(std::size_t size, std::uint8_t seed) {
  Bytes bytes = Pattern(size, seed);
  for (std::size_t i = 6; i < 40; ++i) bytes[i] = static_cast<std::uint8_t>('a' + i % 20);
  for (std::size_t trigger : {6, 16}) {
    bytes[trigger] = kOwnedItemTrigger;
    bytes[trigger + 1] = bytes[trigger + 2] = bytes[trigger + 3] = 0;
  }
  return bytes;
}

std::set<std::string> Entries(const std::string& directory) {
  std::set<std::string> names;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
  }
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A game slot with a save and an older, longer backup beside it.
class SaveBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.WriteFile("SAVE0/SAVETREE.DAT", save_);
    dir_.WriteFile("SAVE0/SAVETREE.BAK", older_);
    ASSERT_EQ(::chmod(SavePath().c_str(), 0640), 0);
  }
  std::string Slot() const { return dir_.Path() + "SAVE0/"; }
  std::string SavePath() const { return Slot() + "SAVETREE.DAT"; }
  std::string BackupPath() const { return Slot() + "SAVETREE.BAK"; }

  TempGameDirectory dir_;
  const Bytes save_ = PatternWithRecords(150 * 1024 + 17, 3);  // more than one copy block
  const Bytes older_ = Pattern(200 * 1024, 99);
};

TEST_F(SaveBackupTest, CopyReplacesTheOlderBackupWholeAndLeavesNoTemporaryFile) {
  CopySaveToBackup(SavePath(), BackupPath());
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), save_);
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.DAT"), save_);
  EXPECT_EQ(ModeOf(BackupPath()), 0640u);
  EXPECT_EQ(Entries(Slot()), (std::set<std::string>{"SAVETREE.BAK", "SAVETREE.DAT"}));

  dir_.WriteFile("SAVE0/SAVETREE.DAT", Bytes{});  // an empty save gives an empty backup
  CopySaveToBackup(SavePath(), BackupPath());
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), Bytes{});
}

TEST_F(SaveBackupTest, TheBackupLiesBesideTheSaveInWhateverCaseItHas) {
  EXPECT_EQ(BackupPathFor(SavePath()), BackupPath());
  TempGameDirectory lower;
  lower.WriteFile("save3/savetree.dat", save_);
  EXPECT_EQ(BackupPathFor(lower.Path() + "save3/savetree.dat"), lower.Path() + "save3/SAVETREE.BAK");
  lower.WriteFile("save3/SaveTree.Bak", older_);
  EXPECT_EQ(BackupPathFor(lower.Path() + "save3/savetree.dat"), lower.Path() + "save3/SaveTree.Bak");
}

// The first write of a run copies the save as it was; the later ones copy
// nothing, so the backup keeps the save from before the run.
TEST_F(SaveBackupTest, OnlyTheFirstWriteOfARunBacksTheSaveUp) {
  const auto storeByte = [](SaveFile& file, RecordOffset at, const int& value) {
    file.Seek(at);
    file.WriteByte(static_cast<std::uint8_t>(value));
  };
  EditedSave edited{SavePath()};
  KeptRecord<int> unchanged(5);
  EXPECT_FALSE(StoreIfChanged(edited, 10, unchanged, storeByte, kItemPattern));
  FoundRecordList<int> list;
  InitFoundRecordList(list);
  InsertFoundRecord(list, 20, 1);
  EXPECT_EQ(WriteBackFoundRecords(edited, list, storeByte, kItemPattern), 0);
  EXPECT_FALSE(edited.backedUp);
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), older_) << "a run that writes nothing backs nothing up";

  FirstFoundRecord(list)->record.edited = 'A';
  EXPECT_EQ(WriteBackFoundRecords(edited, list, storeByte, kItemPattern), 1);
  EXPECT_TRUE(edited.backedUp);
  KeptRecord<int> player(5);
  player.edited = 'B';
  EXPECT_TRUE(StoreIfChanged(edited, 10, player, storeByte, kItemPattern));

  Bytes written = save_;
  written[20] = 'A';
  written[10] = 'B';
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.DAT"), written);
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), save_);

  EditedSave unbacked{SavePath(), false};
  player.edited = 'C';
  EXPECT_TRUE(StoreIfChanged(unbacked, 10, player, storeByte, kItemPattern));
  EXPECT_FALSE(unbacked.backedUp);
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), save_);
}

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

// A copy that fails ends the run with the host error's code, leaves the older
// backup and the save as they were, and leaves no temporary file behind.
TEST_F(SaveBackupTest, AFailedCopyThrowsItsCodeAndLeavesBothFilesAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void()> prepare;  // the backup then goes to `backup` (relative to the slot)
    std::string backup;
    int code;
    std::function<void()> undo;
  };
  const bool root = ::geteuid() == 0;
  std::unique_ptr<FileSizeLimit> limit;
  const Case cases[] = {
      {"SaveMissing", [&] { ASSERT_EQ(::unlink(SavePath().c_str()), 0); }, "SAVETREE.BAK", kFileNotFound,
       [&] { dir_.WriteFile("SAVE0/SAVETREE.DAT", save_); }},
      {"BackupNameTakenByADirectory", [&] { dir_.MakeDirectory("SAVE0/OLD.BAK/inside"); }, "OLD.BAK",
       kAccessDenied, [] {}},
      {"DiskRefusesTheCopy", [&] { limit = std::make_unique<FileSizeLimit>(4096); }, "SAVETREE.BAK",
       kWriteNotTaken, [&] { limit.reset(); }},
      // Root writes into any directory: the case needs an ordinary user.
      {"ReadOnlyDirectory", [&] { ASSERT_EQ(::chmod(Slot().c_str(), 0555), 0); }, "SAVETREE.BAK",
       root ? -1 : kAccessDenied, [&] { ::chmod(Slot().c_str(), 0755); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.code < 0) continue;
    c.prepare();
    const std::set<std::string> before = Entries(Slot());
    const std::string backup = Slot() + c.backup;
    try {
      CopySaveToBackup(SavePath(), backup);
      ADD_FAILURE() << "the copy did not fail";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, c.code);
      EXPECT_TRUE(error.place.starts_with("Backup of \"" + SavePath() + "\" to \"" + backup + "\", "))
          << error.place;
    }
    EXPECT_EQ(Entries(Slot()), before);
    c.undo();
    EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), older_);
    EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.DAT"), save_);
  }
}

// A backup that cannot be made stops the write before the save is opened,
// and the next write tries the backup again.
TEST_F(SaveBackupTest, AFailedBackupStopsTheWriteBeforeTheSaveIsTouched) {
  ASSERT_EQ(::unlink(BackupPath().c_str()), 0);
  dir_.MakeDirectory("SAVE0/SAVETREE.BAK/inside");
  EditedSave edited{SavePath()};
  KeptRecord<int> player(5);
  player.edited = 6;
  int stores = 0;
  const auto countingStore = [&](SaveFile&, RecordOffset, const int&) { ++stores; };
  EXPECT_THROW(StoreIfChanged(edited, 10, player, countingStore, kItemPattern), RuntimeError);
  EXPECT_EQ(stores, 0);
  EXPECT_FALSE(edited.backedUp);
  ASSERT_EQ(::rmdir((Slot() + "SAVETREE.BAK/inside").c_str()), 0);
  ASSERT_EQ(::rmdir(BackupPath().c_str()), 0);
  EXPECT_TRUE(StoreIfChanged(edited, 10, player, countingStore, kItemPattern));
  EXPECT_EQ(stores, 1);
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.BAK"), save_);
}

}  // namespace
}  // namespace brimlo::test
