#pragma once
// What the end-to-end tests share besides the tmux session: game directories
// to run brimlo in, a record of every file of a game directory to show that
// nothing changed, and the check of the pane a finished run leaves behind.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temp_game_directory.h"
#include "tmux_session.h"

namespace brimlo::e2e {

using brimlo::test::TempGameDirectory;

/// The title line of the slot list and the character header.
inline constexpr std::string_view kTitle = "Brimlo v2.0f by Quenwick";

/// One slot of the demo-like game.
struct DemoSlot {
  std::string key;          // the slot key that opens it, "1" to "6"
  std::string directory;    // as on disk, e.g. "SAVE0" or "save3"
  std::string saveName;     // empty: no SAVENAME.TXT
  std::string playerName;
  std::string className;
  std::string saveTreeFile;  // as on disk, e.g. "SAVETREE.DAT" or "savetree.dat"
};

/// Writes a game directory laid out like the bundled demo game: save0 to
/// save3 named saves of a few hundred KiB with players, items and monsters
/// (save3 with lower-case names), save4 a save without SAVENAME.TXT, save5
/// missing. Returns the slots in key order.
std::vector<DemoSlot> MakeDemoLikeGame(const TempGameDirectory& game);

/// Writes SAVE0/SAVETREE.DAT (and a SAVENAME.TXT naming it) into the game.
void WriteSingleSlotGame(const TempGameDirectory& game, const std::vector<std::uint8_t>& saveTree);

/// From the slot list of a game whose slot 1 holds "Lyra Venn": opens the
/// slot, types `digit` after the gold shown (`gold`) on the save game
/// variables screen, and goes back to the main menu, which then awaits a
/// choice. The new gold is held in memory only until "0" is typed there.
void OpenSlotOneAndAppendToGold(TmuxSession& session, std::int32_t gold, char digit);

/// From the slot list of a game whose slot 1 holds "Lyra Venn": opens the
/// slot and waits for the main menu to await a choice.
void OpenSlotOneMainMenu(TmuxSession& session);

/// Waits for the main menu of "Lyra Venn" to await a choice.
void WaitForMainMenu(TmuxSession& session);

/// Checks the pane's first rows against `rows`, row by row, showing the
/// whole pane for any row that differs.
void ExpectTopRows(const PaneRows& pane, const std::vector<std::string>& rows);

/// `n` right-aligned in 3 characters, as the browsers number their records.
std::string RightAligned3(int n);

/// Checks the screen of a search that found nothing in a save of
/// `saveSize` bytes: `heading`, the last progress figure (the last multiple
/// of 256 at or before size - 700), three blank lines, `message`, a blank
/// line and "Press any key to continue.", with the cursor below it.
void ExpectNothingFoundScreen(TmuxSession& session, std::string_view heading, std::string_view message,
                              std::size_t saveSize);

/// A run of brimlo without a terminal: its exit status (128 + the signal when
/// a signal ended it) and what it wrote to standard output and error.
struct ProgramRun {
  int status = -1;
  std::string output;
  std::string errors;
};

/// A user and group to run the program as.
struct RunAs {
  uid_t uid;
  gid_t gid;
};

/// Where a piped program starts: a directory by its path, or an open
/// directory the child enters with fchdir (for one whose path is too long
/// for chdir).
struct StartDirectory {
  std::string path;
  int fd = -1;  // used instead of path when 0 or more
};

/// brimlo running without a terminal, its standard input, output and error
/// pipes of the test: keys are sent as the test goes, the screens read as
/// they are printed. Destroyed before Finish, it kills the program.
class PipedProgram {
 public:
  /// Starts brimlo (or another program) with `arguments` in `start`. With `user`, the child drops
  /// the test's privileges to that user and group (no supplementary groups)
  /// before it changes directory and starts the program. Throws E2eFailure
  /// when the program cannot be started.
  PipedProgram(const std::vector<std::string>& arguments, const StartDirectory& start,
               std::optional<RunAs> user = std::nullopt, const std::string& program = ProgramUnderTest());
  ~PipedProgram();
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  /// Writes keys to the program's standard input (at most what a pipe holds).
  void SendKeys(std::string_view keys);
  /// Reads standard output (and error) until the output read so far holds
  /// text; throws E2eFailure when it does not within kWaitTimeout.
  void WaitForOutput(std::string_view text);
  /// Closes the test's end of standard output: the program's next write to
  /// it fails (EPIPE, as the program ignores SIGPIPE).
  void CloseOutput();
  /// Closes standard input, reads the rest of output and error until the
  /// program closes them, and waits for its end.
  ProgramRun Finish();

 private:
  // Reads what one poll finds ready; false when both pipes are closed.
  bool ReadReady(int timeoutMs);

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  ProgramRun run_;
};

/// Runs brimlo with `arguments` in workingDirectory, `keys` as its standard
/// input (a pipe, so keys are read from it and each screen is printed), and
/// collects its standard output and error apart. With `user`, as for
/// PipedProgram. Throws E2eFailure when the program cannot be started.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                      std::string_view keys = {}, std::optional<RunAs> user = std::nullopt,
                      const std::string& program = ProgramUnderTest());

/// The same in the open directory directoryFd, which the child enters with
/// fchdir, so that its path may be of any length.
ProgramRun RunProgramIn(int directoryFd, const std::vector<std::string>& arguments, std::string_view keys = {});

/// Every entry below a directory by relative path: "dir", "fifo", "other",
/// "link " followed by a symbolic link's target, or "file " followed by the
/// file's mode and bytes.
using FileTree = std::map<std::string, std::string>;
FileTree SnapshotTree(const std::string& root);
/// The entries that differ between two snapshots, one a line; empty when none.
std::string TreeDifferences(const FileTree& before, const FileTree& after);

/// The offsets (relative to anchor) where two files differ, at most a dozen,
/// with both bytes; empty when they are the same.
std::string ByteDifferences(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual,
                            std::int64_t anchor);

/// One expected line of a finished pane: the text itself (trailing blanks
/// ignored), or brimlo's runtime error message for a code, naming a file.
class Line {
 public:
  Line(std::string_view text) : text_(TrimmedRight(text)) {}  // NOLINT: a plain text is a line
  Line(const char* text) : Line(std::string_view(text)) {}    // NOLINT
  Line(const std::string& text) : Line(std::string_view(text)) {}  // NOLINT
  static Line RuntimeError(int code, std::string fileName);
  bool Matches(const std::string& actual) const;
  std::string Describe() const;

 private:
  Line() = default;
  std::string text_;
  int errorCode_ = -1;
  std::string fileName_;
};

/// The lines of a text whose every line ends in "\n", each a Line.
std::vector<Line> LinesOf(std::string_view text);

/// Checks the pane after the program has ended: the lines of the last
/// screen down to its cursor row (`lastScreen`), then the shell prompt on
/// the line below. Where they take more lines than the pane has, its last
/// lines are what stays visible.
void ExpectPaneAfterExit(const TmuxSession& session, int paneRows, const std::vector<Line>& lastScreen);

/// The main menu under the character header, rows 1 to 14.
std::vector<Line> MainMenuRows(std::string_view name, std::string_view className);

/// Checks that the terminal settings after the run are those before it.
void ExpectTerminalRestored(const TmuxSession& session);

}  // namespace brimlo::e2e
