/*
 * Runs a program in a private tmux server, so that a test can type keys, read the pane and learn
 * how the program ended. Start writes two scripts to a temporary directory: run.sh records
 * terminal settings and exit status around launch.sh, which records its pid and becomes the
 * program. Keys, screen and cursor go through RunTmux; the recorded facts come back as files
 * through ReadRecord. Sending a key does not wait for its effect, so a test follows it with a
 * polling wait, which throws E2eFailure when time runs out. CleanUp ends the server and removes
 * the directory.
 */
#include "tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef BRIMLO_PROGRAM
#error "BRIMLO_PROGRAM must name the brimlo program under test"
#endif

extern char** environ;

namespace brimlo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kPollInterval{15};
// The same name can serve every session, because each one talks to its own server through its own
// socket name.
constexpr const char* kSessionName = "e2e";

// A word for the shell, in single quotes.
std::string ShellQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    // Inside single quotes only the quote itself is special to the shell. It is written as close,
    // escaped quote, reopen: it's becomes 'it'\''s'. Empty text still gives '', a word of its own.
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

bool IsExecutable(const std::string& path) {
  struct stat st {};
  // Directories usually carry the execute bit too, so the regular-file test is what keeps a
  // directory named like the program from being taken for it.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string MakeSessionDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, which also guarantees that base has a last character to look
  // at below.
  std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  if (base.back() != '/') base += '/';
  std::string name = base + "brimlo-e2e-XXXXXX";
  // mkdtemp replaces the six X characters in name's own buffer, so name holds the real path
  // afterwards.
  if (::mkdtemp(name.data()) == nullptr) {
    throw E2eFailure("cannot make a temporary directory " + name + ": " + std::strerror(errno));
  }
  // The path ends in a slash: users of directory_ append file names directly, and Start has to cut
  // the slash off to get the last component.
  return name + "/";
}

void WriteTextFile(const std::string& path, const std::string& text, mode_t mode) {
  {
    // The inner block ends the stream's life, so the file is closed before its mode is changed.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw E2eFailure("cannot write " + path);
  }
  // A stream creates files without execute permission and subject to the umask; chmod sets exactly
  // the mode asked for.
  if (::chmod(path.c_str(), mode) != 0) throw E2eFailure("cannot chmod " + path + ": " + std::strerror(errno));
}

struct CommandResult {
  int status = -1;     // the exit status, or -1 when it did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs the program at argv[0] with the given environment and no standard
// input, and collects what it writes.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw E2eFailure(std::string("pipe: ") + std::strerror(errno));
  ::fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(pipeEnds[1], F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Both pipe ends are close-on-exec, but the copies made by dup2 are not, so the command holds
  // the pipe only as its standard output and error.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);

  std::vector<char*> args;
  // posix_spawn takes pointers to non-const char but does not change the strings. The pointers
  // stay valid because argv and environment outlive the call.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);

  pid_t pid = -1;
  // PATH is not searched here, so argv[0] must be a path. The error comes back as the return
  // value, not in errno, hence strerror(spawned) below.
  const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    throw E2eFailure("cannot start " + argv[0] + ": " + std::strerror(spawned));
  }
  CommandResult result;
  char buffer[4096];
  // Reads to end of file before waiting for the process: a command that filled the pipe would
  // otherwise block while waitpid waited for it. End of file can only come because the parent's
  // write end is closed already.
  for (;;) {
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (got > 0) {
      result.output.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(pipeEnds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Rows come out without trailing spaces. A newline at the very end adds no empty row, while one in
// the middle does: "a \n\nb\n" gives "a", "" and "b", and empty text gives no rows.
PaneRows SplitLines(const std::string& text) {
  PaneRows lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(TrimmedRight(text.substr(start)));
      break;
    }
    lines.push_back(TrimmedRight(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

// True when the environment variable `name` is 1.
bool FlagIsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace

const std::string& ProgramUnderTest() {
  // Worked out on the first call and kept, so a later change of the variable has no effect. An
  // empty variable falls back to the path built in.
  static const std::string program = [] {
    const char* given = std::getenv("BRIMLO_E2E_PROGRAM");
    return std::string(given != nullptr && *given != '\0' ? given : BRIMLO_PROGRAM);
  }();
  return program;
}

// Turns on the wait in AwaitRawTerminal and the extra joining in JoinedLines.
bool TestingWindowsProgram() { return FlagIsSet("BRIMLO_E2E_WINDOWS"); }

bool TestingEmulatedProgram() { return FlagIsSet("BRIMLO_E2E_EMULATED"); }

std::string FindProgram(std::string_view name) {
  std::vector<std::string> directories;
  if (const char* path = std::getenv("PATH")) {
    std::stringstream parts(path);
    for (std::string part; std::getline(parts, part, ':');) {
      // An empty PATH entry, which a shell reads as the current directory, is skipped. Earlier
      // directories win, and the usual ones come last as a fallback.
      if (!part.empty()) directories.push_back(part);
    }
  }
  for (const char* usual : {"/usr/local/bin", "/usr/bin", "/bin"}) directories.emplace_back(usual);
  for (const std::string& directory : directories) {
    const std::string candidate = directory + "/" + std::string(name);
    if (IsExecutable(candidate)) return candidate;
  }
  return {};
}

std::string TrimmedRight(std::string_view text) {
  // Only spaces are cut, not tabs or line ends; text of nothing but spaces becomes empty.
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string FormatRows(const PaneRows& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    char number[24];
    // Numbers start at 1, like the rows given to WaitForRow.
    std::snprintf(number, sizeof number, "%2zu", i + 1);
    out += std::string(number) + " |" + rows[i] + "\n";
  }
  return out;
}

TmuxSession::TmuxSession(const std::string& gameDirectory, int rows, std::string beforeProgram,
                         std::vector<std::string> programArguments)
    : rows_(rows) {
  tmux_ = FindProgram("tmux");
  if (tmux_.empty()) {
    throw E2eFailure(
        "tmux is not installed: the end-to-end tests run brimlo in tmux. "
        "Install it (tools/install-deps.sh --e2e, or apt-get install tmux) and run them again.");
  }
  directory_ = MakeSessionDirectory();
  try {
    Start(gameDirectory, beforeProgram, programArguments);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so a failed start has to
    // be cleaned up here.
    CleanUp();
    throw;
  }
}

TmuxSession::~TmuxSession() { CleanUp(); }

void TmuxSession::CleanUp() noexcept {
  if (started_) {
    // Cleared before the attempt, so that the server is asked to end only once. A failure must not
    // leave this noexcept function, or the process would be terminated.
    started_ = false;
    try {
      RunTmux({"kill-server"});
    } catch (...) {
      // The server is gone already.
    }
  }
  std::error_code ignored;
  // The error_code overload reports failure without throwing. The server is ended first because
  // its socket may lie in this directory.
  fs::remove_all(directory_, ignored);
  // A socket outside the directory is left behind by the server.
  if (socketDirectory_.empty() && !socket_.empty()) {
    // This is where tmux puts its socket when TMUX_TMPDIR is not set, which is the case in RunTmux
    // whenever socketDirectory_ is empty.
    fs::remove("/tmp/tmux-" + std::to_string(::getuid()) + "/" + socket_, ignored);
  }
}

void TmuxSession::Start(const std::string& gameDirectory, const std::string& beforeProgram,
                        const std::vector<std::string>& programArguments) {
  // The directory's last component names the socket, so it is as unique as the directory. For
  // /tmp/brimlo-e2e-Ab12Cd/ it is brimlo-e2e-Ab12Cd; with the slash left on, filename() would be
  // empty.
  socket_ = fs::path(directory_.substr(0, directory_.size() - 1)).filename().string();
  // The server's socket goes below the session's directory when its path
  // fits a socket address (about 108 bytes), else where tmux puts it.
  if (directory_.size() + std::string("tmux-4294967295/").size() + socket_.size() < 100) socketDirectory_ = directory_;

  // The program's own process: the set-up lines, its pid for the test, then
  // the program in its place.
  std::string arguments;
  // Each argument is quoted and reaches the program as one word, whereas beforeProgram goes into
  // the script unquoted and runs as shell lines.
  for (const std::string& argument : programArguments) {
    arguments += ' ';
    arguments += ShellQuoted(argument);
  }
  const std::string launcher = directory_ + "launch.sh";
  // exec keeps the process id, so the $$ written before it is the program's own pid. The move
  // within one directory makes the pid file appear complete, never half written.
  WriteTextFile(launcher,
                "#!/bin/sh\n" + beforeProgram + "\n" +
                    "echo $$ > " + ShellQuoted(directory_ + "pid.part") + " && mv " +
                    ShellQuoted(directory_ + "pid.part") + " " + ShellQuoted(directory_ + "pid") + "\n" +
                    "exec " + ShellQuoted(ProgramUnderTest()) + arguments + "\n",
                0755);
  // The wrapper: settings before, the program, settings after, status (moved
  // into place last, so that it marks the end), then a shell. Ctrl-C and
  // Ctrl-\ reach the whole foreground group; the trap keeps the wrapper
  // alive through them, while the program, which the trap does not reach
  // (a caught signal is reset on exec), gets them as usual.
  const std::string wrapper = directory_ + "run.sh";
  // The settings after the run are written before the status, so they are complete once the status
  // record exists. If cd fails there is no status record at all, and WaitForExit times out. The
  // prompt's trailing space is trimmed from captured rows, which lets WaitForExit compare a row
  // with kShellPrompt alone.
  WriteTextFile(wrapper,
                "#!/bin/sh\n"
                "export TERM=screen LANG=C.UTF-8 LC_ALL=C.UTF-8\n"
                "trap ':' INT QUIT\n"
                "cd " + ShellQuoted(gameDirectory) + " || exit 1\n" +
                    "stty -g > " + ShellQuoted(directory_ + "stty.before") + "\n" +
                    "/bin/sh " + ShellQuoted(launcher) + "\n" +
                    "status=$?\n"
                    "stty -g > " + ShellQuoted(directory_ + "stty.after") + "\n" +
                    "echo \"$status\" > " + ShellQuoted(directory_ + "status.part") + " && mv " +
                    ShellQuoted(directory_ + "status.part") + " " + ShellQuoted(directory_ + "status") + "\n" +
                    "PS1=" + ShellQuoted(std::string(kShellPrompt) + " ") + " exec /bin/sh -i\n",
                0755);

  // tmux runs the pane's command through "sh -c"; exec makes the wrapper
  // the pane's process, so that no shell without the trap sits above it.
  started_ = true;  // from here on there may be a server to kill
  // The lone ";" separates two tmux commands in one call. The option is set before the pane
  // exists, so a pane whose command ends at once can still be captured. With -d tmux needs no
  // terminal of its own to attach to.
  RunTmux({"set-option", "-g", "remain-on-exit", "on", ";",
           "new-session", "-d", "-s", kSessionName, "-x", std::to_string(kPaneColumns), "-y",
           std::to_string(rows_), "exec /bin/sh " + ShellQuoted(wrapper)});
}

std::string TmuxSession::RunTmux(const std::vector<std::string>& arguments) const {
  // A fixed environment, so that the pane and its capture do not depend on
  // the terminal or locale the tests were started from.
  const std::vector<std::string> environment = {
      "PATH=/usr/local/bin:/usr/bin:/bin",
      "HOME=" + directory_,
      "LANG=C.UTF-8",
      "LC_ALL=C.UTF-8",
      "TERM=xterm-256color",
      "SHELL=/bin/sh",
  };
  std::vector<std::string> withSocket = environment;
  // Every call for this session must see the same value, or tmux would look for the server's
  // socket in another place.
  if (!socketDirectory_.empty()) withSocket.push_back("TMUX_TMPDIR=" + socketDirectory_);
  // The empty configuration file keeps a user's own tmux settings out of the tests.
  std::vector<std::string> argv = {tmux_, "-L", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const CommandResult result = RunCommand(argv, withSocket);
  // Also true for -1, when tmux was ended by a signal. The output in the message includes what
  // tmux wrote to standard error.
  if (result.status != 0) {
    std::string command;
    for (const std::string& arg : argv) command += " " + arg;
    throw E2eFailure("tmux failed (status " + std::to_string(result.status) + "):" + command + "\n" +
                     result.output);
  }
  return result.output;
}

void TmuxSession::AwaitRawTerminal() {
  if (rawSeen_ || !TestingWindowsProgram()) return;
  // Set before the wait, so at most one wait is made per session and later keys go out directly.
  rawSeen_ = true;
  const std::string tty =
      TrimmedRight(SplitLines(RunTmux({"display-message", "-p", "-t", kSessionName, "#{pane_tty}"})).at(0));
  // O_NOCTTY keeps the pane's terminal from becoming the test process's controlling terminal.
  const int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw E2eFailure("cannot open the pane's terminal " + tty + ": " + std::strerror(errno));
  const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
  termios settings{};
  while (std::chrono::steady_clock::now() < deadline) {
    // With ICANON off, the terminal hands over each key instead of holding a line until Enter.
    // Reaching the deadline throws nothing: the loop ends and the keys are sent anyway.
    if (::tcgetattr(fd, &settings) == 0 && (settings.c_lflag & ICANON) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(fd);
}

void TmuxSession::Type(std::string_view text) {
  // Lets Choose("") send nothing but Enter.
  if (text.empty()) return;
  AwaitRawTerminal();
  // With -l the text is sent as characters, so "Enter" would be typed as five letters. The "--"
  // keeps text such as "-1" from being read as an option.
  RunTmux({"send-keys", "-t", kSessionName, "-l", "--", std::string(text)});
}

void TmuxSession::Press(std::initializer_list<std::string_view> keys) {
  AwaitRawTerminal();
  // Without -l tmux looks up key names such as "Enter". All keys go in one call and arrive in the
  // order given.
  std::vector<std::string> arguments = {"send-keys", "-t", kSessionName, "--"};
  for (std::string_view key : keys) arguments.emplace_back(key);
  RunTmux(arguments);
}

void TmuxSession::PressRepeated(std::string_view key, int count) {
  if (count <= 0) return;
  AwaitRawTerminal();
  // tmux itself repeats the key with -N, which takes one process instead of one per key press.
  RunTmux({"send-keys", "-t", kSessionName, "-N", std::to_string(count), "--", std::string(key)});
}

void TmuxSession::Choose(std::string_view line) {
  Type(line);
  Press({"Enter"});
}

PaneRows TmuxSession::Screen() const {
  PaneRows rows = SplitLines(RunTmux({"capture-pane", "-p", "-t", kSessionName}));
  // Brings the result to exactly rows_ entries, so callers can index any row of the pane even when
  // the capture gave fewer lines.
  rows.resize(static_cast<std::size_t>(rows_));
  return rows;
}

PaneRows TmuxSession::JoinedLines() const {
  // -J makes tmux join the lines that the terminal wrapped.
  PaneRows lines = SplitLines(RunTmux({"capture-pane", "-p", "-J", "-t", kSessionName}));
  // Wine's console wraps a long line itself, so the terminal never sees a
  // wrapped line there: a full line is joined with the next one.
  if (TestingWindowsProgram()) {
    PaneRows joined;
    bool continues = false;
    for (std::string& line : lines) {
      if (continues) {
        joined.back() += line;
      } else {
        joined.push_back(std::move(line));
      }
      // A row that fills the width goes on in the next: a full row plus a tail of 30 characters
      // has length kPaneColumns + 30, so joining stops there. Zero is a multiple of the width too,
      // so without the empty() test a blank row would swallow the row after it.
      continues = joined.back().size() % kPaneColumns == 0 && !joined.back().empty();
    }
    for (std::string& line : joined) line = TrimmedRight(line);
    lines = std::move(joined);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string TmuxSession::ScreenWithAttributes() const {
  // -e keeps the escape sequences for colours and attributes; the text is returned raw, neither
  // split nor trimmed.
  return RunTmux({"capture-pane", "-p", "-e", "-t", kSessionName});
}

std::pair<int, int> TmuxSession::Cursor() const {
  const std::string text = RunTmux({"display-message", "-p", "-t", kSessionName, "#{cursor_x} #{cursor_y}"});
  int x = -1;
  int y = -1;
  if (std::sscanf(text.c_str(), "%d %d", &x, &y) != 2) throw E2eFailure("cannot read the cursor from: " + text);
  // tmux counts from 0 and the tests from 1: "0 10" becomes column 1, row 11.
  return {x + 1, y + 1};
}

std::string TmuxSession::PaneTitle() const {
  return TrimmedRight(SplitLines(RunTmux({"display-message", "-p", "-t", kSessionName, "#{pane_title}"})).at(0));
}

std::optional<std::string> TmuxSession::ReadRecord(const std::string& name) const {
  std::ifstream in(directory_ + name, std::ios::binary);
  // No value means that the file is not there yet, which the waits rely on; an existing empty file
  // gives an empty string.
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string TmuxSession::Describe() const {
  std::string out;
  // Describe is called while a timeout message is being built, so a pane that cannot be read
  // becomes part of the text instead of replacing that message.
  try {
    const auto [x, y] = Cursor();
    out += "last screen (cursor at column " + std::to_string(x) + ", row " + std::to_string(y) + "):\n";
    out += FormatRows(Screen());
  } catch (const E2eFailure& failure) {
    out += std::string("the pane could not be read: ") + failure.what() + "\n";
  }
  if (const auto status = ReadRecord("status")) {
    out += "the program has ended with status " + *status + "\n";
  } else {
    out += "the program has not ended\n";
  }
  return out;
}

void TmuxSession::WaitUntil(std::string_view what, const std::function<bool(const PaneRows&)>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
  for (;;) {
    // The screen is looked at before the clock, so at least one look is made and a state reached
    // during the last pause still counts.
    if (done(Screen())) return;
    if (std::chrono::steady_clock::now() >= deadline) {
      throw E2eFailure("timed out after " + std::to_string(kWaitTimeout.count() / 1000) + " s waiting for " +
                       std::string(what) + "\n" + Describe());
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

void TmuxSession::WaitForRow(int row, std::string_view text) {
  // Captured rows have lost their trailing spaces, so a wanted text such as "  2. " could never
  // match untrimmed.
  const std::string wanted = TrimmedRight(text);
  WaitUntil("row " + std::to_string(row) + " to read \"" + wanted + "\"", [&](const PaneRows& rows) {
    // The range test comes before the index: a row outside the pane ends in a timeout, not in a
    // read past the rows.
    return row >= 1 && row <= static_cast<int>(rows.size()) && rows[row - 1] == wanted;
  });
}

void TmuxSession::WaitForRowStart(int row, std::string_view prefix) {
  WaitUntil("row " + std::to_string(row) + " to start with \"" + std::string(prefix) + "\"",
            [&](const PaneRows& rows) {
              // The prefix is not trimmed, so one that ends in a space matches only when something
              // follows it on the row.
              return row >= 1 && row <= static_cast<int>(rows.size()) && rows[row - 1].starts_with(prefix);
            });
}

void TmuxSession::WaitForText(std::string_view text) {
  WaitUntil("a row holding \"" + std::string(text) + "\"", [&](const PaneRows& rows) {
    for (const std::string& row : rows) {
      // Rows are searched one at a time, so text that wraps onto the next row is not found.
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  });
}

void TmuxSession::WaitForCursor(int column, int row) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
  for (;;) {
    // Asks tmux for the position at each turn, because the rows that WaitUntil hands to its check
    // do not tell where the cursor is.
    if (Cursor() == std::pair{column, row}) return;
    if (std::chrono::steady_clock::now() >= deadline) {
      throw E2eFailure("timed out after " + std::to_string(kWaitTimeout.count() / 1000) +
                       " s waiting for the cursor at column " + std::to_string(column) + ", row " +
                       std::to_string(row) + "\n" + Describe());
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

void TmuxSession::WaitForRecord(const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
  while (!ReadRecord(name)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      throw E2eFailure("timed out after " + std::to_string(kWaitTimeout.count() / 1000) + " s waiting for the " +
                       name + " record of the wrapper\n" + Describe());
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

int TmuxSession::WaitForExit() {
  WaitForRecord("status");
  // The status file appears before the shell starts, so the prompt is awaited too; after it the
  // pane has its final content. The prompt must stand alone on its row to match.
  WaitUntil("the shell prompt after the program's end", [](const PaneRows& rows) {
    for (const std::string& row : rows) {
      if (row == kShellPrompt) return true;
    }
    return false;
  });
  // The record exists, since WaitForRecord returned. It holds the shell's $?, which is above 128
  // for a program ended by a signal, commonly 137 for SIGKILL.
  const std::string status = *ReadRecord("status");
  try {
    return std::stoi(status);
  } catch (const std::exception&) {
    throw E2eFailure("the wrapper recorded an exit status that is no number: \"" + status + "\"");
  }
}

pid_t TmuxSession::ProgramPid() {
  // The launcher writes the pid just before exec, so having it does not mean that the program has
  // drawn anything yet.
  WaitForRecord("pid");
  const std::string pid = *ReadRecord("pid");
  try {
    return static_cast<pid_t>(std::stol(pid));
  } catch (const std::exception&) {
    throw E2eFailure("the launcher recorded a process id that is no number: \"" + pid + "\"");
  }
}

std::string TmuxSession::TerminalSettingsBefore() const {
  return ReadRecord("stty.before").value_or("(not recorded)");
}

std::string TmuxSession::TerminalSettingsAfter() const {
  // Complete once WaitForExit has returned; before that the file may be absent or still being
  // written.
  return ReadRecord("stty.after").value_or("(not recorded)");
}

}  // namespace brimlo::e2e
