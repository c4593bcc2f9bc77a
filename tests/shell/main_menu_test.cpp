#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include "character/character_header.h"
#include "record_screen_test.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

CharacterRecord Player() {
  CharacterRecord player;
  player.name = "Lyrae";
  player.className = "Bard";
  return player;
}

// The main menu as a screen on the player's record; the menu itself never
// opens the save, so its path is not used.
void MainMenu(Console& console, CharacterRecord& player) {
  brimlo::Save save("unused", SystemHost(), false);
  RunMainMenu(console, save, player);
}

TEST(MainMenuTest, HeaderAndMenuLines) {
  Console console;
  EXPECT_EQ(RunScreen(MainMenu, "0\r", Player(), console), Player());
  const std::vector<std::string> rows = {
      "Brimlo v2.0f by Quenwick", "Name:      Lyrae ", "Class:     Bard ", " ",
      "Which do you wish to edit (0 to exit)", "1. Player info", "2. Player Attributes",
      "3. Important skills", "4. Skill info", "5. Skill use Counters",
      "6. Advantages and Disadvantages", "7. Save Game Variables", "8. Monster Editor",
      "9. Item Editor", "0"};
  ExpectRows(console, 1, rows);
}

// A name or class read from the save past its row is cut at column 80, so
// the menu's rows stay where they are.
TEST(MainMenuTest, ALongNameOrClassKeepsTheMenuInPlace) {
  CharacterRecord player = Player();
  player.name = std::string(101, 'N');
  player.className = std::string(75, 'C');
  Console console;
  RunScreen(MainMenu, "0\r", player, console);
  ExpectRows(console, 2, {"Name:      " + std::string(69, 'N'), "Class:     " + std::string(69, 'C'), " ",
                          "Which do you wish to edit (0 to exit)"});
}

TEST(MainMenuTest, RejectedLinesWaitBelowTheMenu) {
  Console console;
  // The menu text ends on row 14 and the choice is typed on row 15. A refused line stays where it
  // was typed and the next goes one row lower, so the cursor ends on row 17.
  RunScreenUntilKeysEnd(MainMenu, "x\rA1\r", Player(), console);  // input ends while it waits
  ExpectRows(console, 15, {"x", "A1"});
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
    SCOPED_TRACE(c.key);
    Console console;
    RunScreenUntilKeysEnd(MainMenu, c.key + "\r", Player(), console);
    EXPECT_EQ(Row(console, c.row).substr(0, c.start.size()), c.start);
  }
}

TEST(MainMenuTest, ChangesShowInTheHeaderAtOnce) {
  Console console;
  // 1 opens the player info, 1 picks the name, five backspaces clear Lyrae, Mira is entered, and 0
  // returns to the main menu, where the keys run out.
  const CharacterRecord player = RunScreenUntilKeysEnd(MainMenu, "1\r1\r\b\b\b\b\bMira\r0\r", Player(), console);
  EXPECT_EQ(player.name, "Mira");
  // Mira is one letter shorter than Lyrae, so a leftover e would show up here.
  EXPECT_EQ(RowBytes(console.screen, 2), Padded("Name:      Mira "));
}

}  // namespace
}  // namespace brimlo::test
