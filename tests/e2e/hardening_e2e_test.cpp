// The program as a job of an interactive shell: Ctrl-Z stops it with the
// terminal as the shell left it, "fg" brings it back drawn whole and in raw
// mode, Ctrl-Z during a store stops it only once the store is done, and
// Ctrl-C ends it so that a shell loop running it stops. A slot's name file
// that the user may only read still names the slot. A save just
// under 2 GiB is searched and stored in place; a last screen that cannot be
// drawn after the store leaves the exit status 0; a game in a working
// directory whose path is longer than PATH_MAX opens and is edited; and a
// read the host refuses ends the run with runtime error 100.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "generated_save.h"
#include "save_bytes.h"

namespace brimlo::e2e {
namespace {

using brimlo::test::DirectoryEntries;
using brimlo::test::GenerateSave;
using brimlo::test::GeneratedSave;
using brimlo::test::ItemFields;
using brimlo::test::SaveBuilder;
using brimlo::test::SaveRecipe;

// The prompt of the interactive shell the program is started from.
constexpr std::string_view kJobShellPrompt = "job$";

// A session whose pane runs an interactive bash with job control (in place
// of the program, which the test then starts from it), in the game directory.
// It keeps no history: written as the session's server is killed, it would
// land in the session's directory after that was removed, and keep it.
std::string JobShellLine() {
  return "PS1='" + std::string(kJobShellPrompt) + " ' HISTFILE= exec bash --norc --noprofile -i";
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

// The program stopped: the job shell reports it and prompts, with the
// terminal as the shell had it (its settings saved in shell.stty).
void ExpectStoppedAtTheShellsPrompt(TmuxSession& session, const TempGameDirectory& game) {
  session.WaitForText("Stopped");
  session.WaitUntil("the job shell's prompt", ShellAwaitsCommand);
  RunShellCommand(session, "stty -g > stopped.stty", game.Path() + "stopped.stty");
  EXPECT_EQ(ReadText(game, "stopped.stty"), ReadText(game, "shell.stty")) << "the terminal is not as the shell had it";
}

TEST(JobControl, CtrlZStopsWithTheTerminalCookedAndFgRedrawsAndEditsOn) {
  BRIMLO_POSIX_ONLY("job control");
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
  session.Type(ProgramUnderTest());
  session.Press({"Enter"});
  session.WaitForRow(10, "  6. ");
  session.Choose("1");
  session.WaitForRow(2, "Name:      Lyra Venn ");
  session.Choose("7");
  session.WaitForRow(1, "Which do you want to change (0 to Exit)");
  session.Choose("8");
  session.WaitForCursor(28, 10);

  session.Press({"C-z"});
  ExpectStoppedAtTheShellsPrompt(session, game);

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

// A process as ps shows it: its state letter ('T' once stopped) and whether
// a SIGTSTP waits for it, held.
struct ProcessState {
  char state = '?';
  bool stopPending = false;
};

// From /proc; nothing once the process is gone.
std::optional<ProcessState> ReadProcessState(pid_t pid) {
  const std::string directory = "/proc/" + std::to_string(pid) + "/";
  std::ifstream stat(directory + "stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  const std::size_t name = line.rfind(')');  // the state follows the command's name in parentheses
  if (name == std::string::npos || name + 2 >= line.size()) return std::nullopt;
  ProcessState process;
  process.state = line[name + 2];
  std::ifstream status(directory + "status");
  for (std::string entry; std::getline(status, entry);) {
    if (!entry.starts_with("SigPnd:") && !entry.starts_with("ShdPnd:")) continue;
    const unsigned long long pending = std::stoull(entry.substr(7), nullptr, 16);
    if ((pending >> (SIGTSTP - 1)) & 1) process.stopPending = true;
  }
  return process;
}

// The whole content of a file, read a block at a time.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw E2eFailure("cannot open " + path);
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> block(1 << 20);
  for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;) {
    bytes.insert(bytes.end(), block.begin(), block.begin() + got);
  }
  ::close(fd);
  return bytes;
}

// The backup's copy under its temporary name (SAVETREE.BAK.XXXXXX), while a store makes it.
bool HoldsBackupCopy(const std::string& slot) {
  for (const std::string& name : DirectoryEntries(slot)) {
    if (name.starts_with("SAVETREE.BAK.")) return true;
  }
  return false;
}

// Ctrl-Z pressed while the item editor's store runs (the backup's copy of
// a big save under way, 100,000 item writes to follow) is held until the
// store is done: the program stops with every item written and the backup in
// place, and no sooner. While stopped the terminal is as the shell had it;
// "fg" draws the main menu anew, and the program ends as usual.
TEST(JobControl, CtrlZDuringAStoreStopsTheProgramOnlyOnceTheStoreIsDone) {
  BRIMLO_POSIX_ONLY("job control");
  if (!HaveBash()) GTEST_SKIP() << "no bash to run the program as a job of an interactive shell";
  if (::access("/proc/self/status", R_OK) != 0) GTEST_SKIP() << "no /proc to watch the program's state in";
  constexpr int kItems = 100000;
  constexpr std::size_t kSaveSize = 128 * 1024 * 1024;
  constexpr std::chrono::seconds kStoreTimeout{90};
  TempGameDirectory game;
  struct statvfs room {};
  if (::statvfs(game.Path().c_str(), &room) != 0 || room.f_bavail * room.f_frsize < 4 * kSaveSize) {
    GTEST_SKIP() << "no room for the save, its backup and the backup's copy in " << game.Path();
  }
  SaveRecipe recipe;
  recipe.targetSize = kSaveSize;
  recipe.ownedItems = kItems;
  recipe.shelfItems = 0;
  GeneratedSave generated = GenerateSave(recipe);
  // Every item worn, so that Repair All changes each one: its quality (at
  // +44, never a pattern's start, as its maximum is 100 or more) set to its maximum.
  SaveBuilder laid(0);
  laid.Data() = std::move(generated.bytes);
  for (std::size_t i = 0; i < generated.items.size(); ++i) {
    ItemFields& item = generated.items[i];
    item.quality = static_cast<std::uint16_t>(item.maxQuality / 2);
    laid.Item(static_cast<std::size_t>(generated.itemAnchors[i]), item, generated.itemTriggers[i]);
  }
  SaveBuilder repaired(0);
  repaired.Data() = laid.Data();
  for (std::size_t i = 0; i < generated.items.size(); ++i) {
    ItemFields& item = generated.items[i];
    item.quality = item.maxQuality;
    repaired.Item(static_cast<std::size_t>(generated.itemAnchors[i]), item, generated.itemTriggers[i]);
  }
  WriteSingleSlotGame(game, laid.Data());
  const std::string slot = game.Path() + "SAVE0/";
  const RecordOffset firstItem = generated.itemAnchors.front();

  TmuxSession session(game.Path(), 25, JobShellLine());
  session.WaitUntil("the job shell's prompt", ShellAwaitsCommand);
  RunShellCommand(session, "stty -g > shell.stty", game.Path() + "shell.stty");
  // The program as the shell's job: sh writes its process id and becomes the program.
  session.Type("sh -c 'echo $$ > brimlo.pid.part && mv brimlo.pid.part brimlo.pid && exec \"$0\"' " +
               ProgramUnderTest());
  session.Press({"Enter"});
  session.WaitForRow(10, "  6. ");
  const pid_t pid = static_cast<pid_t>(std::stol(ReadText(game, "brimlo.pid")));

  OpenSlotOneMainMenu(session);
  session.Choose("9");
  session.WaitForRowStart(2, "Item number   1 out of " + std::to_string(kItems) + " ");
  session.WaitForCursor(1, 21);
  session.Choose("S");
  session.WaitForRowStart(6, "4. Quality      " + std::to_string(generated.items.front().maxQuality) + " ");
  session.WaitForCursor(1, 21);

  // Leaving the editor stores every item; Ctrl-Z as soon as the backup's copy is begun.
  session.Choose("0");
  const auto deadline = std::chrono::steady_clock::now() + kStoreTimeout;
  while (!HoldsBackupCopy(slot)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no backup copy was begun\n" << session.Describe();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  session.Press({"C-z"});

  // The stop waits, held, until the store is done.
  bool heldDuringTheStore = false;
  for (;;) {
    const std::optional<ProcessState> process = ReadProcessState(pid);
    ASSERT_TRUE(process) << "the program is gone\n" << session.Describe();
    if (process->state == 'T') break;
    heldDuringTheStore = heldDuringTheStore || process->stopPending;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program did not stop\n" << session.Describe();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(heldDuringTheStore) << "Ctrl-Z was not seen waiting while the store ran";
  EXPECT_EQ(ByteDifferences(repaired.Data(), FileBytes(slot + "SAVETREE.DAT"), firstItem), "")
      << "stopped before every item was written";
  EXPECT_EQ(DirectoryEntries(slot), (std::vector<std::string>{"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT"}));
  EXPECT_EQ(ByteDifferences(laid.Data(), FileBytes(slot + "SAVETREE.BAK"), firstItem), "");

  ExpectStoppedAtTheShellsPrompt(session, game);

  // Drawn whole again: the main menu the store went back to, and none of the shell's lines.
  session.Type("fg");
  session.Press({"Enter"});
  WaitForMainMenu(session);
  const PaneRows pane = session.Screen();
  ExpectTopRows(pane, {std::string(kTitle), "Name:      Lyra Venn", "Class:     Spellsword", "",
                       "Which do you wish to edit (0 to exit)"});
  for (const std::string& row : pane) {
    EXPECT_EQ(row.find(kJobShellPrompt), std::string::npos) << FormatRows(pane);
    EXPECT_EQ(row.find("Stopped"), std::string::npos) << FormatRows(pane);
  }

  session.Choose("0");
  session.WaitUntil("the job shell's prompt", ShellAwaitsCommand);
  RunShellCommand(session, "stty -g > after.stty", game.Path() + "after.stty");
  EXPECT_EQ(ReadText(game, "after.stty"), ReadText(game, "shell.stty"));
  EXPECT_EQ(ByteDifferences(repaired.Data(), FileBytes(slot + "SAVETREE.DAT"), firstItem), "");
  EXPECT_EQ(ByteDifferences(laid.Data(), FileBytes(slot + "SAVETREE.BAK"), firstItem), "");
}

TEST(JobControl, CtrlCStopsAShellLoopThatRunsTheProgram) {
  BRIMLO_POSIX_ONLY("job control");
  if (!HaveBash()) GTEST_SKIP() << "no bash to run the program from a shell loop";
  TempGameDirectory game;
  SaveRecipe recipe;
  recipe.targetSize = 64 * 1024;
  WriteSingleSlotGame(game, GenerateSave(recipe).bytes);

  TmuxSession session(game.Path(), 25, JobShellLine());
  session.WaitUntil("the job shell's prompt", ShellAwaitsCommand);
  session.Type("for round in 1 2; do " + ProgramUnderTest() + "; echo \"after round $round\"; done");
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

// ---- Saves, screens and directories at the limits.

constexpr std::int32_t kGold = 500;
constexpr int kGoldOffset = 133;  // the gold's offset from the player's anchor
// Slot 1, save game variables, gold with a 7 after it, out of both menus.
constexpr std::string_view kAppendSevenToGold = "1\r7\r8\r7\r0\r0\r";

// `bytes` with a player record of gold kGold at anchor, and that record
// with the gold 5007 that kAppendSevenToGold makes of it.
struct PlayerBytes {
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> after;
};

PlayerBytes MakePlayerBytes(std::size_t size, std::size_t anchor) {
  brimlo::CharacterRecord player = brimlo::test::MakeSampleCharacter();
  player.gold = kGold;
  brimlo::test::SaveBuilder save(size, 0);
  save.Character(anchor, player);
  PlayerBytes bytes{save.Data(), save.Data()};
  save.Long(anchor + kGoldOffset, 5007);
  bytes.after = save.Data();
  return bytes;
}

// A save of 2 GiB - 1 MiB, a hole but for a player record near its end,
// within the player search's bound (size - 3000): the search reads the whole
// file and finds it, and the store writes the new gold at its place, the
// size unchanged. No backup, which would copy the 2 GiB in full.
TEST(LargeSave, SparseSaveJustUnder2GiBIsSearchedAndStoredInPlace) {
  constexpr off_t kSize = off_t{2147483648} - 1048576;
  constexpr std::size_t kRegion = 8192;  // written at the end of the file
  constexpr off_t kRegionStart = kSize - static_cast<off_t>(kRegion);
  constexpr std::size_t kLocalAnchor = 1024;  // the trigger at size - 7172
  TempGameDirectory game;
  game.WriteFile("SAVE0/SAVENAME.TXT", std::string("Test save\0", 10));
  const std::string path = game.Path() + "SAVE0/SAVETREE.DAT";
  struct statvfs room {};
  if (::statvfs(game.Path().c_str(), &room) != 0 || room.f_bavail * room.f_frsize < 64u * 1024 * 1024) {
    GTEST_SKIP() << "no room for the save's few written blocks in " << game.Path();
  }
  const PlayerBytes region = MakePlayerBytes(kRegion, kLocalAnchor);
  const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  if (::ftruncate(fd, kSize) != 0) {
    ::close(fd);
    GTEST_SKIP() << "the file system takes no file of " << kSize << " bytes";
  }
  ASSERT_EQ(::pwrite(fd, region.before.data(), kRegion, kRegionStart), static_cast<ssize_t>(kRegion));
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  ::close(fd);
  if (st.st_blocks * 512 > 64 * 1024 * 1024) GTEST_SKIP() << "the file system keeps no sparse files";

  const auto started = std::chrono::steady_clock::now();
  const ProgramRun run = RunProgram({"--no-backup"}, game.Path(), kAppendSevenToGold);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  RecordProperty("seconds", std::to_string(seconds));

  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(run.output.find("Name:      Lyra Venn"), std::string::npos) << "the player was not found";
  EXPECT_NE(run.output.find("8. Gold                5007"), std::string::npos);
  std::vector<std::uint8_t> stored(kRegion);
  const int check = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(check, 0);
  EXPECT_EQ(::pread(check, stored.data(), kRegion, kRegionStart), static_cast<ssize_t>(kRegion));
  ASSERT_EQ(::fstat(check, &st), 0);
  ::close(check);
  EXPECT_EQ(st.st_size, kSize);
  EXPECT_EQ(ByteDifferences(region.after, stored, kLocalAnchor), "");
  EXPECT_LT(st.st_blocks * 512, 64 * 1024 * 1024) << "the store filled the save's hole";
}

// The last screen goes to a pipe whose reader is gone (the program ignores
// SIGPIPE, so its write fails with EPIPE) after the store was made: the
// message is on standard error, the exit status stays 0, the save holds the
// edit.
TEST(FinalScreen, AFailureToDrawItAfterTheStoreKeepsExitStatus0) {
  TempGameDirectory game;
  constexpr std::size_t kAnchor = 8000;
  const PlayerBytes save = MakePlayerBytes(20000, kAnchor);
  WriteSingleSlotGame(game, save.before);

  PipedProgram program({}, {game.Path()});
  // All but the Enter after the main menu's "0": the program prints the
  // menu with the "0" and waits for it.
  program.SendKeys(kAppendSevenToGold.substr(0, kAppendSevenToGold.size() - 1));
  program.WaitForOutput("9. Item Editor\n0\n\f\n");
  program.CloseOutput();
  program.SendKeys("\r");
  const ProgramRun run = program.Finish();

  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "Runtime error 101 at writing to standard output (Broken pipe).\n");
  EXPECT_EQ(ByteDifferences(save.after, game.ReadFile("SAVE0/SAVETREE.DAT"), kAnchor), "");
  EXPECT_EQ(ByteDifferences(save.before, game.ReadFile("SAVE0/SAVETREE.BAK"), kAnchor), "");
}

// Directories nested below a temporary one, each name 200 characters, until
// the path is longer than PATH_MAX; made and removed through directory file
// descriptors, as no path call reaches that deep.
class DeepDirectory {
 public:
  DeepDirectory(const std::string& root, std::size_t minimumLength) {
    fds_.push_back(Open(AT_FDCWD, root));
    length_ = root.size();
    const std::string name(200, 'd');
    while (length_ <= minimumLength) {
      if (::mkdirat(fds_.back(), name.c_str(), 0755) != 0) throw E2eFailure("mkdirat failed");
      fds_.push_back(Open(fds_.back(), name));
      length_ += name.size() + 1;
    }
  }
  ~DeepDirectory() {
    RemoveEntries(fds_.front());
    for (int fd : fds_) ::close(fd);
  }
  DeepDirectory(const DeepDirectory&) = delete;
  DeepDirectory& operator=(const DeepDirectory&) = delete;

  int Fd() const { return fds_.back(); }
  std::size_t PathLength() const { return length_; }

  void WriteFile(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
    const int fd = ::openat(Fd(), relative.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw E2eFailure("cannot create " + relative + " in the deep directory");
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (put != static_cast<ssize_t>(bytes.size())) throw E2eFailure("cannot write " + relative);
  }

  std::vector<std::uint8_t> ReadFile(const std::string& relative) const {
    const int fd = ::openat(Fd(), relative.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw E2eFailure("cannot open " + relative + " in the deep directory");
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[4096];
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) bytes.insert(bytes.end(), block, block + got);
    ::close(fd);
    return bytes;
  }

 private:
  static int Open(int at, const std::string& name) {
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw E2eFailure("cannot open the directory " + name);
    return fd;
  }

  // Removes everything in the directory, depth first.
  static void RemoveEntries(int directory) {
    DIR* listing = ::fdopendir(::dup(directory));
    if (listing == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : names) {
      struct stat st {};
      if (::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        const int sub = ::openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
          RemoveEntries(sub);
          ::close(sub);
        }
        ::unlinkat(directory, name.c_str(), AT_REMOVEDIR);
      } else {
        ::unlinkat(directory, name.c_str(), 0);
      }
    }
  }

  std::vector<int> fds_;  // the temporary directory, then each level below it
  std::size_t length_ = 0;
};

TEST(LongWorkingDirectory, GamePastPathMaxIsListedOpenedAndEdited) {
  BRIMLO_POSIX_ONLY("a working directory entered by descriptor, past PATH_MAX");
  TempGameDirectory root;
  const DeepDirectory deep(root.Path(), 4200);
  ASSERT_GT(deep.PathLength(), 4200u);
  constexpr std::size_t kAnchor = 8000;
  const PlayerBytes save = MakePlayerBytes(20000, kAnchor);
  ASSERT_EQ(::mkdirat(deep.Fd(), "SAVE0", 0755), 0);
  deep.WriteFile("SAVE0/SAVENAME.TXT", {'D', 'e', 'e', 'p', ' ', 's', 'a', 'v', 'e', 0});
  deep.WriteFile("SAVE0/SAVETREE.DAT", save.before);

  const ProgramRun run = RunProgramIn(deep.Fd(), {}, kAppendSevenToGold);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(run.output.find("\n  1. Deep save\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Which do you wish to edit (0 to exit)"), std::string::npos) << run.output;
  EXPECT_EQ(ByteDifferences(save.after, deep.ReadFile("SAVE0/SAVETREE.DAT"), kAnchor), "");
  EXPECT_EQ(ByteDifferences(save.before, deep.ReadFile("SAVE0/SAVETREE.BAK"), kAnchor), "");
}

// A read the host refuses is runtime error 100: here the first key's, from a
// standard input that is a directory (read fails with EISDIR), after the
// slot list is on the terminal.
TEST(RefusedRead, KeyReadFromADirectoryEndsWithRuntimeError100) {
  BRIMLO_POSIX_ONLY("a directory as standard input");
  TempGameDirectory game;
  WriteSingleSlotGame(game, MakePlayerBytes(20000, 8000).before);
  const FileTree before = SnapshotTree(game.Path());

  TmuxSession session(game.Path(), 25, "exec 0< .");
  EXPECT_EQ(session.WaitForExit(), 100);
  const PaneRows pane = session.JoinedLines();
  ASSERT_GE(pane.size(), 3u) << FormatRows(pane);
  EXPECT_EQ(pane.front(), kTitle) << FormatRows(pane);
  EXPECT_EQ(pane[pane.size() - 2], "Runtime error 100 at reading a key from standard input (Is a directory).")
      << FormatRows(pane);
  EXPECT_EQ(pane.back(), kShellPrompt) << FormatRows(pane);
  ExpectTerminalRestored(session);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

}  // namespace
}  // namespace brimlo::e2e
