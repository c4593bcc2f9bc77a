// SaveFile: which files it refuses to open, what its reads and writes give,
// and where its failures say they happened.
#include "savefile/save_file.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "failing_disk.h"
#include "posix_calls.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The runtime error an action ends with; code 0 when it ends without one.
RuntimeError ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RuntimeError& error) {
    return error;
  }
  return {0, ""};
}

Bytes RandomBytes(std::size_t size) {
  std::mt19937 random(17);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

class SaveFileTest : public ::testing::Test {
 protected:
  std::string Make(const Bytes& bytes) {
    dir_.WriteFile("SAVETREE.DAT", bytes);
    return Path();
  }
  std::string Path() const { return dir_.Path() + "SAVETREE.DAT"; }
  Bytes Contents() const { return dir_.ReadFile("SAVETREE.DAT"); }
  TempGameDirectory dir_;
};

TEST_F(SaveFileTest, OpenRefusesWhatIsNoWritableRegularFileOfUnder2GiB) {
  dir_.WriteFile("readonly.dat", "x");
  ::chmod((dir_.Path() + "readonly.dat").c_str(), 0444);
  dir_.MakeDirectory("folder");
  dir_.WriteFile("plain.dat", "x");
  dir_.WriteFile("huge.dat", "");
  ASSERT_EQ(truncate((dir_.Path() + "huge.dat").c_str(), std::int64_t{1} << 31), 0);
#if !defined(_WIN32)  // POSIX only: Windows has no FIFO in a directory
  ASSERT_EQ(::mkfifo((dir_.Path() + "fifo").c_str(), 0644), 0);
#endif
  struct Case {
    std::string name;
    int code;
    std::optional<std::string> why;  // nullopt: the system's own words, which differ
  };
  const std::vector<Case> cases = {
      {"missing.dat", kFileNotFound, HostErrorText(ENOENT)},
      {"nodir/SAVETREE.DAT", kPathNotFound, HostErrorText(ENOENT)},
      {"plain.dat/SAVETREE.DAT", kPathNotFound, std::nullopt},
      {"folder", kAccessDenied, std::nullopt},
#if !defined(_WIN32)
      {"fifo", kAccessDenied, "not a regular file"},
#endif
      {"readonly.dat", kAccessDenied, std::nullopt},  // also for a user the system lets write it
      {"huge.dat", kAccessDenied, "file of 2 GiB or more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.Path() + c.name;
    SaveFile file(SystemHost(), path);
    const RuntimeError error = ErrorOf([&] { file.Open(); });
    EXPECT_EQ(error.code, c.code);
    const std::string place = FilePlace("Open", path, 0) + " (";
    EXPECT_EQ(error.place.substr(0, place.size()), place);
    if (c.why) {
      EXPECT_EQ(error.place, place + *c.why + ")");
    }
  }
  // One byte less is a file the program edits.
  ASSERT_EQ(truncate((dir_.Path() + "huge.dat").c_str(), std::numeric_limits<RecordOffset>::max()), 0);
  SaveFile file(SystemHost(), dir_.Path() + "huge.dat");
  file.Open();
  EXPECT_EQ(file.Size(), std::numeric_limits<RecordOffset>::max());
  file.Close();
}

// A read gives every byte asked for, however few each call to the host
// gives and however often a signal interrupts one; fewer only at the end.
TEST_F(SaveFileTest, ReadAtGivesEveryByteAskedForAndFewerOnlyAtTheEnd) {
  const Bytes bytes = RandomBytes(10000);
  Make(bytes);
  Host host = SystemHost();
  int calls = 0;
  host.pread = [&](int fd, void* buffer, size_t count, std::int64_t offset) -> ssize_t {
    if (++calls % 3 == 0) {
      errno = EINTR;
      return -1;
    }
    return SystemHost().pread(fd, buffer, std::min<size_t>(count, 7), offset);
  };
  SaveFile file(host, Path());
  file.Open();
  EXPECT_EQ(file.Size(), 10000);
  struct Case {
    RecordOffset at;
    std::int32_t count;
    std::int32_t got;
  };
  for (const Case& c : {Case{100, 5000, 5000}, Case{0, 10000, 10000}, Case{9990, 50, 10}, Case{10000, 5, 0},
                        Case{20000, 5, 0}, Case{5, 0, 0}}) {
    Bytes out(static_cast<std::size_t>(c.count) + 1, 0xEE);
    ASSERT_EQ(file.ReadAt(c.at, out.data(), c.count, "ReadBlock"), c.got) << c.at;
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.got, bytes.begin() + c.at)) << c.at;
    EXPECT_EQ(out[static_cast<std::size_t>(c.got)], 0xEE) << c.at;
  }
  file.Close();
}

TEST_F(SaveFileTest, WriteAtPutsTheBytesInPlace) {
  Bytes expected = RandomBytes(5000);
  Make(expected);
  SaveFile file(SystemHost(), Path());
  file.Open();
  EXPECT_FALSE(file.WroteAny());
  const Bytes put = {1, 2, 3, 4, 5};
  file.WriteAt(1000, put.data(), 5);
  file.WriteAt(4998, put.data(), 5);  // past the end: the file grows
  EXPECT_TRUE(file.WroteAny());
  file.Close();
  std::copy(put.begin(), put.end(), expected.begin() + 1000);
  expected.resize(5003);
  std::copy(put.begin(), put.end(), expected.begin() + 4998);
  EXPECT_EQ(Contents(), expected);
}

// Each failure ends the run with its code at the operation, the file and
// the byte it failed at: the first byte not read or not written, or for a
// close the byte after the last one read or written.
TEST_F(SaveFileTest, AFailureNamesTheOperationAndTheByteItFailedAt) {
  const Bytes bytes = RandomBytes(8000);
  const std::string eio = HostErrorText(EIO);
  const Bytes put(600, 0x5A);
  struct Case {
    const char* what;
    HostFault fault;
    std::function<void(SaveFile&)> act;
    int code;
    std::string place;  // after `OPERATION of "PATH", byte `
    bool wrote;
  };
  const std::vector<Case> cases = {
      {"a read", {.call = HostCall::kPread, .nth = 1},
       [](SaveFile& f) { std::uint8_t out[100]; f.ReadAt(700, out, 100, "ReadBlock"); }, kReadPastEnd,
       "ReadBlock of \"P\", byte 700 (" + eio + ")", false},
      {"a write cut short", {.call = HostCall::kPwrite, .nth = 1, .shortWrite = true},
       [&](SaveFile& f) { f.WriteAt(1000, put.data(), 600); }, kWriteNotTaken, "Write of \"P\", byte 1300 (" + eio + ")",
       true},
      {"a write to a full disk", {.call = HostCall::kPwrite, .nth = 2, .error = ENOSPC},
       [&](SaveFile& f) { f.WriteAt(10, put.data(), 5); f.WriteAt(3000, put.data(), 600); }, kWriteNotTaken,
       "Write of \"P\", byte 3000 (" + HostErrorText(ENOSPC) + ")", true},
      {"a close after reads", {.call = HostCall::kClose, .nth = 1},
       [](SaveFile& f) { std::uint8_t out[100]; f.ReadAt(7950, out, 100, "ReadBlock"); f.Close(); }, kReadPastEnd,
       "Close of \"P\", byte 8000 (" + eio + ")", false},
      {"a close after writes", {.call = HostCall::kClose, .nth = 1},
       [&](SaveFile& f) { f.WriteAt(3000, put.data(), 600); std::uint8_t out[1]; f.ReadAt(0, out, 1, "ReadBlock"); f.Close(); },
       kWriteNotTaken, "Close of \"P\", byte 1 (" + eio + ")", true},
      {"a write past 2 GiB", {},
       [&](SaveFile& f) { f.WriteAt(std::numeric_limits<RecordOffset>::max() - 1, put.data(), 2); }, kWriteNotTaken,
       "WriteByte at 2 GiB of \"P\", byte 2147483647", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(bytes);
    FailingDisk disk;
    SaveFile file(disk.host(), Path());
    file.Open();
    disk.Arm(c.fault);
    const RuntimeError error = ErrorOf([&] { c.act(file); });
    EXPECT_EQ(error.code, c.code);
    std::string place = c.place;
    place.replace(place.find("\"P\""), 3, "\"" + PrintableText(Path()) + "\"");
    EXPECT_EQ(error.place, place);
    EXPECT_EQ(file.WroteAny(), c.wrote);
  }
  // A read that fails after a part of the bytes came, and a host that
  // takes no byte of a write.
  Make(bytes);
  Host host = SystemHost();
  int reads = 0;
  host.pread = [&](int fd, void* buffer, size_t count, std::int64_t offset) -> ssize_t {
    if (++reads > 1) {
      errno = EIO;
      return -1;
    }
    return SystemHost().pread(fd, buffer, std::min<size_t>(count, 1000), offset);
  };
  host.pwrite = [](int, const void*, size_t, std::int64_t) -> ssize_t { return 0; };
  SaveFile file(host, Path());
  file.Open();
  std::vector<std::uint8_t> out(4000);
  RuntimeError error = ErrorOf([&] { file.ReadAt(500, out.data(), 4000, "ReadBlock"); });
  EXPECT_EQ(error.code, kReadPastEnd);
  EXPECT_EQ(error.place, FilePlace("ReadBlock", Path(), 1500) + " (" + eio + ")");
  error = ErrorOf([&] { file.WriteAt(2000, put.data(), 10); });
  EXPECT_EQ(error.code, kWriteNotTaken);
  EXPECT_EQ(error.place, FilePlace("Write", Path(), 2000));
  file.Discard();
  EXPECT_EQ(Contents(), bytes);
}

// What a write cut short put into the file stays there; a write refused
// whole, or one that would reach 2 GiB, leaves the file as it was.
TEST_F(SaveFileTest, AFailedWriteLeavesTheBytesItWroteAndNoOthers) {
  const Bytes bytes = RandomBytes(8000);
  const Bytes put(600, 0x5A);
  Make(bytes);
  FailingDisk disk({.call = HostCall::kPwrite, .nth = 1, .shortWrite = true});
  SaveFile file(disk.host(), Path());
  file.Open();
  EXPECT_EQ(ErrorOf([&] { file.WriteAt(1000, put.data(), 600); }).code, kWriteNotTaken);
  file.Discard();
  Bytes expected = bytes;
  std::fill_n(expected.begin() + 1000, 300, 0x5A);
  EXPECT_EQ(Contents(), expected);

  Make(bytes);
  SaveFile far(SystemHost(), Path());
  far.Open();
  EXPECT_EQ(ErrorOf([&] { far.WriteAt(std::numeric_limits<RecordOffset>::max(), put.data(), 1); }).code,
            kWriteNotTaken);
  far.Close();
  EXPECT_EQ(Contents(), bytes);
}

// Every call a signal interrupts is made again; an interrupted close has
// closed the file all the same.
TEST_F(SaveFileTest, InterruptedCallsAreMadeAgain) {
  const Bytes bytes = RandomBytes(3000);
  for (const HostCall call : {HostCall::kOpen, HostCall::kFstat, HostCall::kPread, HostCall::kPwrite, HostCall::kClose}) {
    SCOPED_TRACE(static_cast<int>(call));
    Make(bytes);
    FailingDisk disk({.call = call, .nth = 1, .error = EINTR, .count = call == HostCall::kClose ? 1 : 3});
    SaveFile file(disk.host(), Path());
    file.Open();
    EXPECT_EQ(file.Identity("Open").size, 3000);
    Bytes out(100);
    EXPECT_EQ(file.ReadAt(50, out.data(), 100, "ReadBlock"), 100);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 50));
    file.WriteAt(2000, out.data(), 100);
    file.Close();
    Bytes expected = bytes;
    std::copy(out.begin(), out.end(), expected.begin() + 2000);
    EXPECT_EQ(Contents(), expected);
    if (call != HostCall::kClose) {
      EXPECT_GE(disk.Count(call), 4);
    }
  }
}

#if !defined(_WIN32)  // POSIX only: a file-size limit (setrlimit) and a child process
// In a child: a file-size limit below the position makes the disk refuse
// the write; exits with the runtime error's code.
[[noreturn]] void WriteBeyondTheSizeLimit(const std::string& path) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{4096, 4096};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  try {
    SaveFile file(SystemHost(), path);
    file.Open();
    const std::uint8_t byte = 1;
    file.WriteAt(60000, &byte, 1);
    file.Close();
  } catch (const RuntimeError& error) {
    std::_Exit(error.code);
  }
  std::_Exit(0);
}

TEST_F(SaveFileTest, AWriteTheDiskRefusesIsError101) {
  const std::string path = Make(Bytes(64 * 1024, 0));
  EXPECT_EXIT(WriteBeyondTheSizeLimit(path), ::testing::ExitedWithCode(kWriteNotTaken), "");
  EXPECT_EQ(Contents(), Bytes(64 * 1024, 0));
}
#endif

}  // namespace
}  // namespace brimlo::test
