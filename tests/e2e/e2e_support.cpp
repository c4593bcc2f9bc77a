/*
 * Runs the tested program in two ways and supplies the checks shared by the end-to-end tests. Over
 * pipes, a child process gets its keys in one go and its output is collected until both streams
 * close; in a terminal session, helpers wait for a row or the cursor before each key, so that no
 * key goes out before its screen is there. Other helpers lay out game directories, record a
 * directory tree as text and compare two such records. Failures of the pipe machinery throw
 * E2eFailure, while wrong screens are reported as test expectations.
 */
#include "e2e_support.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "demo_game.h"

namespace brimlo::e2e {
namespace {

namespace fs = std::filesystem;
using brimlo::test::SlotFiles;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A child that cannot start the program says why on its standard error.
[[noreturn]] void FailChild(const char* what) {
  const std::string message = std::string("brimlo e2e: ") + what + ": " + std::strerror(errno) + "\n";
  // A plain write and _exit leave alone the stdio buffers the child copied from the test process
  // at the fork, which a normal exit could print a second time.
  const ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
  (void)ignored;
  ::_exit(127);
}

}  // namespace

PipedProgram::PipedProgram(const std::vector<std::string>& arguments, const StartDirectory& start,
                           std::optional<RunAs> user, const std::string& program) {
  int input[2];
  int output[2];
  int errors[2];
  // The copies dup2 makes do not inherit O_CLOEXEC, so the program keeps only its three standard
  // streams. Without the flag it would also hold the writing end of its own input and never see
  // that input end.
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0) {
    throw E2eFailure(std::string("pipe: ") + std::strerror(errno));
  }
  // The argument pointers point into these strings, so argv must not change once they are
  // collected. All of it is built before the fork, which leaves the child little to do but system
  // calls.
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (std::string& argument : argv) args.push_back(argument.data());
  args.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw E2eFailure(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(errors[1], STDERR_FILENO);
    // The user id goes last: once it is given up, the process may no longer change its groups.
    if (user) {
      if (::setgroups(0, nullptr) != 0) FailChild("setgroups");
      if (::setgid(user->gid) != 0) FailChild("setgid");
      if (::setuid(user->uid) != 0) FailChild("setuid");
    }
    // A descriptor of 0 or more wins over the path. The change of directory comes after the change
    // of user, so that user must be able to enter the directory.
    if (start.fd >= 0) {
      if (::fchdir(start.fd) != 0) FailChild("fchdir");
    } else if (::chdir(start.path.c_str()) != 0) {
      FailChild("chdir");
    }
    ::execv(args[0], args.data());
    // Reached only when execv fails, since a successful one does not return.
    FailChild("execv");
  }
  ::close(input[0]);
  ::close(output[1]);
  ::close(errors[1]);
  // The parent has closed the child's ends by now. If it kept a writing end of output or errors,
  // reading them would never reach end of file and Finish would wait forever.
  input_ = input[1];
  output_ = output[0];
  errors_ = errors[0];
}

// After Finish the descriptors and pid_ are -1 and nothing is left to do. Otherwise, as when a
// wait has thrown, the program is killed and then waited for, so that no zombie remains.
PipedProgram::~PipedProgram() {
  for (int fd : {input_, output_, errors_}) {
    if (fd >= 0) ::close(fd);
  }
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

// The keys go into the pipe in one write (a pipe takes 4096 bytes at once).
// A program that ends before it reads them (--help, a usage error, a
// directory that is not there) closes the pipe first: the write then fails
// with EPIPE, which is no failure of the test. SIGPIPE is held blocked
// around the write and a pending one taken back, so it never ends the test
// binary.
void PipedProgram::SendKeys(std::string_view keys) {
  if (input_ < 0 || keys.size() > 4096) throw E2eFailure("cannot hand the program its keys");
  sigset_t brokenPipe;
  sigset_t previous;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &brokenPipe, &previous);
  ssize_t written = -1;
  do {
    written = ::write(input_, keys.data(), keys.size());
  } while (written < 0 && errno == EINTR);
  // Saved here because the signal calls below may change errno.
  const int error = errno;
  if (written < 0 && error == EPIPE) {
    // The zero timeout takes back a SIGPIPE that is already pending without waiting for one. Left
    // pending, it would be delivered as soon as the old mask returns.
    const timespec now{0, 0};
    while (sigtimedwait(&brokenPipe, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (written < 0 && error == EPIPE) return;
  if (written != static_cast<ssize_t>(keys.size())) {
    throw E2eFailure(std::string("cannot hand the program its keys: ") + std::strerror(error));
  }
}

// Does one poll and at most one read of 4096 bytes per stream. It returns false only when both
// streams were already closed on entry; true may also mean a timeout or an interrupted call, so
// callers loop. A timeout of -1 waits without limit.
bool PipedProgram::ReadReady(int timeoutMs) {
  // poll skips an entry whose descriptor is negative, so a closed stream can keep its place in the
  // array.
  pollfd ends[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
  int* fds[2] = {&output_, &errors_};
  std::string* collected[2] = {&run_.output, &run_.errors};
  if (output_ < 0 && errors_ < 0) return false;
  const int ready = ::poll(ends, 2, timeoutMs);
  if (ready < 0 && errno != EINTR) throw E2eFailure(std::string("poll: ") + std::strerror(errno));
  for (int i = 0; ready > 0 && i < 2; ++i) {
    // Any event leads to a read, a hang-up too: the read then delivers what is left in the pipe,
    // or 0 at its end.
    if (ends[i].fd < 0 || ends[i].revents == 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(ends[i].fd, buffer, sizeof buffer);
    if (got > 0) {
      collected[i]->append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      ::close(*fds[i]);
      *fds[i] = -1;
    }
  }
  return true;
}

void PipedProgram::WaitForOutput(std::string_view text) {
  // The deadline is fixed once, so a program that keeps printing other text cannot extend the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
  // The search covers all output collected so far, so text split over two reads is still found.
  while (run_.output.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || output_ < 0 || !ReadReady(static_cast<int>(left.count()))) {
      throw E2eFailure("the program's output does not hold \"" + std::string(text) + "\"; it printed:\n" +
                       run_.output + "\nand on its standard error:\n" + run_.errors);
    }
  }
}

void PipedProgram::CloseOutput() {
  if (output_ >= 0) ::close(output_);
  // The -1 makes ReadReady, Finish and the destructor pass over this stream. Output collected
  // earlier stays in run_.
  output_ = -1;
}

ProgramRun PipedProgram::Finish() {
  // The order matters: closing the input lets a program waiting for keys see their end, and
  // draining both streams before waitpid keeps it from blocking on a full pipe.
  if (input_ >= 0) ::close(input_);
  input_ = -1;
  while (ReadReady(-1)) {
  }
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Keeps the destructor from signalling a process id that the system may have given to another
  // process.
  pid_ = -1;
  // A death by signal is reported as shells do it: SIGKILL, number 9, gives 137.
  run_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run_;
}

ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                      std::string_view keys, std::optional<RunAs> user, const std::string& programPath) {
  PipedProgram program(arguments, {workingDirectory}, user, programPath);
  program.SendKeys(keys);
  return program.Finish();
}

ProgramRun RunProgramIn(int directoryFd, const std::vector<std::string>& arguments, std::string_view keys) {
  PipedProgram program(arguments, {{}, directoryFd});
  program.SendKeys(keys);
  return program.Finish();
}

std::vector<DemoSlot> MakeDemoLikeGame(const TempGameDirectory& game) {
  std::vector<SlotFiles> files;
  std::vector<DemoSlot> slots;
  int key = 1;
  for (brimlo::demo::DemoGameSlot& demo : brimlo::demo::MakeDemoGameSlots()) {
    // The slot's strings are taken before demo.files is moved away below. Keys count from "1" in
    // the order of the list.
    slots.push_back({std::to_string(key++), demo.files.directory, demo.files.saveName.value_or(""), demo.playerName,
                     demo.className, demo.files.saveTreeFile});
    files.push_back(std::move(demo.files));
  }
  brimlo::test::WriteGameDirectory(game.Path(), files);
  return slots;
}

void WriteSingleSlotGame(const TempGameDirectory& game, const std::vector<std::uint8_t>& saveTree) {
  // The explicit length of 10 keeps the zero byte after the nine characters; without it the string
  // would end before that byte.
  game.WriteFile("SAVE0/SAVENAME.TXT", std::string("Test save\0", 10));
  game.WriteFile("SAVE0/SAVETREE.DAT", saveTree);
}

void OpenSlotOneMainMenu(TmuxSession& session) {
  // Slot 6 is the last row of the list, so waiting for it means the rows above are drawn too.
  session.WaitForRow(10, "  6. ");
  session.Choose("1");
  WaitForMainMenu(session);
}

void WaitForMainMenu(TmuxSession& session) {
  // Works only for a save whose character has this name. The cursor rests on row 15, just below
  // the 14 rows of MainMenuRows.
  session.WaitForRow(2, "Name:      Lyra Venn ");
  session.WaitForCursor(1, 15);
}

std::string RightAligned3(int n) {
  // 7 becomes "  7" and 1234 stays as it is; the size test keeps the unsigned subtraction from
  // wrapping.
  const std::string text = std::to_string(n);
  return std::string(text.size() < 3 ? 3 - text.size() : 0, ' ') + text;
}

void ExpectNothingFoundScreen(TmuxSession& session, std::string_view heading, std::string_view message,
                              std::size_t saveSize) {
  // The expected offset is the bound rounded down to a multiple of 256: a save of 20000 bytes
  // gives 19300 and so 19200. Signed arithmetic keeps a save under 700 bytes from wrapping; 600
  // gives -100 and then 0.
  const std::int64_t bound = static_cast<std::int64_t>(saveSize) - 700;
  session.WaitForRow(8, "Press any key to continue.");
  session.WaitForCursor(1, 9);
  const PaneRows pane = session.Screen();
  const std::vector<std::string> rows = {std::string(heading),
                                         "",
                                         "Searching Offset: " + std::to_string(bound - bound % 256),
                                         "",
                                         "",
                                         std::string(message),
                                         "",
                                         "Press any key to continue."};
  ExpectTopRows(pane, rows);
}

void ExpectTopRows(const PaneRows& pane, const std::vector<std::string>& rows) {
  // Rows below the given ones are not compared. The pane must have at least as many rows as are
  // expected.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(pane[i], rows[i]) << "row " << i + 1 << "\n" << FormatRows(pane);
  }
}

// gold must be the value stored in the save, as the waits depend on it. Appending '7' to 500
// stores 5007. It ends in the main menu, so the caller still has to leave with "0".
void OpenSlotOneAndAppendToGold(TmuxSession& session, std::int32_t gold, char digit) {
  session.WaitForRow(10, "  6. ");
  session.Choose("1");
  session.WaitForRow(2, "Name:      Lyra Venn ");
  session.Choose("7");
  session.WaitForRow(1, "Which do you want to change (0 to Exit)");
  session.Choose("8");
  const std::string shown = std::to_string(gold);
  // The cursor stands just behind the old value, at column 27 for 500, so the typed digit is added
  // to it.
  session.WaitForCursor(24 + static_cast<int>(shown.size()), 10);
  session.Type(std::string(1, digit));
  session.Press({"Enter"});
  session.WaitForRow(10, "8. Gold                " + shown + digit);
  session.Choose("0");
  session.WaitForRow(2, "Name:      Lyra Venn ");
  session.WaitForCursor(1, 15);
}

FileTree SnapshotTree(const std::string& root) {
  FileTree tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    // Lexically: fs::relative would resolve a symbolic link to its target.
    const std::string relative = entry.path().lexically_relative(root).string();
    // The entry's own status, so that a link is recorded as a link and not as its target.
    const fs::file_status status = entry.symlink_status();
    if (fs::is_directory(status)) {
      tree[relative] = "dir";
    } else if (fs::is_fifo(status)) {
      // Recorded by kind alone, since opening a fifo to read it would block until a writer came.
      tree[relative] = "fifo";
    } else if (fs::is_symlink(status)) {
      tree[relative] = "link " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_regular_file(status)) {
      struct stat st {};
      ::stat(entry.path().c_str(), &st);
      char mode[16];
      std::snprintf(mode, sizeof mode, "%04o ", static_cast<unsigned>(st.st_mode & 07777));
      // Mode and contents share one string, as in "file 0644 " followed by the bytes, so a change
      // to either shows up in a plain comparison. Directories are recorded without their mode.
      tree[relative] = "file " + std::string(mode) + ReadWholeFile(entry.path());
    } else {
      tree[relative] = "other";
    }
  }
  return tree;
}

// An empty result means the trees are equal. The sizes count the whole record, including the ten
// characters before a file's bytes, so a change of mode alone shows the same size twice.
std::string TreeDifferences(const FileTree& before, const FileTree& after) {
  std::string out;
  for (const auto& [path, what] : before) {
    const auto found = after.find(path);
    if (found == after.end()) {
      out += path + ": removed\n";
    } else if (found->second != what) {
      out += path + ": changed (" + std::to_string(what.size()) + " bytes of record before, " +
             std::to_string(found->second.size()) + " after)\n";
    }
  }
  for (const auto& [path, what] : after) {
    if (!before.contains(path)) out += path + ": added\n";
  }
  return out;
}

std::string ByteDifferences(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual,
                            std::int64_t anchor) {
  std::string out;
  if (expected.size() != actual.size()) {
    out += "size " + std::to_string(actual.size()) + ", expected " + std::to_string(expected.size()) + "\n";
  }
  int shown = 0;
  const std::size_t common = std::min(expected.size(), actual.size());
  // Only the common length is compared, and the list stops after 12 differences to keep the
  // message readable.
  for (std::size_t i = 0; i < common && shown < 12; ++i) {
    if (expected[i] == actual[i]) continue;
    char line[96];
    // The position is also given relative to the anchor: byte 7990 with an anchor of 8000 prints
    // as -10.
    std::snprintf(line, sizeof line, "byte %zu (anchor %+lld): 0x%02X, expected 0x%02X\n", i,
                  static_cast<long long>(static_cast<std::int64_t>(i) - anchor), actual[i], expected[i]);
    out += line;
    ++shown;
  }
  return out;
}

Line Line::RuntimeError(int code, std::string fileName) {
  Line line;
  line.errorCode_ = code;
  line.fileName_ = std::move(fileName);
  return line;
}

bool Line::Matches(const std::string& actual) const {
  // A negative code marks a line that must match exactly; otherwise the line is a pattern for a
  // runtime error message.
  if (errorCode_ < 0) return actual == text_;
  const std::string start = "Runtime error " + std::to_string(errorCode_) + " at ";
  // The length test asks for at least one character between the start and the closing period.
  return actual.starts_with(start) && actual.size() > start.size() + 1 && actual.ends_with(".") &&
         actual.find(fileName_) != std::string::npos;
}

std::string Line::Describe() const {
  if (errorCode_ < 0) return "\"" + text_ + "\"";
  return "\"Runtime error " + std::to_string(errorCode_) + " at <a place naming " + fileName_ + ">.\"";
}

std::vector<Line> LinesOf(std::string_view text) {
  std::vector<Line> lines;
  // Only text ended by a newline becomes a line: "a\n\nb" gives "a" and an empty line, and the "b"
  // is dropped.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
    lines.emplace_back(text.substr(start, end - start));
  }
  return lines;
}

void ExpectPaneAfterExit(const TmuxSession& session, int paneRows, const std::vector<Line>& lastScreen) {
  std::vector<Line> expected = lastScreen;
  expected.emplace_back(kShellPrompt);
  const PaneRows pane = session.JoinedLines();
  const std::size_t visible = std::min(expected.size(), static_cast<std::size_t>(paneRows));
  // Lines that scrolled off the top are not expected: 30 lines and the prompt in a pane of 25 rows
  // leave the first 6 out.
  const std::size_t first = expected.size() - visible;

  // The size is checked first because the loop indexes the pane by the expected rows.
  bool same = pane.size() == visible;
  for (std::size_t i = 0; same && i < visible; ++i) same = expected[first + i].Matches(pane[i]);
  if (same) return;
  std::string wanted;
  for (std::size_t i = first; i < expected.size(); ++i) wanted += expected[i].Describe() + "\n";
  ADD_FAILURE() << "the pane after the program's end is not its last screen with the prompt below it\n"
                << "expected lines:\n"
                << wanted << "pane:\n"
                << FormatRows(pane);
}

std::vector<Line> MainMenuRows(std::string_view name, std::string_view className) {
  // Compared exactly, so the trailing spaces and the row of a single space count.
  return {kTitle,
          "Name:      " + std::string(name) + " ",
          "Class:     " + std::string(className) + " ",
          " ",
          "Which do you wish to edit (0 to exit)",
          "1. Player info",
          "2. Player Attributes",
          "3. Important skills",
          "4. Skill info",
          "5. Skill use Counters",
          "6. Advantages and Disadvantages",
          "7. Save Game Variables",
          "8. Monster Editor",
          "9. Item Editor"};
}

void ExpectTerminalRestored(const TmuxSession& session) {
  EXPECT_EQ(session.TerminalSettingsAfter(), session.TerminalSettingsBefore())
      << "the terminal settings (stty -g) after the run differ from those before it";
}

}  // namespace brimlo::e2e
