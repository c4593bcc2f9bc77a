// What the Windows program must do as the POSIX one does, tested against it
// under Wine: the same transcript, save and backup from the same keys; a save
// another program holds open; Ctrl-C while a store writes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "generated_save.h"

namespace brimlo::e2e {
namespace {

namespace fs = std::filesystem;
using brimlo::test::GenerateSave;
using brimlo::test::GeneratedSave;
using brimlo::test::SaveRecipe;

#define BRIMLO_WINDOWS_ONLY(why)                                                  \
  do {                                                                            \
    if (!TestingWindowsProgram()) GTEST_SKIP() << "for the Windows program: " << why; \
  } while (false)

// Slot 1 of the demo-like game through every editor, by the Windows program
// and the one built here (or the arm64 program under qemu-user and the
// x86-64 one): a new name, an attribute, an important skill, a skill, a use
// counter, an advantage, the gold, the second monster's attributes, the
// second item's quality and "repair all", each left with 0, and the main
// menu left with 0.
constexpr std::string_view kEveryEditor =
    "1\r"
    "1\r1\r\b\b\b\bMoon\r0\r"
    "2\r1\r\b\b70\r0\r"
    "3\r1\rD\r0\r"
    "4\rE\r\b\b99\r0\r"
    "5\rF\r\b\b1234\r0\r"
    "6\r9\r1\r0\r0\r"
    "7\r8\r\b9\r0\r"
    "8\rN\r2\r2\r\b5\r0\r0\r"
    "9\rN\r4\r\b\b\b200\rS\r0\r"
    "0\r";

TEST(BothSystems, EveryEditorGivesTheSameScreensSaveAndBackupInAGameDirectoryOfAnyName) {
  if (!TestingWindowsProgram() && !TestingEmulatedProgram()) {
    GTEST_SKIP() << "for the Windows or the emulated program: it compares it with the one built here";
  }
  // The game directory as the argument, its name beyond ASCII: the Windows
  // program gets it whole from the wide command line.
  const std::string name = "S\xC3\xA4ve \xCE\xA9 \xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0";  // "Säve Ω игра"
  TempGameDirectory posixSide;
  TempGameDirectory windowsSide;  // or the emulated program's
  std::vector<std::string> games;
  for (const TempGameDirectory* side : {&posixSide, &windowsSide}) {
    TempGameDirectory demo;
    MakeDemoLikeGame(demo);
    fs::copy(demo.Path(), side->Path() + name, fs::copy_options::recursive);
    games.push_back(side->Path() + name + "/");
  }
  const FileTree before = SnapshotTree(games[0]);

  const ProgramRun posix = RunProgram({games[0]}, posixSide.Path(), kEveryEditor, std::nullopt, BRIMLO_PROGRAM);
  const ProgramRun windows = RunProgram({games[1]}, windowsSide.Path(), kEveryEditor);

  EXPECT_EQ(posix.status, 0) << posix.errors;
  EXPECT_EQ(windows.status, posix.status) << windows.errors;
  EXPECT_EQ(windows.errors, posix.errors);
  EXPECT_TRUE(windows.output == posix.output) << "the screens differ; the Windows program's:\n" << windows.output;
  const FileTree posixAfter = SnapshotTree(games[0]);
  EXPECT_NE(posixAfter.at("SAVE0/SAVETREE.DAT"), before.at("SAVE0/SAVETREE.DAT")) << "the edits reached no save";
  EXPECT_EQ(posixAfter.at("SAVE0/SAVETREE.BAK"), before.at("SAVE0/SAVETREE.DAT"));
  EXPECT_EQ(TreeDifferences(posixAfter, SnapshotTree(games[1])), "");
}

// The game keeps its save open, sharing it with nobody: the program says so
// and changes nothing.
TEST(HeldSave, OneAnotherProgramHoldsOpenEndsWithRuntimeError5SayingSo) {
  BRIMLO_WINDOWS_ONLY("sharing modes");
  const char* holderProgram = std::getenv("BRIMLO_E2E_FILE_HOLDER");
  ASSERT_TRUE(holderProgram != nullptr && *holderProgram != '\0')
      << "BRIMLO_E2E_FILE_HOLDER must name the program that holds a file open (tools/test.sh --windows sets it)";
  TempGameDirectory game;
  SaveRecipe recipe;
  recipe.targetSize = 64 * 1024;
  WriteSingleSlotGame(game, GenerateSave(recipe).bytes);
  const FileTree before = SnapshotTree(game.Path());

  PipedProgram holder({"SAVE0/SAVETREE.DAT"}, {game.Path()}, std::nullopt, holderProgram);
  holder.WaitForOutput("held\n");
  const ProgramRun run = RunProgram({}, game.Path(), "1\r");
  const ProgramRun held = holder.Finish();

  EXPECT_EQ(held.status, 0) << held.errors;
  EXPECT_EQ(run.status, 5) << run.errors;
  EXPECT_TRUE(run.errors.starts_with("Runtime error 5 at ") && run.errors.find("SAVETREE.DAT") != std::string::npos &&
              run.errors.ends_with("(the file is in use by another program).\n"))
      << run.errors;
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

// Ctrl-C while the item editor's store writes thousands of items: the store
// finishes, then the program ends as Ctrl-C ends a Windows program, with the
// console as it was. The save is the one the same run without Ctrl-C leaves.
TEST(CtrlCDuringAStore, EndsTheProgramOnlyOnceEveryItemIsWritten) {
  BRIMLO_WINDOWS_ONLY("Ctrl-C held by the console's control handler");
  SaveRecipe recipe;
  recipe.targetSize = 6 * 1024 * 1024;
  recipe.ownedItems = 20000;
  recipe.shelfItems = 0;
  const GeneratedSave save = GenerateSave(recipe);
  constexpr std::string_view kRepairAllAndLeave = "1\r9\rS\r0\r0\r";

  TempGameDirectory game;
  WriteSingleSlotGame(game, save.bytes);
  TmuxSession session(game.Path(), 25);
  OpenSlotOneMainMenu(session);
  session.Choose("9");
  session.WaitForRowStart(3, "1. Name ");
  session.Choose("S");
  session.WaitForCursor(1, 21);
  session.Choose("0");
  // The store has begun once its backup's temporary file is there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool storing = false;
  while (!storing && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& entry : brimlo::test::DirectoryEntries(game.Path() + "SAVE0")) {
      if (entry.starts_with("SAVETREE.BAK")) storing = true;
    }
    if (!storing) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(storing) << "the store did not begin";
  session.Press({"C-c"});

  // Windows ends a console program that Ctrl-C ends with 0xC000013A, whose
  // low byte is what Wine gives its parent.
  EXPECT_EQ(session.WaitForExit(), 0x3A);
  // The save the same keys leave without Ctrl-C (run after the session, so
  // that no other Wine program is about while the session starts).
  TempGameDirectory reference;
  WriteSingleSlotGame(reference, save.bytes);
  const ProgramRun whole = RunProgram({}, reference.Path(), kRepairAllAndLeave);
  ASSERT_EQ(whole.status, 0) << whole.errors;
  const std::vector<std::uint8_t> repaired = reference.ReadFile("SAVE0/SAVETREE.DAT");
  ASSERT_NE(repaired, save.bytes) << "repairing every item changed nothing";
  // It ended as the store ended: the main menu that follows it never came.
  for (const std::string& line : session.JoinedLines()) {
    EXPECT_NE(line, "Which do you wish to edit (0 to exit)") << FormatRows(session.JoinedLines());
  }
  ExpectTerminalRestored(session);
  EXPECT_EQ(ByteDifferences(repaired, game.ReadFile("SAVE0/SAVETREE.DAT"), save.itemAnchors.front()), "");
  EXPECT_EQ(ByteDifferences(save.bytes, game.ReadFile("SAVE0/SAVETREE.BAK"), save.itemAnchors.front()), "");
}

}  // namespace
}  // namespace brimlo::e2e
