#pragma once
// The real brimlo in a real terminal: a private tmux server runs it in a pane
// of a chosen size, the test types keys into the pane and reads the pane
// back. A small wrapper script around the program records the terminal
// settings before and after the run and the program's exit status, and then
// starts an interactive shell, so the test sees what a user sees when the
// program ends: its last screen with the shell prompt below it.
//
// Every wait polls the pane with a timeout; a timeout, a missing tmux or a
// tmux command that fails throws E2eFailure, whose message shows what was
// awaited and the last screen. GoogleTest reports such an exception as a
// failure of the test, and the session's destructor still kills its server.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brimlo::e2e {

/// What a failed wait or tmux command throws.
struct E2eFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// How long any wait lasts before it fails.
inline constexpr std::chrono::milliseconds kWaitTimeout{10000};

/// The prompt of the shell that follows the program in the pane (without
/// the blank after it, which a pane capture drops).
inline constexpr std::string_view kShellPrompt = "brimlo-e2e$";

/// The pane is this wide; its height is each session's own.
inline constexpr int kPaneColumns = 80;

/// The pane's rows as text, trailing blanks dropped; row 1 is element 0.
using PaneRows = std::vector<std::string>;

/// One run of brimlo in the game directory, in a pane of its own tmux server.
/// The program the tests run: the one built beside them, or the one
/// BRIMLO_E2E_PROGRAM names when it is set (the Windows program, through a
/// script that starts it under Wine).
const std::string& ProgramUnderTest();

/// True when the program under test is the Windows one (BRIMLO_E2E_WINDOWS
/// is 1): the tests of what only a POSIX system has (job control, its
/// signals, file permissions, users, ulimit, terminal types) are skipped.
bool TestingWindowsProgram();

/// True when the program under test runs under an emulator of another
/// processor (BRIMLO_E2E_EMULATED is 1: the arm64 program under qemu-user):
/// the tests of what the emulator does not pass on as the processor's own
/// system would are skipped.
bool TestingEmulatedProgram();

/// Skips the test, saying why, when the program under test runs under an emulator.
#define BRIMLO_NATIVE_ONLY(why)                                                              \
  do {                                                                                       \
    if (::brimlo::e2e::TestingEmulatedProgram()) GTEST_SKIP() << "not under an emulator: " << why; \
  } while (false)

/// Skips the test, saying why, when the program under test is the Windows one.
#define BRIMLO_POSIX_ONLY(why)                                                   \
  do {                                                                           \
    if (::brimlo::e2e::TestingWindowsProgram()) GTEST_SKIP() << "POSIX only: " << why; \
  } while (false)

class TmuxSession {
 public:
  /// Starts the server and the wrapper in a pane of 80 columns and `rows`
  /// rows; the program starts right away, gameDirectory its working directory. `beforeProgram`
  /// holds shell lines run in the program's own process right before it
  /// starts (for example "ulimit -f 1"); the program gets `programArguments`
  /// (none by default).
  explicit TmuxSession(const std::string& gameDirectory, int rows = 25, std::string beforeProgram = {},
                       std::vector<std::string> programArguments = {});
  /// Kills the server (and with it the pane's processes) and removes the
  /// session's temporary directory.
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // ---- Typing.
  /// Types text as it is, each character a key.
  void Type(std::string_view text);
  /// Presses keys by their tmux names: "Enter", "BSpace", "Up", "F1", "C-c"...
  void Press(std::initializer_list<std::string_view> keys);
  /// Presses one key `count` times.
  void PressRepeated(std::string_view key, int count);
  /// Types a line and Enter: a menu choice or a slot key.
  void Choose(std::string_view line);

  // ---- Reading the pane.
  /// Every row of the pane, exactly as many as it has.
  PaneRows Screen() const;
  /// The pane's lines with wrapped lines joined, trailing blank lines dropped.
  PaneRows JoinedLines() const;
  /// The pane with its text attributes as escape sequences (tmux's -e).
  std::string ScreenWithAttributes() const;
  /// The cursor, 1-based: column then row.
  std::pair<int, int> Cursor() const;
  /// The title the pane's terminal holds.
  std::string PaneTitle() const;

  // ---- Waiting; each throws E2eFailure when the pane does not get there in time.
  /// Until `done` holds on the pane's rows; `what` describes it for the failure.
  void WaitUntil(std::string_view what, const std::function<bool(const PaneRows&)>& done);
  /// Until row `row` (1-based) reads `text`, trailing blanks ignored on both sides.
  void WaitForRow(int row, std::string_view text);
  /// Until row `row` starts with `prefix`.
  void WaitForRowStart(int row, std::string_view prefix);
  /// Until some row holds `text`.
  void WaitForText(std::string_view text);
  /// Until the cursor stands at column, row (1-based).
  void WaitForCursor(int column, int row);
  /// Until the wrapper has recorded the program's exit status and the shell
  /// prompt is on the pane; returns the status.
  int WaitForExit();
  /// The program's process id, once it has started.
  pid_t ProgramPid();

  // ---- What the wrapper recorded (after WaitForExit).
  std::string TerminalSettingsBefore() const;
  std::string TerminalSettingsAfter() const;

  /// The last screen with row numbers, the cursor, and whether the program
  /// has ended: for failure messages.
  std::string Describe() const;

 private:
  std::string RunTmux(const std::vector<std::string>& arguments) const;
  std::optional<std::string> ReadRecord(const std::string& name) const;
  void WaitForRecord(const std::string& name);
  void Start(const std::string& gameDirectory, const std::string& beforeProgram,
             const std::vector<std::string>& programArguments);
  /// Kills the server if it runs and removes the temporary directory.
  void CleanUp() noexcept;
  /// Before the first key to the Windows program: waits until Wine's console
  /// has put the pane's terminal in raw mode, as it does only once the
  /// program runs; a key typed before that is echoed by the terminal and
  /// reaches the program as another key.
  void AwaitRawTerminal();

  int rows_;
  std::string directory_;  // the session's temporary directory, ending in '/'
  std::string tmux_;       // the tmux program
  std::string socket_;     // the server's socket name (tmux -L)
  std::string socketDirectory_;  // TMUX_TMPDIR: the temporary directory where its path fits
  bool started_ = false;
  bool rawSeen_ = false;
};

/// A program by its name, from the test's PATH or the usual places
/// (/usr/local/bin, /usr/bin, /bin); empty when there is none.
std::string FindProgram(std::string_view name);

/// Text with its trailing blanks dropped.
std::string TrimmedRight(std::string_view text);

/// The rows of a pane as a framed, numbered block, for failure messages.
std::string FormatRows(const PaneRows& rows);

}  // namespace brimlo::e2e
