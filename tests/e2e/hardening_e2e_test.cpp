// The program as a job of an interactive shell: Ctrl-Z stops it with the
// terminal as the shell left it, "fg" brings it back drawn whole and in raw
// mode, and Ctrl-C ends it so that a shell loop running it stops. And a
// slot's name file that the user may only read still names the slot.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "generated_save.h"

namespace brimlo::e2e {
namespace {

using brimlo::test::GenerateSave;
using brimlo::test::GeneratedSave;
using brimlo::test::SaveRecipe;

// The prompt of the interactive shell the program is started from.
constexpr std::string_view kJobShellPrompt = "job$";

// A session whose pane runs an interactive bash with job control (in place
// of the program, which the test then starts from it), in the game directory.
std::string JobShellLine() {
  return "PS1='" + std::string(kJobShellPrompt) + " ' exec bash --norc --noprofile -i";
}

bool HaveBash() { return ::access("/bin/bash", X_OK) == 0 || ::access("/usr/bin/bash", X_OK) == 0; }

// True when the last non-blank row of the pane is the job shell's prompt
// and nothing else: the shell waits for a command.
bool ShellAwaitsCommand(const PaneRows& rows) {
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    if (row->empty()) continue;
    return *row == kJobShellPrompt;
  }
  return false;
}

// Types a command into the job shell and waits for it to be done: the file
// it writes is there and the prompt is back.
void RunShellCommand(TmuxSession& session, const std::string& command, const std::string& writtenFile) {
  session.Type(command);
  session.Press({"Enter"});
  const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
  while (::access(writtenFile.c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() > deadline) throw E2eFailure("\"" + command + "\" wrote no " + writtenFile);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  session.WaitUntil("the job shell's prompt", ShellAwaitsCommand);
}

std::string ReadText(const TempGameDirectory& game, const std::string& relative) {
  const std::vector<std::uint8_t> bytes = game.ReadFile(relative);
  return std::string(bytes.begin(), bytes.end());
}

TEST(JobControl, CtrlZStopsWithTheTerminalCookedAndFgRedrawsAndEditsOn) {
  if (!HaveBash()) GTEST_SKIP() << "no bash to run the program as a job of an interactive shell";
  TempGameDirectory game;
  SaveRecipe recipe;
  recipe.targetSize = 64 * 1024;
  recipe.player.gold = 4321;
  const GeneratedSave save = GenerateSave(recipe);
  WriteSingleSlotGame(game, save.bytes);

  TmuxSession session(game.Path(), 25, JobShellLine());
  session.WaitUntil("the job shell's prompt", ShellAwaitsCommand);
  RunShellCommand(session, "stty -g > shell.stty", game.Path() + "shell.stty");

  // At the gold field's editor, its value shown and the cursor after it.
  session.Type(BRIMLO_PROGRAM);
  session.Press({"Enter"});
  session.WaitForRow(10, "  6. ");
  session.Choose("1");
  session.WaitForRow(2, "Name:      Lyra Venn ");
  session.Choose("7");
  session.WaitForRow(1, "Which do you want to change (0 to Exit)");
  session.Choose("8");
  session.WaitForCursor(28, 10);

  session.Press({"C-z"});
  session.WaitForText("Stopped");
  session.WaitUntil("the job shell's prompt", ShellAwaitsCommand);
  RunShellCommand(session, "stty -g > stopped.stty", game.Path() + "stopped.stty");
  EXPECT_EQ(ReadText(game, "stopped.stty"), ReadText(game, "shell.stty")) << "the terminal is not as the shell had it";

  // Drawn whole again: the shell's lines are gone, the editor's cursor is back.
  session.Type("fg");
  session.Press({"Enter"});
  session.WaitForRow(10, "8. Gold                4321");
  session.WaitForRow(1, "Which do you want to change (0 to Exit)");
  session.WaitForCursor(28, 10);
  for (const std::string& row : session.Screen()) {
    EXPECT_EQ(row.find(kJobShellPrompt), std::string::npos) << FormatRows(session.Screen());
    EXPECT_EQ(row.find("Stopped"), std::string::npos) << FormatRows(session.Screen());
  }

  // In raw mode again: Backspace and digits go to the editor, not to a line.
  session.PressRepeated("BSpace", 2);
  session.Type("77");
  session.WaitForRow(10, "8. Gold                4377");
  session.Press({"Enter"});
  session.Choose("0");
  session.WaitForRow(2, "Name:      Lyra Venn ");
  session.Choose("0");
  session.WaitUntil("the job shell's prompt", ShellAwaitsCommand);
  RunShellCommand(session, "stty -g > after.stty", game.Path() + "after.stty");
  EXPECT_EQ(ReadText(game, "after.stty"), ReadText(game, "shell.stty"));

  std::vector<std::uint8_t> expected = save.bytes;
  const std::uint32_t gold = 4377;
  for (int i = 0; i < 4; ++i) expected[save.playerAnchor + 133 + i] = static_cast<std::uint8_t>(gold >> (8 * i));
  EXPECT_EQ(ByteDifferences(expected, game.ReadFile("SAVE0/SAVETREE.DAT"), save.playerAnchor), "");
}

TEST(JobControl, CtrlCStopsAShellLoopThatRunsTheProgram) {
  if (!HaveBash()) GTEST_SKIP() << "no bash to run the program from a shell loop";
  TempGameDirectory game;
  SaveRecipe recipe;
  recipe.targetSize = 64 * 1024;
  WriteSingleSlotGame(game, GenerateSave(recipe).bytes);

  TmuxSession session(game.Path(), 25, JobShellLine());
  session.WaitUntil("the job shell's prompt", ShellAwaitsCommand);
  session.Type(std::string("for round in 1 2; do ") + BRIMLO_PROGRAM + "; echo \"after round $round\"; done");
  session.Press({"Enter"});
  session.WaitForRow(10, "  6. ");
  session.Press({"C-c"});
  // The shell saw Ctrl-C end the program, so it ends the loop too: no
  // second round starts and nothing after the program runs.
  session.WaitUntil("the job shell's prompt", ShellAwaitsCommand);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const PaneRows rows = session.Screen();
  EXPECT_TRUE(ShellAwaitsCommand(rows)) << FormatRows(rows);
  for (const std::string& row : rows) EXPECT_EQ(row.find("after round"), std::string::npos) << FormatRows(rows);
}

// The user the program runs as for a file it may not write: root writes any
// file, so a test run as root gives it to "nobody".
std::optional<RunAs> UnprivilegedUser() {
  if (::geteuid() != 0) return RunAs{::getuid(), ::getgid()};
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return std::nullopt;
  return RunAs{nobody->pw_uid, nobody->pw_gid};
}

TEST(NameFile, OneTheUserMayOnlyReadNamesItsSlot) {
  const std::optional<RunAs> user = UnprivilegedUser();
  if (!user) GTEST_SKIP() << "running as root and there is no user \"nobody\" to run the program as";
  TempGameDirectory game;
  SaveRecipe recipe;
  recipe.targetSize = 64 * 1024;
  WriteSingleSlotGame(game, GenerateSave(recipe).bytes);
  ASSERT_EQ(::chmod(game.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((game.Path() + "SAVE0").c_str(), 0755), 0);
  ASSERT_EQ(::chmod((game.Path() + "SAVE0/SAVENAME.TXT").c_str(), 0444), 0);
  const FileTree before = SnapshotTree(game.Path());

  const ProgramRun probe = RunProgram({"--version"}, game.Path(), {}, user);
  if (probe.status != 0) {
    GTEST_SKIP() << "the program cannot be run as user " << user->uid << " in " << game.Path() << ": "
                 << probe.errors;
  }
  // The slot list, then a slot key that opens nothing, which ends the run.
  const ProgramRun run = RunProgram({}, game.Path(), "7\r", user);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(run.output.find("\n  1. Test save\n"), std::string::npos) << run.output;
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

}  // namespace
}  // namespace brimlo::e2e
