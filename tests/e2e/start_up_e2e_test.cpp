// Start-up in a real terminal: the slot list, opening a slot and leaving at
// once, and every way start-up refuses what it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "generated_save.h"
#include "save_bytes.h"

namespace brimlo::e2e {
namespace {

using brimlo::test::GenerateSave;
using brimlo::test::SaveBuilder;
using brimlo::test::SaveRecipe;

constexpr std::string_view kSearchHeading = "Searching for Player Data (this might take a while)";
constexpr std::string_view kNotFound = " The Specified Name was not found in the file";

// The slot list rows 1 to 10 for six slot lines.
std::vector<std::string> SlotListRows(const std::vector<std::string>& slotNames) {
  std::vector<std::string> rows = {std::string(kTitle), " ", "Which Save do you want to Change", " "};
  for (std::size_t i = 0; i < 6; ++i) {
    rows.push_back("  " + std::to_string(i + 1) + ". " + (i < slotNames.size() ? slotNames[i] : "") + " ");
  }
  return rows;
}

// Waits for the slot list and checks it row by row, with the cursor at the
// start of the line below it, where the slot key is typed.
void ExpectSlotList(TmuxSession& session, const std::vector<std::string>& slotNames) {
  const std::vector<std::string> rows = SlotListRows(slotNames);
  session.WaitForRow(10, rows[9]);
  session.WaitForCursor(1, 11);  // placed once the whole list is drawn
  const PaneRows pane = session.Screen();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(pane[i], TrimmedRight(rows[i])) << "slot list row " << i + 1 << "\n" << FormatRows(pane);
  }
}

std::vector<std::string> DemoSlotNames(const std::vector<DemoSlot>& slots) {
  std::vector<std::string> names;
  for (const DemoSlot& slot : slots) names.push_back(slot.saveName);
  return names;
}

// ---------------------------------------------------------------------------
// Opening a slot of the demo-like game and leaving with "0".

struct OpenAndLeaveCase {
  const char* name;
  int rows;
  std::size_t slot;  // index into the demo game's slots
  std::vector<std::string> rejectedLines;  // typed at the main menu before "0"
};

void PrintTo(const OpenAndLeaveCase& c, std::ostream* out) { *out << c.name; }

class OpenAndLeaveTest : public ::testing::TestWithParam<OpenAndLeaveCase> {};

TEST_P(OpenAndLeaveTest, ShowsTheHeaderAndLeavesEverythingAsItWas) {
  const OpenAndLeaveCase& param = GetParam();
  TempGameDirectory game;
  const std::vector<DemoSlot> slots = MakeDemoLikeGame(game);
  const DemoSlot& slot = slots.at(param.slot);
  const FileTree before = SnapshotTree(game.Path());

  TmuxSession session(game.Path(), param.rows);
  ExpectSlotList(session, DemoSlotNames(slots));
  session.Choose(slot.key);

  // The main menu under the header with the slot's player; a rejected line
  // stays on the screen and the next one is typed below it.
  std::vector<Line> menu = MainMenuRows(slot.playerName, slot.className);
  session.WaitForRow(2, "Name:      " + slot.playerName + " ");
  for (const std::string& line : param.rejectedLines) {
    session.Choose(line);
    menu.emplace_back(line);
  }
  // The window of a short terminal follows the cursor: the rows down to
  // the cursor's row, as many as fit.
  const int cursorRow = static_cast<int>(menu.size()) + 1;
  const int top = cursorRow > param.rows ? cursorRow - param.rows + 1 : 1;
  session.WaitForCursor(1, cursorRow - top + 1);
  const PaneRows pane = session.Screen();
  for (int line = 1; line <= param.rows && top + line - 2 < static_cast<int>(menu.size()); ++line) {
    EXPECT_TRUE(menu[static_cast<std::size_t>(top + line - 2)].Matches(pane[line - 1]))
        << "pane row " << line << " should be screen row " << top + line - 1 << ": "
        << menu[static_cast<std::size_t>(top + line - 2)].Describe() << "\n" << FormatRows(pane);
  }

  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  menu.emplace_back("0");
  menu.emplace_back("");  // the cursor's row, below the typed choice
  ExpectPaneAfterExit(session, param.rows, menu);
  ExpectTerminalRestored(session);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

INSTANTIATE_TEST_SUITE_P(
    DemoGame, OpenAndLeaveTest,
    ::testing::Values(OpenAndLeaveCase{"FirstSlot80x25", 25, 0, {}},
                      OpenAndLeaveCase{"FirstSlot80x24", 24, 0, {}},
                      // Ten rejected lines take the cursor to row 25.
                      OpenAndLeaveCase{"LowerCaseSlotAfterRejectedLines80x24", 24, 3,
                                       {"a", "Z", "x9", "", " 1", "-1", "?", "j", "kk", "m"}},
                      OpenAndLeaveCase{"SecondSlotAfterRejectedLines80x25", 25, 1,
                                       {"q", "", "b5", "w", "e", "r", "t", "y", "u", "i"}}),
    [](const ::testing::TestParamInfo<OpenAndLeaveCase>& caseInfo) { return std::string(caseInfo.param.name); });

// ---------------------------------------------------------------------------
// What start-up refuses: a message, the exit status, the terminal as it was
// and not one byte of the game directory changed.

using GameMaker = std::function<void(const TempGameDirectory&)>;

struct RefusedCase {
  const char* name;
  int rows;
  GameMaker makeGame;
  /// The names the slot list shows; none when start-up fails before it
  /// reads the slot key, which is then not typed.
  std::optional<std::vector<std::string>> slotNames;
  std::string slotLine;  // typed at the slot list
  int exitStatus;
  std::vector<Line> lastScreen;  // down to the cursor's row, then any message below it
};

const std::vector<Line> kErrorScreen = {"ERROR:", "The savegame is either empty or you are not running",
                                        "the program from the Daggerfall directory", ""};

std::vector<std::uint8_t> SaveWithPlayer(std::size_t size = 64 * 1024) {
  SaveRecipe recipe;
  recipe.targetSize = size;
  return GenerateSave(recipe).bytes;
}

void DemoGameOnly(const TempGameDirectory& game) { MakeDemoLikeGame(game); }

const std::vector<std::string> kDemoNames = {"Before the Mages Guild", "Wayrest docks", "Privateer's Hold",
                                             "Daggerfall at dusk"};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedStartTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedStartTest, SaysWhyAndChangesNothing) {
  const RefusedCase& param = GetParam();
  TempGameDirectory game;
  param.makeGame(game);
  const FileTree before = SnapshotTree(game.Path());

  TmuxSession session(game.Path(), param.rows);
  if (param.slotNames) {
    ExpectSlotList(session, *param.slotNames);
    session.Choose(param.slotLine);
  }
  EXPECT_EQ(session.WaitForExit(), param.exitStatus);
  ExpectPaneAfterExit(session, param.rows, param.lastScreen);
  ExpectTerminalRestored(session);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, RefusedStartTest,
    ::testing::Values(
        RefusedCase{"NoSaveDirectories", 25, [](const TempGameDirectory&) {}, std::vector<std::string>{}, "1",
                    0, kErrorScreen},
        RefusedCase{"SlotKeySeven", 24, DemoGameOnly, kDemoNames, "7", 0, kErrorScreen},
        RefusedCase{"EmptyLine", 25, DemoGameOnly, kDemoNames, "", 0, kErrorScreen},
        RefusedCase{"Letter", 24, DemoGameOnly, kDemoNames, "b", 0, kErrorScreen},
        RefusedCase{"SlotWithoutSave", 25, DemoGameOnly, kDemoNames, "6", 0, kErrorScreen},
        RefusedCase{"SaveOf3000Bytes", 25,
                    [](const TempGameDirectory& game) {
                      // A player pattern the scan never reaches: nothing is
                      // examined in a file this short.
                      SaveBuilder save(3000, 0x11);
                      save.Character(1000, brimlo::test::MakeSampleCharacter());
                      WriteSingleSlotGame(game, save.Data());
                    },
                    std::vector<std::string>{"Test save"}, "1", 0, {kSearchHeading, kNotFound, ""}},
        RefusedCase{"SaveWithoutPlayerPattern", 24,
                    [](const TempGameDirectory& game) {
                      SaveBuilder save(20000, 0x11);
                      // Near misses: a control byte in the name, a first
                      // name byte of zero, a fourth byte that is not zero.
                      save.Bytes(5000, std::string("\x04\0\0\0Lyra\x0AVenn", 13));
                      save.Bytes(6000, std::string("\x6A\0\0\0\0Lyra", 9));
                      save.Bytes(7000, std::string("\x04\0\0\x01Lyra Venn", 13));
                      WriteSingleSlotGame(game, save.Data());
                    },
                    std::vector<std::string>{"Test save"}, "1", 0,
                    // The last progress figure is the last multiple of 256
                    // up to the bound, 20000 - 3000.
                    {kSearchHeading, "", std::string("Searching Offset: 16896") + std::string(kNotFound), ""}},
        RefusedCase{"ReadOnlySave", 25,
                    [](const TempGameDirectory& game) {
                      WriteSingleSlotGame(game, SaveWithPlayer());
                      ASSERT_EQ(::chmod((game.Path() + "SAVE0/SAVETREE.DAT").c_str(), 0444), 0);
                    },
                    std::vector<std::string>{"Test save"}, "1", 5, {kSearchHeading, "", Line::RuntimeError(5, "SAVETREE.DAT")}},
        RefusedCase{"DirectoryNamedSaveTree", 24,
                    [](const TempGameDirectory& game) {
                      game.WriteFile("SAVE0/SAVENAME.TXT", std::string("Test save\0", 10));
                      game.MakeDirectory("SAVE0/SAVETREE.DAT");
                    },
                    std::vector<std::string>{"Test save"}, "1", 0, kErrorScreen},
        RefusedCase{"FifoNamedSaveTree", 25,
                    [](const TempGameDirectory& game) {
                      game.WriteFile("SAVE0/SAVENAME.TXT", std::string("Test save\0", 10));
                      ASSERT_EQ(::mkfifo((game.Path() + "SAVE0/SAVETREE.DAT").c_str(), 0644), 0);
                    },
                    std::vector<std::string>{"Test save"}, "1", 0, kErrorScreen},
        RefusedCase{"DirectoryNamedSaveName", 25,
                    [](const TempGameDirectory& game) {
                      game.WriteFile("SAVE0/SAVETREE.DAT", SaveWithPlayer());
                      game.MakeDirectory("SAVE0/SAVENAME.TXT");
                    },
                    // Start-up fails on the first slot line, before the slot key.
                    std::nullopt, "", 5,
                    {kTitle, " ", "Which Save do you want to Change", " ", "  1. ",
                     Line::RuntimeError(5, "SAVENAME.TXT")}}),
    [](const ::testing::TestParamInfo<RefusedCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace brimlo::e2e
