#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include "character/character_header.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

CharacterRecord Player() {
  CharacterRecord player;
  player.name = "Lyrae";
  player.className = "Bard";
  return player;
}

TEST(MainMenuTest, HeaderAndMenuLines) {
  Console console = MakeTestConsole("0\r");
  CharacterRecord player = Player();
  RunMainMenu(console, "unused", player);
  const std::vector<std::string> rows = {
      "Brimlo v2.0f by Quenwick", "Name:      Lyrae ", "Class:     Bard ", " ",
      "Which do you wish to edit (0 to exit)", "1. Player info", "2. Player Attributes",
      "3. Important skills", "4. Skill info", "5. Skill use Counters",
      "6. Advantages and Disadvantages", "7. Save Game Variables", "8. Monster Editor",
      "9. Item Editor", "0"};
  for (int row = 1; row <= 15; ++row) {
    EXPECT_EQ(RowBytes(console.screen, row), Padded(rows[row - 1])) << row;
  }
  EXPECT_EQ(player, Player());
}

TEST(MainMenuTest, RejectedLinesWaitBelowTheMenu) {
  Console console = MakeTestConsole("x\rA1\r");
  CharacterRecord player = Player();
  EXPECT_ANY_THROW(RunMainMenu(console, "unused", player));  // input ends while it waits
  EXPECT_EQ(Row(console, 15), "x");
  EXPECT_EQ(Row(console, 16), "A1");
  EXPECT_EQ(WhereY(console), 17);
}

TEST(MainMenuTest, KeysOpenTheirScreensOnThePlayersRecord) {
  // Input ends while each screen waits, so the screen stays to be read.
  struct Case { std::string key; int row; std::string start; };
  for (const Case& c : {Case{"1", 3, "1. Name                        Lyrae"},
                        Case{"2", 3, "1. Strength:"}, Case{"3", 3, "Primary Skills"},
                        Case{"4", 12, "A. Deadric      0"}, Case{"5", 12, "A. Deaderic     0"},
                        Case{"6", 5, " Which Set do you wish to edit (0 to exit)"},
                        Case{"7", 10, "8. Gold                0"}}) {
    Console console = MakeTestConsole(c.key + "\r");
    CharacterRecord player = Player();
    EXPECT_ANY_THROW(RunMainMenu(console, "unused", player));
    EXPECT_EQ(Row(console, c.row).substr(0, c.start.size()), c.start) << c.key;
  }
}

TEST(MainMenuTest, ChangesShowInTheHeaderAtOnce) {
  Console console = MakeTestConsole("1\r1\r\b\b\b\b\bMira\r0\r");
  CharacterRecord player = Player();
  EXPECT_ANY_THROW(RunMainMenu(console, "unused", player));
  EXPECT_EQ(player.name, "Mira");
  EXPECT_EQ(RowBytes(console.screen, 2), Padded("Name:      Mira "));
}

}  // namespace
}  // namespace brimlo::test
