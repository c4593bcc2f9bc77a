// A save that changes under the editor between its load and the store: the
// player's gold is edited, then the test replaces, shortens, shifts, links
// away, rewrites or pokes the save, and "0" at the main menu (or in the
// item editor) would store. The program writes nothing anywhere, ends with
// runtime error 120 saying how the save changed, and leaves the terminal as
// it found it. A save that is a symbolic link from the start is written
// through the link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "generated_save.h"
#include "item_game.h"
#include "save_bytes.h"

namespace brimlo::e2e {
namespace {

using brimlo::test::SaveBuilder;

constexpr std::size_t kSaveSize = 20000;
// Five digits keep the poked record's message from being exactly two
// screen lines long, after which the console under Wine runs the shell's
// prompt on in the same line.
constexpr std::size_t kAnchor = 12000;
constexpr std::int32_t kGold = 500;
constexpr int kGoldOffset = 133;  // the gold's offset from the player's anchor
constexpr std::size_t kTriggerByte = kAnchor - 4;  // the player's trigger, before its name
// Where the store stops a save that changed: at its open, or in the read of
// the records, at the first byte that is not as the run read it.
const std::string kAtOpen = "Open of \"SAVE0/SAVETREE.DAT\", byte 0";
const std::string kAtTriggerByte = "ReadBlock of \"SAVE0/SAVETREE.DAT\", byte " + std::to_string(kTriggerByte);

std::vector<std::uint8_t> PlayerSave(std::size_t size, std::size_t anchor, std::uint8_t fill) {
  brimlo::CharacterRecord player = brimlo::test::MakeSampleCharacter();
  player.gold = kGold;
  SaveBuilder save(size, fill);
  save.Character(anchor, player);
  return save.Data();
}

std::string SavePath(const TempGameDirectory& game) { return game.Path() + "SAVE0/SAVETREE.DAT"; }

// The file's modification time, to put back after a change made in place.
timespec ModifiedTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw E2eFailure("cannot stat " + path);
  return st.st_mtim;
}

void SetModifiedTime(const std::string& path, timespec modified) {
  const timespec times[2] = {{0, UTIME_OMIT}, modified};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw E2eFailure("cannot set the time of " + path);
}

// Writes bytes over the file in place: the same file (inode), other content.
void WriteInPlace(const std::string& path, const std::vector<std::uint8_t>& bytes, std::size_t at, bool truncate) {
  const int fd = ::open(path.c_str(), O_WRONLY | (truncate ? O_TRUNC : 0));
  if (fd < 0) throw E2eFailure("cannot open " + path);
  const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
  ::close(fd);
  if (put != static_cast<ssize_t>(bytes.size())) throw E2eFailure("cannot write " + path);
}

// Slot 1 holds the edited save; slot 2 another save with a player of its own.
void MakeGame(const TempGameDirectory& game) {
  WriteSingleSlotGame(game, PlayerSave(kSaveSize, kAnchor, 0x11));
  game.WriteFile("SAVE1/SAVETREE.DAT", PlayerSave(30000, 12000, 0x22));
}

struct SaveChange {
  const char* name;
  void (*change)(const TempGameDirectory& game);
  const char* why;  // as the message says it
  std::string place = kAtOpen;
};

void PrintTo(const SaveChange& change, std::ostream* out) { *out << change.name; }

const SaveChange kSaveChanges[] = {
    {"ReplacedByAnotherSlotsFile",
     [](const TempGameDirectory& game) {
       ASSERT_EQ(::rename((game.Path() + "SAVE1/SAVETREE.DAT").c_str(), SavePath(game).c_str()), 0);
     },
     "another file is there now"},
    {"Truncated",
     [](const TempGameDirectory& game) { ASSERT_EQ(::truncate(SavePath(game).c_str(), 15000), 0); },
     "its size is 15000 bytes, not 20000"},
    {"ShiftedByThreeBytes",
     [](const TempGameDirectory& game) {
       std::vector<std::uint8_t> shifted = {'a', 'b', 'c'};
       const std::vector<std::uint8_t> old = game.ReadFile("SAVE0/SAVETREE.DAT");
       shifted.insert(shifted.end(), old.begin(), old.end());
       WriteInPlace(SavePath(game), shifted, 0, true);
     },
     "its size is 20003 bytes, not 20000"},
    {"SwappedForALinkToAnotherFile",
     [](const TempGameDirectory& game) {
       const std::string link = game.Path() + "SAVE0/link.tmp";
       ASSERT_EQ(::symlink("../SAVE1/SAVETREE.DAT", link.c_str()), 0);
       ASSERT_EQ(::rename(link.c_str(), SavePath(game).c_str()), 0);
     },
     "another file is there now"},
    // Another program wrote a byte far from the record: same size, its own time.
    {"RewrittenInPlaceWithTheSameSize",
     [](const TempGameDirectory& game) {
       timespec modified = ModifiedTime(SavePath(game));
       WriteInPlace(SavePath(game), {0x12}, 100, false);
       modified.tv_sec -= 3600;
       SetModifiedTime(SavePath(game), modified);
     },
     "it was written by another program"},
    // The player's trigger byte changed, size and time as before: only the
    // record's pattern shows it.
    {"RecordPokedKeepingSizeAndTime",
     [](const TempGameDirectory& game) {
       const timespec modified = ModifiedTime(SavePath(game));
       WriteInPlace(SavePath(game), {0x05}, kTriggerByte, false);
       SetModifiedTime(SavePath(game), modified);
     },
     "no record is at byte 12000 any more",
     kAtTriggerByte},
};

std::string SaveChangedMessage(const std::string& why, const std::string& place = kAtOpen) {
  return "Runtime error 120 at " + place + " (the save changed since it was read: " + why + "; nothing was written).";
}

class SaveChangedTest : public ::testing::TestWithParam<SaveChange> {};

TEST_P(SaveChangedTest, StoreWritesNothingAndEndsWithRuntimeError120) {
  const SaveChange& param = GetParam();
  TempGameDirectory game;
  MakeGame(game);

  TmuxSession session(game.Path(), 25);
  OpenSlotOneAndAppendToGold(session, kGold, '7');
  param.change(game);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const FileTree changed = SnapshotTree(game.Path());
  session.Choose("0");

  EXPECT_EQ(session.WaitForExit(), 120);
  std::vector<Line> lastScreen = MainMenuRows("Lyra Venn", "Spellsword");
  lastScreen.emplace_back("0");
  lastScreen.emplace_back("");
  lastScreen.emplace_back(SaveChangedMessage(param.why, param.place));
  ExpectPaneAfterExit(session, 25, lastScreen);
  ExpectTerminalRestored(session);
  // Nothing written: not the save, not the other slot, not a link's
  // target, and no backup made.
  EXPECT_EQ(TreeDifferences(changed, SnapshotTree(game.Path())), "");
}

INSTANTIATE_TEST_SUITE_P(SaveChanges, SaveChangedTest, ::testing::ValuesIn(kSaveChanges),
                         [](const ::testing::TestParamInfo<SaveChange>& caseInfo) { return caseInfo.param.name; });

// The items' store at "0" in the item editor checks the save as the
// player's does: a copy of the very same bytes put in its place is another
// file, and nothing is written into it.
TEST(SaveChangedUnderItems, ItemStoreWritesNothingIntoAnIdenticalCopy) {
  TempGameDirectory game;
  std::vector<ItemFields> items(2);
  items[0] = {.name = "Steel Longsword", .itemClass = 3, .itemSubtype = 7, .itemValue = 360, .idByte = 4,
              .quality = 700, .maxQuality = 1000, .pictureIndex = 131, .pictureGroup = 103, .weight = 36};
  items[1] = {.name = "Ruby", .itemClass = 14, .itemValue = 500, .idByte = 1, .quality = 20, .maxQuality = 20,
              .pictureIndex = 25, .pictureGroup = 100, .weight = 1};
  const ItemGame made = MakeItemGame(game, items, {brimlo::test::kOwnedItemTrigger, brimlo::test::kOwnedItemTrigger}, 0);
  game.WriteFile("copy.dat", made.bytes);

  TmuxSession session(game.Path(), 25);
  OpenSlotOneMainMenu(session);
  session.Choose("9");
  session.WaitForRow(3, "1. Name         Steel Longsword");
  session.WaitForCursor(1, 21);
  session.Choose("4");
  session.WaitForCursor(17 + 3, 6);
  session.PressRepeated("BSpace", 3);
  session.Type("900");
  session.Press({"Enter"});
  session.WaitForRowStart(6, "4. Quality      900 ");
  session.WaitForCursor(1, 21);

  ASSERT_EQ(::rename((game.Path() + "copy.dat").c_str(), SavePath(game).c_str()), 0);
  const FileTree changed = SnapshotTree(game.Path());
  session.Choose("0");

  EXPECT_EQ(session.WaitForExit(), 120);
  const PaneRows pane = session.JoinedLines();
  ASSERT_GE(pane.size(), 2u) << FormatRows(pane);
  EXPECT_EQ(pane[pane.size() - 2], SaveChangedMessage("another file is there now")) << FormatRows(pane);
  EXPECT_EQ(pane.back(), kShellPrompt) << FormatRows(pane);
  ExpectTerminalRestored(session);
  EXPECT_EQ(TreeDifferences(changed, SnapshotTree(game.Path())), "");
  EXPECT_EQ(ByteDifferences(made.bytes, game.ReadFile("SAVE0/SAVETREE.DAT"), made.anchors[0]), "");
}

// A save that is a symbolic link to a file elsewhere when the run starts is
// edited through it: the target gets the new gold, the link stays a link,
// and the backup beside the link holds the save as it was.
TEST(LinkedSave, EditIsWrittenIntoTheLinksTarget) {
  TempGameDirectory game;
  TempGameDirectory elsewhere;
  const std::vector<std::uint8_t> original = PlayerSave(kSaveSize, kAnchor, 0x11);
  elsewhere.WriteFile("real.dat", original);
  game.WriteFile("SAVE0/SAVENAME.TXT", std::string("Test save\0", 10));
  const std::string target = elsewhere.Path() + "real.dat";
  ASSERT_EQ(::symlink(target.c_str(), SavePath(game).c_str()), 0);

  TmuxSession session(game.Path(), 25);
  OpenSlotOneAndAppendToGold(session, kGold, '7');
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);

  std::vector<std::uint8_t> expected = original;
  const std::uint32_t gold = 5007;
  for (int i = 0; i < 4; ++i) expected[kAnchor + kGoldOffset + i] = static_cast<std::uint8_t>(gold >> (8 * i));
  EXPECT_EQ(ByteDifferences(expected, elsewhere.ReadFile("real.dat"), kAnchor), "");
  const FileTree after = SnapshotTree(game.Path());
  EXPECT_EQ(after.at("SAVE0/SAVETREE.DAT"), "link " + target);
  EXPECT_EQ(ByteDifferences(original, game.ReadFile("SAVE0/SAVETREE.BAK"), kAnchor), "");
  EXPECT_EQ(SnapshotTree(elsewhere.Path()).size(), 1u) << "files were added beside the link's target";
}

}  // namespace
}  // namespace brimlo::e2e
