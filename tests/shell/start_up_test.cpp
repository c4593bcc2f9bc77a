#include "shell/start_up.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include "base/runtime_error.h"
#include "end_of_keys.h"
#include "failing_disk.h"
#include "record_screen_test.h"
#include "save_bytes.h"
#include "posix_calls.h"
#include "savefile/host_paths.h"
#include "temp_game_directory.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

// Runs start-up in a temporary game directory, as if started there.
class StartUpTest : public ::testing::Test {
 protected:
  // The current directory belongs to the whole process, so the old one is kept for TearDown to
  // restore. Without that, later tests would start in this test's directory.
  void SetUp() override {
    char buffer[4096];
    ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
    previous_ = buffer;
    ASSERT_EQ(::chdir(dir_.Path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(::chdir(previous_.c_str()), 0); }

  // The console is a member, not a local, so its screen can still be read after RunStartUp returns
  // or throws. Each call replaces it, and the rows checked are those of the latest run.
  int Run(const std::string& keys) {
    console_ = MakeTestConsole(keys);
    return RunStartUp(console_, SystemHost());
  }
  // A save with the player "Lyra Venn", a "Spellsword", at anchor 5000.
  std::vector<std::uint8_t> PlayerSave() const {
    CharacterRecord player;
    player.name = "Lyra Venn";
    player.className = "Spellsword";
    player.gold = 1234;
    SaveBuilder save(20000, 0x11);
    save.Character(5000, player);
    return save.Data();
  }

  // File names are appended to Path() without a separator, so the path has to end in one. The
  // member outlives TearDown, which means the process has left the directory before this is
  // destroyed.
  TempGameDirectory dir_;
  std::string previous_;
  Console console_;
};

TEST_F(StartUpTest, SlotListShowsTheNamesUpToTheirZeroByte) {
  // The length 11 is needed: built from the literal alone, the string would stop at the zero byte
  // and "more" would never reach the file. It counts 6 letters, the zero and 4 more.
  dir_.WriteFile("SAVE0/SAVENAME.TXT", std::string("Gwen's\0more", 11));
  dir_.WriteFile("save1/savename.txt", "No zero at all");
  dir_.WriteFile("Save2/SaveName.txt", "");
  dir_.WriteFile("SAVE3/SAVENAME.TXT", std::string("\x1b[2J\x01\xE9", 6));
  dir_.MakeDirectory("SAVE4");
  // The console's input ends at the slot key, so the list stays to be read.
  Console list = MakeTestConsole("");
  ExpectEndOfKeys([&] { RunStartUp(list, SystemHost()); });
  const std::vector<std::string> rows = {
      "Brimlo v2.0f by Quenwick", " ", "Which Save do you want to Change", " ",
      "  1. Gwen's ", "  2. No zero at all ", "  3.  ", std::string("  4. \x1b[2J\x01\xE9 ", 12),
      "  5.  ", "  6.  "};
  ExpectRows(list, 1, rows);
  EXPECT_EQ(WhereY(list), 11);
  EXPECT_EQ(WhereX(list), 1);
}

// The name file is only read: one nobody may write still names its slot,
// while a FIFO in its place is refused at once, without waiting for a writer.
TEST_F(StartUpTest, ReadOnlyNameFileNamesItsSlotAndAFifoIsRefused) {
  dir_.WriteFile("SAVE0/SAVENAME.TXT", std::string("Kept safe\0x", 11));
  ASSERT_EQ(::chmod((dir_.Path() + "SAVE0/SAVENAME.TXT").c_str(), 0444), 0);
  Console list = MakeTestConsole("");
  ExpectEndOfKeys([&] { RunStartUp(list, SystemHost()); });
  EXPECT_EQ(Row(list, 5), "  1. Kept safe");

#if !defined(_WIN32)  // POSIX-only: Windows has no FIFO in a directory
  dir_.MakeDirectory("SAVE1");
  ASSERT_EQ(::mkfifo((dir_.Path() + "SAVE1/SAVENAME.TXT").c_str(), 0644), 0);
  try {
    Run("");
    ADD_FAILURE() << "a FIFO was read as a name file";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kAccessDenied);
    EXPECT_NE(error.place.find("Open of \"SAVE1/SAVENAME.TXT\", byte 0"), std::string::npos)
        << error.place;
  }
  // Slot 1 was already on the screen when slot 2 failed, so names are printed as they are read,
  // not after all six are known.
  EXPECT_EQ(Row(console_, 5), "  1. Kept safe");
#endif
}

TEST_F(StartUpTest, KeysOtherThanOneToSixGiveTheErrorMessage) {
  // Slot 1 holds a good save, so the error can only come from the key. " 1" is refused although it
  // contains a valid digit, because it does not start with one.
  dir_.WriteFile("SAVE0/SAVETREE.DAT", PlayerSave());
  for (const std::string keys : {"\r", "0\r", "7\r", "x\r", " 1\r"}) {
    EXPECT_EQ(Run(keys), 0) << keys;
    EXPECT_EQ(Row(console_, 1), "ERROR:") << keys;
    EXPECT_EQ(Row(console_, 2), "The savegame is either empty or you are not running");
    EXPECT_EQ(Row(console_, 3), "the program from the Daggerfall directory");
  }
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.DAT"), PlayerSave());
}

TEST_F(StartUpTest, OnlyARegularFileIsASave) {
  // Slot 1 gets a directory under the save's name, slot 2 a FIFO where the platform has one, and
  // slot 3 nothing at all. All three must end in the same error screen.
  dir_.MakeDirectory("SAVE0/SAVETREE.DAT");
  dir_.MakeDirectory("SAVE1");
#if !defined(_WIN32)  // POSIX-only: Windows has no FIFO in a directory
  ASSERT_EQ(::mkfifo((dir_.Path() + "SAVE1/SAVETREE.DAT").c_str(), 0644), 0);
#endif
  for (const std::string keys : {"1\r", "2\r", "3\r"}) {
    EXPECT_EQ(Run(keys), 0);
    EXPECT_EQ(Row(console_, 1), "ERROR:") << keys;
  }
}

// Nothing where a slot, its save or its name file should be, a file where
// its directory should be among them: no name, and the message.
TEST_F(StartUpTest, WhatIsMissingOnTheWayToTheSaveGivesTheErrorMessage) {
  dir_.WriteFile("SAVE0", "a file, not a directory");
  dir_.WriteFile("SAVE1/SAVENAME.TXT", "No save here");
  dir_.WriteFile("SAVE2/SAVETREE.DAT", PlayerSave());
  for (const std::string keys : {"1\r", "2\r", "4\r"}) {
    Console list = MakeTestConsole(keys);
    Screen shown;
    list.present = [&shown, present = list.present](const Screen& screen, Frame frame) {
      if (frame == Frame::kAwaitingKey) shown = screen;
      present(screen, frame);
    };
    EXPECT_EQ(RunStartUp(list, SystemHost()), 0) << keys;
    EXPECT_EQ(RowBytes(shown, 5), Padded("  1.  ")) << keys;
    EXPECT_EQ(RowBytes(shown, 6), Padded("  2. No save here ")) << keys;
    EXPECT_EQ(RowBytes(shown, 7), Padded("  3.  ")) << keys;
    ExpectRows(list, 1, {"ERROR:", "The savegame is either empty or you are not running",
                         "the program from the Daggerfall directory"});
  }
}

// Each host call of the slot lookup, from the given game directory's stat
// to the save's, failing: the run ends with the call's code, naming what
// failed and where, before the save is opened. Interrupted by a signal
// once, the call is made again and the run goes as without the fault.
TEST_F(StartUpTest, EachCallOfTheSlotLookupFailingEndsTheRunAndOneInterruptedIsMadeAgain) {
  dir_.WriteFile("SAVE0/SAVENAME.TXT", std::string("Lyra's save\0", 12));
  dir_.WriteFile("SAVE0/SAVETREE.DAT", PlayerSave());
  const std::string game = dir_.Path();
  const std::string nameFile = game + "SAVE0/SAVENAME.TXT";
  constexpr auto kKinds = static_cast<std::size_t>(HostCall::kCount);
  struct Run {
    std::optional<RuntimeError> error;
    std::optional<Screen> list;  // the slot list: the first screen that waits for a key
    Screen last;
    std::array<int, kKinds> calls{};
  };
  // As main and start-up look the slot up: the game directory given, then
  // its slot list, slot 1 chosen and its main menu left at once.
  const auto run = [&](HostFault fault) {
    FailingDisk disk(fault);
    Run result;
    Console console = MakeTestConsole("1\r0\r");
    console.present = [&result, present = console.present](const Screen& screen, Frame frame) {
      if (frame == Frame::kAwaitingKey && !result.list) result.list = screen;
      present(screen, frame);
    };
    try {
      StartUpOptions options;
      options.gameDirectory = GivenGameDirectory(disk.host(), game);
      EXPECT_EQ(RunStartUp(console, disk.host(), options), 0);
    } catch (const RuntimeError& error) {
      result.error = error;
    }
    result.last = console.screen;
    for (std::size_t k = 0; k < kKinds; ++k) result.calls[k] = disk.Count(static_cast<HostCall>(k));
    return result;
  };
  const Run clean = run({});
  ASSERT_FALSE(clean.error) << clean.error->place;
  ASSERT_TRUE(clean.list);
  ASSERT_EQ(RowBytes(*clean.list, 5), Padded("  1. Lyra's save "));
  ASSERT_EQ(RowBytes(clean.last, 2), Padded("Name:      Lyra Venn "));

  struct Case {
    const char* what;
    HostCall call;
    int nth;
    int code;
    std::string place;
  };
  const std::string why = " (" + HostErrorText(EIO) + ")";
  const Case cases[] = {
      {"the game directory's stat", HostCall::kStat, 1, kAccessDenied,
       "Open of the game directory \"" + game + "\"" + why},
      {"the game directory's listing", HostCall::kReadDirectory, 1, kAccessDenied,
       "ReadDirectory of \"" + game + "\", byte 0" + why},
      {"the slot directory's listing", HostCall::kReadDirectory, 2, kAccessDenied,
       "ReadDirectory of \"" + game + "SAVE0/\", byte 0" + why},
      {"the name file's stat", HostCall::kStat, 2, kAccessDenied, "Open of \"" + nameFile + "\", byte 0" + why},
      {"the name file's open", HostCall::kOpen, 1, kAccessDenied, "Open of \"" + nameFile + "\", byte 0" + why},
      {"the name file's status", HostCall::kFstat, 1, kReadPastEnd, "Open of \"" + nameFile + "\", byte 0" + why},
      {"the name file's read", HostCall::kPread, 1, kReadPastEnd, "ReadByte of \"" + nameFile + "\", byte 0" + why},
      // After the game directory's and the six slots' name files'.
      {"the save's stat", HostCall::kStat, 8, kAccessDenied,
       "Open of \"" + game + "SAVE0/SAVETREE.DAT\", byte 0" + why},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto kind = static_cast<std::size_t>(c.call);
    const Run failed = run({.call = c.call, .nth = c.nth, .error = EIO});
    if (failed.error) {
      EXPECT_EQ(failed.error->code, c.code);
      EXPECT_EQ(failed.error->place, c.place);
    } else {
      ADD_FAILURE() << "the run went through a failed call";
    }
    EXPECT_EQ(failed.calls[kind], c.nth) << "the failed call was made again";
    EXPECT_LE(failed.calls[static_cast<std::size_t>(HostCall::kOpen)], 1) << "the save was opened";

    const Run interrupted = run({.call = c.call, .nth = c.nth, .error = EINTR});
    EXPECT_FALSE(interrupted.error) << interrupted.error->place;
    EXPECT_EQ(interrupted.calls[kind], clean.calls[kind] + 1) << "the interrupted call was not made again once";
    EXPECT_TRUE(interrupted.list == clean.list) << "the slot list differs";
    EXPECT_TRUE(interrupted.last == clean.last) << "the main menu differs";
  }
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.DAT"), PlayerSave());
}

TEST_F(StartUpTest, ASaveOf2GiBOrMoreIsRefused) {
  dir_.MakeDirectory("SAVE0");
  const std::string path = dir_.Path() + "SAVE0/SAVETREE.DAT";
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  // This is 2147483648 bytes, exactly 2 GiB and so the smallest size to be refused. The shift is
  // done in 64 bits because the result does not fit a 32-bit int.
  ASSERT_EQ(::truncate(path.c_str(), std::int64_t{1} << 31), 0);  // sparse: takes no room
  EXPECT_EQ(Run("1\r"), 0);
  EXPECT_EQ(Row(console_, 1), "ERROR:");
  EXPECT_EQ(Row(console_, 2), "The savegame is 2 GiB or larger, too large to be a save");
#if !defined(_WIN32)  // POSIX-only: Windows tells no file's blocks
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_blocks, 0);  // nothing was written
#endif
}

TEST_F(StartUpTest, NotFoundMessageFollowsTheLastProgressFigure) {
  dir_.WriteFile("SAVE1/SAVETREE.DAT", std::vector<std::uint8_t>(4000, 0));
  // The first character alone picks the slot, so the text after the 2 is ignored.
  EXPECT_EQ(Run("2 and more\r"), 0);
  EXPECT_EQ(Row(console_, 1), "Searching for Player Data (this might take a while)");
  EXPECT_EQ(Row(console_, 3), "Searching Offset: 768 The Specified Name was not found in the file");

  // With 3000 bytes the search ends before it shows a figure, so the message stands alone on row 2
  // instead of following one on row 3.
  dir_.WriteFile("SAVE1/SAVETREE.DAT", std::vector<std::uint8_t>(3000, 0));
  EXPECT_EQ(Run("2\r"), 0);
  EXPECT_EQ(Row(console_, 2), " The Specified Name was not found in the file");
}

TEST_F(StartUpTest, LeavingTheMenuAtOnceLeavesTheSaveByteForByte) {
  dir_.WriteFile("save2/savetree.dat", PlayerSave());
  // Key 3 selects save2, since slots count from 1 and directories from 0. The lower-case names are
  // found as well.
  EXPECT_EQ(Run("3\r0\r"), 0);
  EXPECT_EQ(Row(console_, 1), "Brimlo v2.0f by Quenwick");
  EXPECT_EQ(RowBytes(console_.screen, 2), Padded("Name:      Lyra Venn "));
  EXPECT_EQ(RowBytes(console_.screen, 3), Padded("Class:     Spellsword "));
  EXPECT_EQ(dir_.ReadFile("save2/savetree.dat"), PlayerSave());
}

TEST_F(StartUpTest, AnEditReachesTheFileWhenTheMenuIsLeft) {
  dir_.WriteFile("SAVE2/SAVETREE.DAT", PlayerSave());
  // Slot 3, save game variables, gold: 1234 becomes -7; leave both screens.
  EXPECT_EQ(Run("3\r7\r8\r\b\b\b\b-7\r0\r0\r"), 0);
  std::vector<std::uint8_t> expected = PlayerSave();
  // Gold lies 133 bytes into the record, low byte first. As an unsigned 32-bit value -7 is
  // 0xFFFFFFF9, so bytes 5133 to 5136 become F9 FF FF FF. Comparing the whole file also proves
  // that no other byte changed.
  for (int i = 0; i < 4; ++i) expected[5000 + 133 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(-7) >> (8 * i));
  EXPECT_EQ(dir_.ReadFile("SAVE2/SAVETREE.DAT"), expected);
}

TEST_F(StartUpTest, EndOfInputInTheMenuWritesNothing) {
  dir_.WriteFile("SAVE0/SAVETREE.DAT", PlayerSave());
  // The keys pick the slot and then run out in the menu. Only leaving it with 0 counts as
  // finishing.
  ExpectEndOfKeys([&] { Run("1\r"); });
  EXPECT_EQ(dir_.ReadFile("SAVE0/SAVETREE.DAT"), PlayerSave());
}

TEST_F(StartUpTest, FilesThatCannotBeOpenedEndTheRunWithTheirCode) {
  dir_.WriteFile("SAVE0/SAVETREE.DAT", PlayerSave());
  ASSERT_EQ(::chmod((dir_.Path() + "SAVE0/SAVETREE.DAT").c_str(), 0444), 0);
  try {
    Run("1\r0\r");
    ADD_FAILURE() << "a read-only save was opened";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kAccessDenied);
    EXPECT_NE(error.place.find("SAVETREE.DAT"), std::string::npos);
  }

  dir_.MakeDirectory("SAVE3/SAVENAME.TXT");
  try {
    // The save in slot 1 is still read-only and would fail with the same code, so the place is
    // what shows that the name file stopped the run first.
    Run("1\r");
    ADD_FAILURE() << "a directory was read as a name file";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kAccessDenied);
    EXPECT_NE(error.place.find("SAVENAME.TXT"), std::string::npos);
  }
}

}  // namespace
}  // namespace brimlo::test
