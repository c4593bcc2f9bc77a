// Bytes from the game's files reach the terminal only as the glyphs a DOS
// screen shows for them: a save name or a player name holding control bytes
// or escape sequences cannot drive the user's terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e_support.h"
#include "generated_save.h"

namespace brimlo::e2e {
namespace {

using brimlo::test::GenerateSave;
using brimlo::test::SaveRecipe;

// No cell of the pane has a colour or other attribute set.
void ExpectNoAttributes(const TmuxSession& session) {
  const std::string withAttributes = session.ScreenWithAttributes();
  EXPECT_EQ(withAttributes.find('\x1b'), std::string::npos)
      << "the pane has text attributes set:\n" << withAttributes;
}

TEST(SlotNameGlyphs, ControlAndHighBytesShowAsTheirGlyphs) {
  TempGameDirectory game;
  // No zero byte at all: the whole file is the name. ESC, BEL, LF, CR, TAB,
  // 0x80 and above each show as one glyph.
  game.WriteFile("SAVE0/SAVENAME.TXT", std::string("A\x01\x1b]2;pwned\x07\x1b[7mR\x80\xE1\xFE Z\x0A\x0D\x09q"));
  game.WriteFile("SAVE1/SAVENAME.TXT", std::string("Gwen's\0more", 11));
  const FileTree before = SnapshotTree(game.Path());

  TmuxSession session(game.Path(), 24);
  session.WaitForRow(10, "  6. ");
  session.WaitForCursor(1, 11);
  const PaneRows pane = session.Screen();
  EXPECT_EQ(pane[4], "  1. A☺←]2;pwned•←[7mRÇß■ Z◙♪○q") << FormatRows(pane);
  EXPECT_EQ(pane[5], "  2. Gwen's") << FormatRows(pane);
  ExpectNoAttributes(session);
  EXPECT_EQ(session.PaneTitle().find("pwned"), std::string::npos) << "the title became " << session.PaneTitle();

  session.Choose("x");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

TEST(PlayerNameGlyphs, EscapeBytesInTheNameShowAsArrows) {
  TempGameDirectory game;
  SaveRecipe recipe;
  recipe.targetSize = 64 * 1024;
  recipe.player.name = "Lyra Venn of Wayrest";  // 20 characters, the most the pattern takes
  brimlo::test::GeneratedSave save = GenerateSave(recipe);
  // The name runs on past its 20 characters up to the next zero byte:
  // a clear-screen and a reverse-video sequence.
  const std::string tail = "\x1b[2J\x1b[7m";
  std::copy(tail.begin(), tail.end(), save.bytes.begin() + save.playerAnchor + 20);
  save.bytes[static_cast<std::size_t>(save.playerAnchor) + 20 + tail.size()] = 0;
  WriteSingleSlotGame(game, save.bytes);
  const FileTree before = SnapshotTree(game.Path());

  TmuxSession session(game.Path(), 25);
  session.WaitForRow(10, "  6. ");
  session.Choose("1");
  const std::string shownName = "Lyra Venn of Wayrest←[2J←[7m";
  std::vector<Line> menu = MainMenuRows(shownName, recipe.player.className);
  session.WaitForCursor(1, 15);
  const PaneRows pane = session.Screen();
  for (std::size_t i = 0; i < menu.size(); ++i) {
    EXPECT_TRUE(menu[i].Matches(pane[i])) << "row " << i + 1 << " should be " << menu[i].Describe() << "\n"
                                          << FormatRows(pane);
  }
  ExpectNoAttributes(session);

  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  menu.emplace_back("0");
  menu.emplace_back("");
  ExpectPaneAfterExit(session, 25, menu);
  ExpectTerminalRestored(session);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

}  // namespace
}  // namespace brimlo::e2e
