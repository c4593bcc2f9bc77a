// A disk that does not take the store's writes: the program runs under a
// file size limit far below the player's record, so that every write of the
// store is refused. It ends with runtime error 101, below its last screen,
// with the terminal as it was found and the save unchanged.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"
#include "generated_save.h"
#include "save_bytes.h"

namespace brimlo::e2e {
namespace {

using brimlo::test::SaveBuilder;

TEST(RefusedWrite, StoreEndsWithRuntimeError101) {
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

}  // namespace
}  // namespace brimlo::e2e
