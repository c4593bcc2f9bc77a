// A disk that does not take the store's writes: the program runs under a
// file size limit far below the player's record, so that every write of the
// store is refused. It ends with runtime error 101, below its last screen,
// with the terminal as it was found and the save unchanged. And one that
// takes part of the store's write: the limit inside the record, so the
// write is cut short there and the rest refused; the message says the save
// may be partly written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e_support.h"
#include "generated_save.h"
#include "save_bytes.h"
#include "savefile/character_record.h"

namespace brimlo::e2e {
namespace {

using brimlo::test::SaveBuilder;

TEST(RefusedWrite, StoreEndsWithRuntimeError101) {
  BRIMLO_POSIX_ONLY("ulimit -f");
  TempGameDirectory game;
  // The record spans anchor - 216 to anchor + 612, all of it well past the
  // limit of one block (512 or 1024 bytes, as the shell counts them).
  constexpr std::size_t kAnchor = 8000;
  brimlo::CharacterRecord player = brimlo::test::MakeSampleCharacter();
  player.gold = 500;
  SaveBuilder save(20000, 0x11);
  save.Character(kAnchor, player);
  WriteSingleSlotGame(game, save.Data());
  const FileTree before = SnapshotTree(game.Path());

  TmuxSession session(game.Path(), 25, "ulimit -f 1");
  OpenSlotOneAndAppendToGold(session, player.gold, '0');
  session.Choose("0");

  EXPECT_EQ(session.WaitForExit(), 101);
  std::vector<Line> lastScreen = MainMenuRows("Lyra Venn", "Spellsword");
  lastScreen.emplace_back("0");
  lastScreen.emplace_back("");
  lastScreen.push_back(Line::RuntimeError(101, "SAVETREE.DAT"));
  ExpectPaneAfterExit(session, 25, lastScreen);
  ExpectTerminalRestored(session);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

// The bytes of one block of the shell's "ulimit -f": 512 for some shells,
// 1024 for others. Found by what a limit of one block lets a write make.
std::size_t ShellLimitBlock(const TempGameDirectory& dir) {
  const std::string probe = dir.Path() + "limit-probe";
  const std::string command = "/bin/sh -c 'ulimit -f 1; trap \"\" XFSZ; head -c 4096 /dev/zero > " + probe +
                              "' 2>/dev/null";
  if (std::system(command.c_str()) == -1) return 0;
  const std::size_t size = dir.ReadFile("limit-probe").size();
  std::remove(probe.c_str());
  return size;
}

TEST(RefusedWrite, AStoreCutShortSaysTheSaveMayBePartlyWritten) {
  BRIMLO_POSIX_ONLY("ulimit -f");
  TempGameDirectory game;
  // The record spans 7784 to 8612; the limit of 8 KiB lies inside it, between
  // the gold (+133) and the class (+588), both edited, so the store's one
  // write crosses it. Without the backup, which the limit would stop.
  const std::size_t block = ShellLimitBlock(game);
  ASSERT_TRUE(block == 512 || block == 1024) << block;
  constexpr std::size_t kAnchor = 8000;
  constexpr std::size_t kLimit = 8 * 1024;
  brimlo::CharacterRecord player = brimlo::test::MakeSampleCharacter();
  player.gold = 500;
  SaveBuilder save(20000, 0x11);
  save.Character(kAnchor, player);
  WriteSingleSlotGame(game, save.Data());
  brimlo::CharacterRecord edited = player;
  edited.gold = 5000;
  edited.className += 's';
  SaveBuilder stored(20000, 0x11);
  stored.Character(kAnchor, edited);
  std::vector<std::size_t> changed;
  for (std::size_t at = 0; at < save.Data().size(); ++at) {
    if (save.Data()[at] != stored.Data()[at]) changed.push_back(at);
  }
  ASSERT_FALSE(changed.empty());
  ASSERT_LT(changed.front(), kLimit);
  ASSERT_GE(changed.back(), kLimit);

  TmuxSession session(game.Path(), 25, "ulimit -f " + std::to_string(kLimit / block), {"--no-backup"});
  OpenSlotOneAndAppendToGold(session, player.gold, '0');
  session.Choose("1");
  session.Choose("2");
  session.WaitForCursor(32 + static_cast<int>(player.className.size()), 4);
  session.Type("s");
  session.Press({"Enter"});
  session.WaitForRow(4, "2. Class                       " + edited.className);
  session.WaitForCursor(1, 17);
  session.Choose("0");
  session.WaitForRow(3, "Class:     " + edited.className);
  session.WaitForCursor(1, 15);
  session.Choose("0");

  EXPECT_EQ(session.WaitForExit(), 101);
  std::string pane;
  for (const std::string& line : session.JoinedLines()) pane += line + "\n";
  // The write from the first changed byte to the last is cut short at the
  // limit; the rest of it, from the limit on, is refused.
  const std::string message = "Runtime error 101 at Write of \"SAVE0/SAVETREE.DAT\", byte " +
                              std::to_string(kLimit) +
                              " (File too large); the save may be partly written, and no backup was made.";
  EXPECT_NE(pane.find(message), std::string::npos) << pane;
  ExpectTerminalRestored(session);
  // The bytes up to the limit are the new record's, the rest the old save's.
  std::vector<std::uint8_t> expected = save.Data();
  std::copy(stored.Data().begin(), stored.Data().begin() + kLimit, expected.begin());
  EXPECT_EQ(game.ReadFile("SAVE0/SAVETREE.DAT"), expected);
}

}  // namespace
}  // namespace brimlo::e2e
