// The command line of the real program: help, version and usage errors as
// plain text before the terminal is touched, a game directory given as an
// argument, and the backup of the save before the run's first write.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "generated_save.h"
#include "save_bytes.h"

#ifndef BRIMLO_VERSION
#error "BRIMLO_VERSION must hold the version the program reports"
#endif

namespace brimlo::e2e {
namespace {

using brimlo::test::SaveBuilder;

const std::string kUsageStart =
    "Usage: brimlo [OPTIONS] [GAME-DIRECTORY]\n"
    "       brimlo export --slot N [--compact] [GAME-DIRECTORY]\n"
    "       brimlo import --slot N [--dry-run] [--no-backup] FILE [GAME-DIRECTORY]\n";

// The usage text as --help prints it.
std::string HelpOutput() {
  TempGameDirectory anywhere;
  return RunProgram({"--help"}, anywhere.Path()).output;
}

// ---------------------------------------------------------------------------
// What is printed and the exit status, without a terminal: nothing but the
// text shows that no screen was drawn, and the game directory is untouched.

struct PlainTextCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string output;  // "help": the usage text
  std::string errors;  // "help" stands for the usage text
};

void PrintTo(const PlainTextCase& c, std::ostream* out) { *out << c.name; }

class PlainTextTest : public ::testing::TestWithParam<PlainTextCase> {};

TEST_P(PlainTextTest, PrintsItsTextAndLeavesTheGameAlone) {
  const PlainTextCase& param = GetParam();
  const std::string help = HelpOutput();
  ASSERT_TRUE(help.starts_with(kUsageStart)) << help;
  ASSERT_NE(help.find("--no-backup"), std::string::npos) << help;
  const auto expand = [&](std::string text) {
    const std::size_t at = text.find("help");
    if (at != std::string::npos && text.size() - at == 4) text.replace(at, 4, help);
    return text;
  };

  TempGameDirectory game;
  MakeDemoLikeGame(game);
  const FileTree before = SnapshotTree(game.Path());
  const ProgramRun run = RunProgram(param.arguments, game.Path(), "1\r0\r");
  EXPECT_EQ(run.status, param.status);
  EXPECT_EQ(run.output, expand(param.output));
  EXPECT_EQ(run.errors, expand(param.errors));
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Options, PlainTextTest,
    ::testing::Values(
        PlainTextCase{"Help", {"--help"}, 0, "help", ""},
        PlainTextCase{"ShortHelp", {"-h"}, 0, "help", ""},
        PlainTextCase{"Version", {"--version"}, 0, std::string("brimlo ") + BRIMLO_VERSION + "\n", ""},
        PlainTextCase{"ShortVersionWithADirectory", {"-V", "SAVE0"}, 0,
                      std::string("brimlo ") + BRIMLO_VERSION + "\n", ""},
        PlainTextCase{"UnknownOption", {"--frobnicate"}, 2, "", "brimlo: unknown option '--frobnicate'\nhelp"},
        PlainTextCase{"UnknownShortOptionAfterHelp", {"-h", "-x"}, 2, "", "brimlo: unknown option '-x'\nhelp"},
        PlainTextCase{"TwoDirectories", {".", "--", "SAVE0"}, 2, "",
                      "brimlo: more than one game directory given\nhelp"},
        PlainTextCase{"ExportHelp", {"export", "--help"}, 0, "help", ""},
        PlainTextCase{"ExportWithoutSlot", {"export"}, 2, "",
                      "brimlo: export needs --slot N, the slot number from 1 to 6\nhelp"},
        PlainTextCase{"ExportOfSlotSeven", {"export", "--slot=7"}, 2, "",
                      "brimlo: --slot takes a slot number from 1 to 6, not '7'\nhelp"},
        PlainTextCase{"ExportDryRun", {"export", "--slot", "1", "--dry-run"}, 2, "",
                      "brimlo: unknown option '--dry-run'\nhelp"},
        PlainTextCase{"ImportWithoutDocument", {"import", "--slot", "1"}, 2, "",
                      "brimlo: import needs the document's file, or - for standard input\nhelp"},
        PlainTextCase{"ImportWithoutSlot", {"import", "-"}, 2, "",
                      "brimlo: import needs --slot N, the slot number from 1 to 6\nhelp"},
        PlainTextCase{"SlotWithoutCommand", {"--slot", "1"}, 2, "", "brimlo: unknown option '--slot'\nhelp"}),
    [](const ::testing::TestParamInfo<PlainTextCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(GameDirectoryArgument, OneThatIsNoDirectoryEndsWithRuntimeError3BeforeAnyScreen) {
  TempGameDirectory game;
  game.WriteFile("file", "x");
  struct Case {
    std::string name;
    std::string printed;
  };
  // Named as given, relative to the directory the program was started in,
  // UTF-8 as it is; only what could drive the terminal as \xNN.
  const Case cases[] = {
      {"missing", "missing"},
      {"file", "file"},
      {R"(C:\Games\DAGGER)", R"(C:\Games\DAGGER)"},
      {"J\xC3\xA9r\xC3\xB4me", "J\xC3\xA9r\xC3\xB4me"},
      {"x\x1b[2J\xC2\x9B", R"(x\x1B[2J\xC2\x9B)"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram({c.name}, game.Path(), "1\r0\r");
    EXPECT_EQ(run.status, 3) << c.printed;
    EXPECT_EQ(run.output, "") << c.printed;
    const std::string start = "Runtime error 3 at Open of the game directory \"" + c.printed + "\" (";
    EXPECT_TRUE(run.errors.starts_with(start) && run.errors.ends_with(").\n")) << run.errors;
  }
}

// A usage error in a terminal: the text below what was there, the prompt
// below it, and the terminal's settings as they were.
TEST(UsageError, InATerminalPrintsTheUsageAndLeavesTheTerminalAsItWas) {
  TempGameDirectory game;
  TmuxSession session(game.Path(), 25, {}, {"-q"});
  EXPECT_EQ(session.WaitForExit(), 2);
  ExpectPaneAfterExit(session, 25, LinesOf("brimlo: unknown option '-q'\n" + HelpOutput()));
  ExpectTerminalRestored(session);
}

// ---------------------------------------------------------------------------
// The game directory as an argument, relative to another working directory.

TEST(GameDirectoryArgument, IsUsedInsteadOfTheWorkingDirectory) {
  TempGameDirectory game;
  const std::vector<DemoSlot> slots = MakeDemoLikeGame(game);
  const std::filesystem::path gamePath = std::filesystem::path(game.Path()).parent_path();
  const FileTree before = SnapshotTree(game.Path());

  // From the directory above, by its bare name (no '/' at the end).
  TmuxSession session(gamePath.parent_path().string(), 25, {}, {gamePath.filename().string()});
  session.WaitForRow(5, "  1. " + slots[0].saveName + " ");
  session.WaitForRow(8, "  4. " + slots[3].saveName + " ");  // the slot with lower-case names
  session.WaitForCursor(1, 11);
  session.Choose(slots[3].key);
  session.WaitForRow(2, "Name:      " + slots[3].playerName + " ");
  session.WaitForCursor(1, 15);
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
  // Nothing written, so no backup either.
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

// ---------------------------------------------------------------------------
// The backup: SAVETREE.BAK beside the save, as it was before the run.

constexpr std::size_t kAnchor = 8000;
constexpr std::int32_t kGold = 500;

std::vector<std::uint8_t> GoldSave() {
  brimlo::CharacterRecord player = brimlo::test::MakeSampleCharacter();
  player.gold = kGold;
  SaveBuilder save(20000, 0x11);
  save.Character(kAnchor, player);
  return save.Data();
}

struct BackupCase {
  const char* name;
  std::vector<std::string> arguments;
  bool backedUp;
};

void PrintTo(const BackupCase& c, std::ostream* out) { *out << c.name; }

class BackupTest : public ::testing::TestWithParam<BackupCase> {};

TEST_P(BackupTest, AnEditChangesTheSaveAndKeepsTheOldOneBesideIt) {
  const BackupCase& param = GetParam();
  TempGameDirectory game;
  const std::vector<std::uint8_t> original = GoldSave();
  WriteSingleSlotGame(game, original);
  const FileTree before = SnapshotTree(game.Path());

  TmuxSession session(game.Path(), 25, {}, param.arguments);
  OpenSlotOneAndAppendToGold(session, kGold, '7');
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);

  const std::vector<std::uint8_t> after = game.ReadFile("SAVE0/SAVETREE.DAT");
  EXPECT_EQ(after.size(), original.size());
  EXPECT_NE(after, original) << "the edit did not reach the save";
  FileTree expected = before;
  expected["SAVE0/SAVETREE.DAT"] = SnapshotTree(game.Path())["SAVE0/SAVETREE.DAT"];
  if (param.backedUp) {
    EXPECT_EQ(game.ReadFile("SAVE0/SAVETREE.BAK"), original);
    expected["SAVE0/SAVETREE.BAK"] = before.at("SAVE0/SAVETREE.DAT");  // same bytes and mode
  }
  EXPECT_EQ(TreeDifferences(expected, SnapshotTree(game.Path())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Edits, BackupTest,
    ::testing::Values(BackupCase{"WithoutArguments", {}, true},
                      BackupCase{"NoBackupOption", {"--no-backup"}, false}),
    [](const ::testing::TestParamInfo<BackupCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Without a backup, a disk that refuses the store still ends the run with
// runtime error 101 at the store itself, and the save stays as it was.
TEST(Backup, NoBackupOptionLeavesARefusedStoreToFailOnTheSave) {
  BRIMLO_POSIX_ONLY("ulimit -f");
  TempGameDirectory game;
  WriteSingleSlotGame(game, GoldSave());
  const FileTree before = SnapshotTree(game.Path());

  TmuxSession session(game.Path(), 25, "ulimit -f 1", {"--no-backup"});
  OpenSlotOneAndAppendToGold(session, kGold, '0');
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 101);
  const PaneRows lines = session.JoinedLines();
  ASSERT_GE(lines.size(), 2u);
  const std::string& message = lines[lines.size() - 2];
  EXPECT_TRUE(message.starts_with("Runtime error 101 at ") && message.find("SAVETREE.DAT") != std::string::npos &&
              message.find("Backup") == std::string::npos)
      << message;
  ExpectTerminalRestored(session);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

// The user the program runs as for a read-only directory to stop it: root
// writes into any directory, so a test run as root gives it to "nobody".
std::optional<RunAs> UnprivilegedUser() {
  if (::geteuid() != 0) return RunAs{::getuid(), ::getgid()};
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return std::nullopt;
  return RunAs{nobody->pw_uid, nobody->pw_gid};
}

TEST(Backup, OneThatCannotBeWrittenEndsTheRunBeforeTheSaveIsTouched) {
  const std::optional<RunAs> user = UnprivilegedUser();
  if (!user) GTEST_SKIP() << "running as root and there is no user \"nobody\" to run the program as";
  TempGameDirectory game;
  const std::vector<std::uint8_t> original = GoldSave();
  WriteSingleSlotGame(game, original);
  // The slot's files may be written by the user (both are opened for
  // reading and writing); only their directory is read-only.
  ASSERT_EQ(::chmod(game.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((game.Path() + "SAVE0/SAVETREE.DAT").c_str(), 0666), 0);
  ASSERT_EQ(::chmod((game.Path() + "SAVE0/SAVENAME.TXT").c_str(), 0666), 0);
  ASSERT_EQ(::chmod((game.Path() + "SAVE0").c_str(), 0555), 0);
  const FileTree before = SnapshotTree(game.Path());

  const ProgramRun probe = RunProgram({"--version"}, game.Path(), {}, user);
  if (probe.status != 0) {
    GTEST_SKIP() << "the program cannot be run as user " << user->uid << " in " << game.Path() << ": "
                 << probe.errors;
  }
  // Slot 1, save game variables, gold: a 7 after it; then out of both menus.
  const ProgramRun run = RunProgram({}, game.Path(), "1\r7\r8\r7\r0\r0\r", user);
  EXPECT_EQ(run.status, 5) << run.errors;
  const std::string start = "Runtime error 5 at Backup of \"SAVE0/SAVETREE.DAT\" to \"SAVE0/SAVETREE.BAK\", ";
  EXPECT_TRUE(run.errors.starts_with(start) && run.errors.ends_with(").\n")) << run.errors;
  EXPECT_NE(run.output.find("Which do you wish to edit (0 to exit)"), std::string::npos)
      << "the main menu was not reached:\n" << run.output;
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
  ::chmod((game.Path() + "SAVE0").c_str(), 0755);
}

}  // namespace
}  // namespace brimlo::e2e
