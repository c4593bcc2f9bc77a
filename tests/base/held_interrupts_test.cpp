// A Ctrl-C that comes while a store fails: the store's deferral keeps it
// waiting through the unwinding, so the failure's message goes out first,
// and ReleaseHeldInterrupts then ends the process by the signal. Run in a
// child process, which the signal ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/defer_interrupts.h"
#include "base/runtime_error.h"
#include "generated_save.h"
#include "save_bytes.h"
#include "savefile/save.h"
#include "temp_game_directory.h"

namespace brimlo {
namespace {

constexpr RecordOffset kAnchor = 1000;
constexpr std::int32_t kEditedGold = 5007;

void WriteText(int fd, const std::string& text) {
  const ssize_t ignored = ::write(fd, text.data(), text.size());
  (void)ignored;
}

// The child: a store whose write raises SIGINT and then fails as a full disk
// does. It reports the message it caught and whether SIGINT still waits,
// then lets the held signals in; the exit after that must not be reached.
[[noreturn]] void RunFailingStore(const std::string& path, int report) {
  ::signal(SIGINT, SIG_DFL);
  Host fullDisk = SystemHost();
  fullDisk.pwrite = [](int, const void*, size_t, off_t) -> ssize_t {
    ::raise(SIGINT);
    errno = ENOSPC;
    return -1;
  };
  Save save(path, fullDisk, false);
  try {
    std::optional<FoundPlayer> player = save.FindPlayer({});
    if (!player) WriteText(report, "no player found\n");
    player->record.Edited().gold = kEditedGold;
    save.StoreChanged(*player);
    WriteText(report, "the store did not fail\n");
  } catch (const RuntimeError& error) {
    sigset_t pending;
    sigpending(&pending);
    WriteText(report, RuntimeErrorMessage(error) + "\n" +
                          (sigismember(&pending, SIGINT) == 1 ? "SIGINT waits\n" : "SIGINT does not wait\n"));
  }
  ReleaseHeldInterrupts();
  WriteText(report, "not ended by the signal\n");
  ::_exit(0);
}

TEST(HeldInterruptsTest, StoreFailingWithCtrlCPendingReportsThenEndsBySigint) {
  const test::TempGameDirectory directory;
  const std::string path = directory.Path() + "SAVETREE.DAT";
  test::SaveBuilder save(4000, 0x11);
  save.Character(kAnchor, test::MakeSampleCharacter());
  directory.WriteFile("SAVETREE.DAT", save.Data());
  // The store's one write starts at the first byte the edit changes.
  CharacterRecord edited = test::MakeSampleCharacter();
  edited.gold = kEditedGold;
  test::SaveBuilder editedSave = save;
  editedSave.Character(kAnchor, edited);
  const auto firstChanged =
      std::mismatch(save.Data().begin(), save.Data().end(), editedSave.Data().begin()).first - save.Data().begin();

  int report[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    RunFailingStore(path, report[1]);
  }
  ::close(report[1]);
  std::string reported;
  char buffer[512];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    reported.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(report[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  EXPECT_EQ(reported, "Runtime error 101 at Write of \"" + path + "\", byte " + std::to_string(firstChanged) +
                          " (No space left on device); the save may be partly written, and no backup was made.\n"
                          "SIGINT waits\n");
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
      << "the child " << (WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status)) : "ended otherwise");
  EXPECT_EQ(directory.ReadFile("SAVETREE.DAT"), save.Data());
}

}  // namespace
}  // namespace brimlo
