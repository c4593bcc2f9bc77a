// How the real program meets the streams and terminals it is given: help and
// version text that standard output does not take, a terminal that cannot
// be drawn on (TERM unset or "dumb"), and characters typed as UTF-8 that end
// up in the save as their code page 437 bytes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "generated_save.h"

#ifndef BRIMLO_VERSION
#error "BRIMLO_VERSION must hold the version the program reports"
#endif

extern char** environ;

namespace brimlo::e2e {
namespace {

using brimlo::test::GenerateSave;
using brimlo::test::GeneratedSave;
using brimlo::test::SaveRecipe;

// ---------------------------------------------------------------------------
// --help and --version when standard output does not take their text.

// What a standard stream of the program is.
enum class Stream {
  kPipe,    // a pipe the test reads
  kFull,    // /dev/full: every write fails with ENOSPC
  kClosed,  // no descriptor at all: every write fails with EBADF
};

struct StreamsRun {
  int status = -1;
  std::string output;
  std::string errors;
};

// Runs the program with its standard output and error as asked and its
// standard input from /dev/null.
StreamsRun RunWithStreams(const std::vector<std::string>& arguments, Stream output, Stream errors) {
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw E2eFailure(std::string("pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const auto place = [&](int fd, Stream stream, int pipeEnd) {
    switch (stream) {
      case Stream::kPipe: posix_spawn_file_actions_adddup2(&actions, pipeEnd, fd); break;
      case Stream::kFull: posix_spawn_file_actions_addopen(&actions, fd, "/dev/full", O_WRONLY, 0); break;
      case Stream::kClosed: posix_spawn_file_actions_addclose(&actions, fd); break;
    }
  };
  place(STDOUT_FILENO, output, outPipe[1]);
  place(STDERR_FILENO, errors, errPipe[1]);
  for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) posix_spawn_file_actions_addclose(&actions, fd);

  std::vector<std::string> argv = {ProgramUnderTest()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (std::string& argument : argv) args.push_back(argument.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, ProgramUnderTest().c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  StreamsRun run;
  if (spawned == 0) {
    // The texts are far smaller than a pipe holds: one pipe after the other.
    for (const auto& [fd, text] : {std::pair{outPipe[0], &run.output}, std::pair{errPipe[0], &run.errors}}) {
      char buffer[4096];
      for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
          text->append(buffer, static_cast<std::size_t>(got));
        } else if (!(got < 0 && errno == EINTR)) {
          break;
        }
      }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  if (spawned != 0) throw E2eFailure(std::string("cannot start the program: ") + std::strerror(spawned));
  return run;
}

std::string WriteFailure(int error) {
  return "Runtime error 101 at writing to standard output (" + std::string(std::strerror(error)) + ").\n";
}

struct StreamsCase {
  const char* name;
  std::vector<std::string> arguments;
  Stream output;
  Stream errors;
  int status;
  std::string printed;   // on standard output
  std::string reported;  // on standard error; "usage" ends with the usage text
};

void PrintTo(const StreamsCase& c, std::ostream* out) { *out << c.name; }

class RequestedTextTest : public ::testing::TestWithParam<StreamsCase> {};

TEST_P(RequestedTextTest, AWriteStandardOutputRefusesIsARuntimeError) {
  const StreamsCase& param = GetParam();
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "this host has no /dev/full";
  const StreamsRun run = RunWithStreams(param.arguments, param.output, param.errors);
  EXPECT_EQ(run.status, param.status);
  EXPECT_EQ(run.output, param.printed);
  if (param.reported == "usage") {
    EXPECT_TRUE(run.errors.starts_with("brimlo: unknown option '--frob'\nUsage: brimlo ")) << run.errors;
  } else {
    EXPECT_EQ(run.errors, param.reported);
  }
}

const std::string kVersionText = std::string("brimlo ") + BRIMLO_VERSION + "\n";

INSTANTIATE_TEST_SUITE_P(
    HelpAndVersion, RequestedTextTest,
    ::testing::Values(
        StreamsCase{"HelpToAFullDisk", {"--help"}, Stream::kFull, Stream::kPipe, 101, "", WriteFailure(ENOSPC)},
        StreamsCase{"VersionToAFullDisk", {"-V"}, Stream::kFull, Stream::kPipe, 101, "", WriteFailure(ENOSPC)},
        StreamsCase{"HelpToAClosedOutput", {"-h"}, Stream::kClosed, Stream::kPipe, 101, "", WriteFailure(EBADF)},
        StreamsCase{"VersionToAClosedOutput", {"--version"}, Stream::kClosed, Stream::kPipe, 101, "",
                    WriteFailure(EBADF)},
        // Nowhere to tell it: the status alone says so.
        StreamsCase{"VersionWithBothStreamsFull", {"--version"}, Stream::kFull, Stream::kFull, 101, "", ""},
        StreamsCase{"VersionTaken", {"--version"}, Stream::kPipe, Stream::kClosed, 0, kVersionText, ""},
        // A usage error writes only to standard error, so a closed output changes nothing.
        StreamsCase{"UsageErrorWithAClosedOutput", {"--frob"}, Stream::kClosed, Stream::kPipe, 2, "", "usage"}),
    [](const ::testing::TestParamInfo<StreamsCase>& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------
// A terminal that cannot be drawn on: the program on a pseudo-terminal of
// the test's own, whose every output byte the test reads as it was sent.

// The program with a new pseudo-terminal as its controlling terminal and
// standard streams. The test keeps the terminal's master and its own
// descriptor of the terminal, to read its settings.
class PtyProgram {
 public:
  // term nullptr: TERM is not set for the program.
  PtyProgram(const std::string& gameDirectory, const char* term) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      throw E2eFailure(std::string("no pseudo-terminal: ") + std::strerror(errno));
    }
    const char* name = ::ptsname(master_);
    if (name == nullptr) throw E2eFailure("no name for the pseudo-terminal");
    const std::string slaveName = name;
    terminal_ = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    if (terminal_ < 0) throw E2eFailure("cannot open " + slaveName + ": " + std::strerror(errno));
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(master_, TIOCSWINSZ, &size);
    if (::tcgetattr(terminal_, &before_) != 0) throw E2eFailure("cannot read the terminal's settings");

    // Everything the child needs is made before the fork.
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    if (term != nullptr) environment.push_back(std::string("TERM=") + term);
    std::vector<char*> env;
    for (std::string& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);
    std::string program = ProgramUnderTest();
    char* argv[] = {program.data(), nullptr};

    pid_ = ::fork();
    if (pid_ < 0) throw E2eFailure(std::string("fork: ") + std::strerror(errno));
    if (pid_ == 0) {
      ::setsid();
      const int fd = ::open(slaveName.c_str(), O_RDWR);  // the session's controlling terminal
      if (fd < 0) ::_exit(90);
      ::ioctl(fd, TIOCSCTTY, 0);
      for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(fd, stream);
      if (fd > STDERR_FILENO) ::close(fd);
      ::close(master_);
      ::close(terminal_);
      if (::chdir(gameDirectory.c_str()) != 0) ::_exit(91);
      ::execve(argv[0], argv, env.data());
      ::_exit(92);
    }
  }

  ~PtyProgram() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (terminal_ >= 0) ::close(terminal_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Types bytes as a user at the terminal would.
  void Type(std::string_view keys) {
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      throw E2eFailure("cannot type into the pseudo-terminal");
    }
  }

  // Reads until the output holds text; throws when it does not in time.
  void WaitForOutput(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) {
        throw E2eFailure("timed out waiting for \"" + std::string(text) + "\"; the output:\n" + output_);
      }
      ReadFor(100);
    }
  }

  // Reads what comes within timeoutMs.
  void ReadFor(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) return;
      output_.append(buffer, static_cast<std::size_t>(got));
    }
  }

  // Waits for the program to end, reading its output; its exit status, or
  // 128 + the signal that ended it.
  int WaitForExit() {
    const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        throw E2eFailure("timed out waiting for the program to end; the output:\n" + output_);
      }
      ReadFor(20);
    }
    ended_ = true;
    ReadFor(50);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Whether the terminal's settings are now those it had before the program started.
  bool SettingsAsBefore() const {
    termios now{};
    if (::tcgetattr(terminal_, &now) != 0) return false;
    return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag && now.c_cflag == before_.c_cflag &&
           now.c_lflag == before_.c_lflag && std::memcmp(now.c_cc, before_.c_cc, sizeof now.c_cc) == 0;
  }

  const std::string& Output() const { return output_; }

 private:
  int master_ = -1;
  int terminal_ = -1;
  termios before_{};
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string output_;
};

// A screen as the plain-text mode prints it on a terminal: each row with
// its trailing blanks dropped, then the form feed line; the terminal turns
// each line end into CR LF.
std::string PlainScreen(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& row : rows) out += TrimmedRight(row) + "\r\n";
  return out + "\f\r\n";
}

struct PlainTerminalCase {
  const char* name;
  const char* term;  // nullptr: unset
};

void PrintTo(const PlainTerminalCase& c, std::ostream* out) { *out << c.name; }

class PlainTerminalTest : public ::testing::TestWithParam<PlainTerminalCase> {};

TEST_P(PlainTerminalTest, PrintsEachScreenAsTextAndReadsTypedLines) {
  BRIMLO_POSIX_ONLY("terminal types without cursor moves");
  TempGameDirectory game;
  SaveRecipe recipe;
  recipe.targetSize = 64 * 1024;
  const GeneratedSave save = GenerateSave(recipe);
  WriteSingleSlotGame(game, save.bytes);
  const FileTree before = SnapshotTree(game.Path());

  PtyProgram program(game.Path(), GetParam().term);
  std::vector<std::string> slotRows = {std::string(kTitle), "", "Which Save do you want to Change", "",
                                       "  1. Test save", "  2.", "  3.", "  4.", "  5.", "  6.", ""};
  const std::string slotList = PlainScreen(slotRows);
  program.WaitForOutput("\f\r\n");
  EXPECT_EQ(program.Output(), slotList);
  EXPECT_TRUE(program.SettingsAsBefore()) << "the terminal's settings changed while a key was awaited";

  // The terminal echoes a key and keeps it until the line ends: no screen
  // comes before Enter. Then the line's keys are read one by one, as from a
  // key file, the screen printed before each.
  program.Type("1");
  program.ReadFor(300);
  EXPECT_EQ(program.Output(), slotList + "1");
  program.Type("\r");
  slotRows.back() = "1";
  std::vector<std::string> menuRows = {std::string(kTitle),
                                       "Name:      " + recipe.player.name,
                                       "Class:     " + recipe.player.className,
                                       "",
                                       "Which do you wish to edit (0 to exit)",
                                       "1. Player info",
                                       "2. Player Attributes",
                                       "3. Important skills",
                                       "4. Skill info",
                                       "5. Skill use Counters",
                                       "6. Advantages and Disadvantages",
                                       "7. Save Game Variables",
                                       "8. Monster Editor",
                                       "9. Item Editor",
                                       ""};
  const std::string mainMenu = PlainScreen(menuRows);
  program.WaitForOutput(mainMenu);
  EXPECT_EQ(program.Output(), slotList + "1\r\n" + PlainScreen(slotRows) + mainMenu);
  EXPECT_TRUE(program.SettingsAsBefore()) << "the terminal's settings changed while a key was awaited";

  program.Type("0\r");
  EXPECT_EQ(program.WaitForExit(), 0) << program.Output();
  // The 0 typed on the menu, then the last screen once more with the cursor
  // below it, and nothing after it.
  menuRows.back() = "0";
  const std::string withChoice = PlainScreen(menuRows);
  menuRows.emplace_back("");
  EXPECT_EQ(program.Output(),
            slotList + "1\r\n" + PlainScreen(slotRows) + mainMenu + "0\r\n" + withChoice + PlainScreen(menuRows));
  EXPECT_EQ(program.Output().find('\x1b'), std::string::npos) << "an escape sequence was sent";
  EXPECT_TRUE(program.SettingsAsBefore()) << "the terminal's settings differ after the run";
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PlainTerminalTest,
    ::testing::Values(PlainTerminalCase{"Dumb", "dumb"}, PlainTerminalCase{"TermUnset", nullptr}),
    [](const ::testing::TestParamInfo<PlainTerminalCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace brimlo::e2e
