// The ending signals: at the main menu, after a change made in memory, a
// signal ends the program by that signal (the shell's status is 128 + its
// number), writes nothing to the save and leaves the terminal as it was
// found, with the last screen above the shell's word on the signal and the
// prompt.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>

#include "e2e_support.h"
#include "generated_save.h"

namespace brimlo::e2e {
namespace {

using brimlo::test::GenerateSave;
using brimlo::test::SaveRecipe;

struct SignalCase {
  const char* name;
  const char* key;  // typed into the pane, or nullptr
  int signal;       // sent to the program's process when no key is typed
  int exitStatus;
  const char* shellReport;  // what the shell says of a program the signal ended, or nullptr
  bool posixOnly;  // a signal only a POSIX system sends
  bool dumpsCore;  // a signal whose default action dumps core
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalTest, EndsWithoutWritingAndRestoresTheTerminal) {
  const SignalCase& param = GetParam();
  if (param.posixOnly) BRIMLO_POSIX_ONLY("its signal");
  if (param.dumpsCore) BRIMLO_NATIVE_ONLY("qemu-user reports a signal that dumps core on the terminal itself");
  TempGameDirectory game;
  SaveRecipe recipe;
  recipe.targetSize = 64 * 1024;
  const std::vector<std::uint8_t> original = GenerateSave(recipe).bytes;
  WriteSingleSlotGame(game, original);
  const FileTree before = SnapshotTree(game.Path());

  TmuxSession session(game.Path(), 25, "ulimit -c 0");  // no core file, nor "(core dumped)"
  // A new gold value, in memory only until the main menu is left with "0".
  OpenSlotOneAndAppendToGold(session, recipe.player.gold, '9');

  if (param.key != nullptr) {
    session.Press({param.key});
  } else {
    ASSERT_EQ(::kill(session.ProgramPid(), param.signal), 0);
  }
  // Windows ends a console program that Ctrl-C ends with 0xC000013A, whose
  // low byte is what Wine gives its parent.
  EXPECT_EQ(session.WaitForExit(), TestingWindowsProgram() ? 0x3A : param.exitStatus);
  std::vector<Line> lastScreen = MainMenuRows("Lyra Venn", "Spellsword");
  lastScreen.emplace_back("");  // the cursor's row, where the choice would have been typed
  // The shell saw the signal end the program (it keeps quiet on Ctrl-C).
  if (param.shellReport != nullptr) lastScreen.emplace_back(param.shellReport);
  ExpectPaneAfterExit(session, 25, lastScreen);
  ExpectTerminalRestored(session);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

INSTANTIATE_TEST_SUITE_P(AtTheMainMenu, SignalTest,
                         ::testing::Values(SignalCase{"CtrlC", "C-c", 0, 130, nullptr, false, false},
                                           SignalCase{"CtrlBackslash", "C-\\", 0, 131, "Quit", true, true},
                                           SignalCase{"Sigterm", nullptr, SIGTERM, 143, "Terminated", true, false},
                                           SignalCase{"Sighup", nullptr, SIGHUP, 129, "Hangup", true, false}),
                         [](const ::testing::TestParamInfo<SignalCase>& caseInfo) {
                           return std::string(caseInfo.param.name);
                         });

}  // namespace
}  // namespace brimlo::e2e
