// The terminal presenter's frames replayed on a model of a terminal: each
// must leave the terminal showing its screen exactly, and take about as few
// bytes as the cells that changed and the moves to them need.
#include "console/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "generated_save.h"
#include "savefile/host.h"
#include "shell/start_up.h"
#include "temp_game_directory.h"
#include "terminal_model.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

constexpr std::string_view kHide = "\x1b[?25l";
constexpr std::string_view kShow = "\x1b[?25h";

// Writes text from column x of row y, leaving the cursor after it.
void PutAt(Screen& screen, int x, int y, std::string_view text) {
  MoveCursor(screen, x, y);
  for (const char c : text) PutByte(screen, static_cast<std::uint8_t>(c));
}

// A main menu: a few rows of text, the cursor where the choice is typed.
Screen Menu() {
  Screen screen;
  const std::string_view rows[] = {
      "Brimlo v2.0f by Quenwick", "Name:      Lyra Venn", "Class:     Spellsword", " ",
      "Which do you wish to edit (0 to exit)", "1. Player info", "2. Player Attributes", "9. Item Editor",
  };
  int row = 1;
  for (const std::string_view text : rows) PutAt(screen, 1, row++, text);
  MoveCursor(screen, 1, 10);
  return screen;
}

// Record `number` of a browser: a heading, labelled values on many rows
// (each a little different from record to record), a bar of block glyphs,
// and the choice line with the cursor below it.
Screen Record(int number, int cursorRow = 21) {
  Screen screen;
  PutAt(screen, 1, 1, "Which do you Want to Change (0 to Exit)");
  PutAt(screen, 1, 2, "Item number " + std::to_string(number) + " out of  40  Item is owned by Player");
  const std::string_view labels[] = {"Name", "Class", "Subtype", "Value", "Quality", "Max quality",
                                     "Picture", "Material", "Color", "Weight", "Points"};
  int row = 3;
  for (const std::string_view label : labels) {
    std::string line = std::to_string(row - 2) + ". " + std::string(label);
    line.resize(16, ' ');
    PutAt(screen, 1, row, line + std::to_string(number * 37 + row * 11));
    ++row;
  }
  PutAt(screen, 40, 5, std::string(static_cast<std::size_t>(number % 7 + 3), '\xB1'));
  PutAt(screen, 1, 19, "N. Next item   P. Previous item");
  MoveCursor(screen, 1, cursorRow);
  return screen;
}

// The attribute screen: values in column 23, the cursor after Strength's.
Screen Attributes(int strength) {
  Screen screen;
  PutAt(screen, 1, 1, "Which do you Want to Change (0 to Exit)");
  const std::string_view labels[] = {"1. Strength:", "2. Intelligence:", "3. Willpower:", "4. Agility:"};
  int row = 3;
  for (const std::string_view label : labels) {
    PutAt(screen, 1, row, label);
    PutAt(screen, 23, row, std::to_string(row == 3 ? strength : 40 + row));
    ++row;
  }
  MoveCursor(screen, 23 + static_cast<int>(std::to_string(strength).size()), 3);
  return screen;
}

// What a key typed into a field does to the screen.
void Type(Screen& screen, char c) { PutByte(screen, static_cast<std::uint8_t>(c)); }
void Backspace(Screen& screen) {
  --screen.x;
  screen.cells[static_cast<std::size_t>(screen.y - 1)][static_cast<std::size_t>(screen.x - 1)] = ' ';
}

struct Step {
  std::function<void(Screen&)> change;  // done on the last screen
  bool showCursor = true;
};

struct Script {
  const char* name;
  int rows;
  int cols;
  std::vector<Step> steps;
};

TEST(TerminalFramesTest, EveryFrameLeavesTheTerminalShowingItsScreen) {
  const auto shows = [](Screen made) { return [made](Screen& s) { s = made; }; };
  const Script scripts[] = {
      {"first frame", 25, 80, {{shows(Menu())}}},
      {"echo of a typed character",
       25,
       80,
       {{shows(Menu())}, {[](Screen& s) { Type(s, '2'); }}, {[](Screen& s) { PutAt(s, 9, 1, "v2.1f"); }}}},
      {"field edited",
       25,
       80,
       {{shows(Attributes(55))},
        {Backspace},
        {Backspace},
        {[](Screen& s) { Type(s, '7'); }},
        {[](Screen& s) { Type(s, '0'); }},
        {[](Screen& s) { PutAt(s, 1, 20, "Choice: "); }}}},
      {"next record in a browser",
       25,
       80,
       {{shows(Record(1))}, {shows(Record(2))}, {shows(Record(3))}, {shows(Record(12))}, {shows(Record(9))}}},
      {"20-row window",
       20,
       80,
       {{shows(Record(1, 22))},
        {shows(Record(2, 22))},
        {[](Screen& s) { MoveCursor(s, 1, 1); }},
        {[](Screen& s) { PutAt(s, 10, 3, "moved"); }},
        {[](Screen& s) { MoveCursor(s, 5, 25); }}}},
      {"60-column terminal",
       25,
       60,
       {{[](Screen& s) {
          for (int row = 1; row <= 6; ++row) PutAt(s, 1, row, std::string(80, static_cast<char>('a' + row)));
          MoveCursor(s, 70, 3);
        }},
        {[](Screen& s) { PutAt(s, 50, 2, "0123456789012345678901"); }},
        {[](Screen& s) { PutAt(s, 61, 4, "beyond the edge"); }},
        {[](Screen& s) { PutAt(s, 59, 5, "  "); }}}},
      {"rows that become shorter or blank",
       25,
       80,
       {{shows(Record(1))},
        {[](Screen& s) {
          PutAt(s, 10, 3, std::string(71, ' '));
          PutAt(s, 1, 4, std::string(80, ' '));
          PutAt(s, 19, 6, "  ");
          PutAt(s, 1, 12, "text on a blank row");
          MoveCursor(s, 1, 21);
        }},
        {[](Screen& s) { PutAt(s, 2, 2, std::string(60, ' ')); }}}},
      {"change in column 80",
       25,
       80,
       {{[](Screen& s) {
          PutAt(s, 1, 5, std::string(80, '='));
          MoveCursor(s, 1, 7);
        }},
        {[](Screen& s) { PutAt(s, 80, 5, "#"); }},
        {[](Screen& s) {
          PutAt(s, 79, 5, "\xDB\xDB");
          PutAt(s, 1, 6, "next");
        }},
        {[](Screen& s) { MoveCursor(s, 80, 5); }},
        {[](Screen& s) { PutAt(s, 79, 6, "xy"); }}}},
      {"progress while the cursor is hidden",
       25,
       80,
       {{shows(Menu())},
        {[](Screen& s) { PutAt(s, 1, 12, "Searching  10%"); }, false},
        {[](Screen& s) { PutAt(s, 12, 12, "55%"); }, false},
        {[](Screen& s) {
          PutAt(s, 12, 12, "   ");
          MoveCursor(s, 1, 13);
        }}}},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    DrawnModel drawn(script.rows, script.cols);
    Screen screen;
    for (std::size_t step = 0; step < script.steps.size(); ++step) {
      SCOPED_TRACE("step " + std::to_string(step + 1));
      script.steps[step].change(screen);
      drawn.Draw(screen, script.steps[step].showCursor);
      EXPECT_EQ(drawn.Difference(), "");
    }
  }
}

// A typed character's echo is that character; the cursor is hidden only
// for a frame that draws every line, or one that must end with it hidden.
TEST(TerminalFramesTest, EchoesSendTheCharacterAloneAndTheCursorIsHiddenOnlyWhenItMustBe) {
  DrawnModel drawn(25, 80);
  Screen screen = Attributes(55);
  std::string frame = drawn.Draw(screen, true);
  EXPECT_TRUE(frame.starts_with(kHide)) << frame;
  EXPECT_TRUE(frame.ends_with(kShow)) << frame;
  const struct {
    std::function<void(Screen&)> change;
    std::string_view frame;
  } echoes[] = {
      {[](Screen& s) { Type(s, '7'); }, "7"},
      {Backspace, "\b \b"},
      {Backspace, "\b \b"},
      {[](Screen& s) { Type(s, '-'); }, "-"},
  };
  for (const auto& echo : echoes) {
    echo.change(screen);
    EXPECT_EQ(drawn.Draw(screen, true), echo.frame);
    EXPECT_EQ(drawn.Difference(), "");
  }

  // A progress frame hides the cursor it finds shown, the next one finds
  // it hidden, and the frame that awaits a key again shows it.
  PutAt(screen, 1, 12, "Searching  10%");
  frame = drawn.Draw(screen, false);
  EXPECT_TRUE(frame.starts_with(kHide)) << frame;
  PutAt(screen, 12, 12, "60%");
  frame = drawn.Draw(screen, false);
  EXPECT_EQ(frame.find("\x1b[?25"), std::string::npos) << frame;
  MoveCursor(screen, 1, 20);
  frame = drawn.Draw(screen, true);
  EXPECT_EQ(frame, "\x1b[20H" + std::string(kShow));
  EXPECT_EQ(drawn.Difference(), "");
}

// The fewest bytes that bring the cursor from `from` to a column of a line:
// none when it stands there; else an absolute move (its numbers left out
// for 1), or from that line a backspace for each column back, the cursor
// forward, or a carriage return and then the cursor forward, or from the
// line above a carriage return and line feed and then the cursor forward.
std::size_t MoveBytes(const TerminalCursor& from, int line, int column) {
  if (from.line == line && from.column == column) return 0;
  const auto digits = [](int n) { return std::to_string(n).size(); };
  const auto forward = [&](int columns) -> std::size_t {
    return columns == 0 ? 0 : columns == 1 ? 3 : 3 + digits(columns);
  };
  std::size_t best = 3 + (line > 1 ? digits(line) : 0) + (column > 1 ? 1 + digits(column) : 0);
  if (from.line == line) {
    best = std::min(best, column > from.column ? forward(column - from.column)
                                               : static_cast<std::size_t>(from.column - column));
    best = std::min(best, 1 + forward(column - 1));
  }
  if (from.line != 0 && from.line == line - 1) best = std::min(best, 2 + forward(column - 1));
  return best;
}

// The bytes a frame of 25 x 80 cannot do without: the glyphs of the cells
// that change (from blanks for a frame from scratch), before each run of
// them the fewest bytes that move the cursor to it from the end of the run
// before, and for the changes in a row's blank tail no more than the move
// to the first of them and an erase to the row end; then the move to the
// screen's cursor when it is shown, and the cursor shown or hidden where
// that changes (always for a frame from scratch, which also clears the
// terminal).
std::size_t MinimumFrameBytes(const Screen* shown, const Screen& next, TerminalCursor cursor, bool showCursor) {
  std::size_t bytes = 0;
  if (shown == nullptr) {
    bytes += std::string_view("\x1b[H\x1b[2J").size();
    cursor = TerminalCursor{.shown = !showCursor, .line = 1, .column = 1};
  }
  for (int line = 1; line <= kScreenRows; ++line) {
    const auto& cells = next.cells[static_cast<std::size_t>(line - 1)];
    const auto changed = [&](int column) {
      const auto at = static_cast<std::size_t>(column - 1);
      return Cp437Glyph(cells[at]) != Cp437Glyph(shown == nullptr ? ' ' : shown->cells[static_cast<std::size_t>(line - 1)][at]);
    };
    // The glyphs of the changed cells from `first` to `last`, each run after its move.
    const auto send = [&](int first, int last, TerminalCursor& at) {
      std::size_t sent = 0;
      for (int column = first; column <= last; ++column) {
        if (!changed(column)) continue;
        sent += MoveBytes(at, line, column) + Cp437Glyph(cells[static_cast<std::size_t>(column - 1)]).size();
        at.line = column < kScreenColumns ? line : 0;
        at.column = column < kScreenColumns ? column + 1 : 0;
      }
      return sent;
    };
    int ink = kScreenColumns;
    while (ink > 0 && IsBlankGlyph(cells[static_cast<std::size_t>(ink - 1)])) --ink;
    bytes += send(1, ink, cursor);
    int tail = ink + 1;
    while (tail <= kScreenColumns && !changed(tail)) ++tail;
    if (tail > kScreenColumns) continue;
    TerminalCursor erased{.shown = cursor.shown, .line = line, .column = tail};
    const std::size_t erase = MoveBytes(cursor, line, tail) + std::string_view("\x1b[K").size();
    const std::size_t blanks = send(tail, kScreenColumns, cursor);
    if (erase < blanks) {
      bytes += erase;
      cursor = erased;
    } else {
      bytes += blanks;
    }
  }
  if (showCursor) bytes += MoveBytes(cursor, next.y, next.x);
  if (showCursor != cursor.shown) bytes += kShow.size();
  return bytes;
}

// A frame the program presented, and how many keys it had read by then.
struct PresentedFrame {
  Screen screen;
  Frame frame;
  int keysRead;
};

// The program itself, from the slot list: open the save, step through 20
// items of the item browser, change the player's strength (its value taken
// back and retyped), leave. The bytes each key costs, against the fewest
// that could draw the same frames.
TEST(TerminalFramesTest, ASessionTakesLittleMoreThanTheChangedCellsAndTheirMoves) {
  TempGameDirectory game;
  const SaveRecipe recipe{.targetSize = 200 * 1024};
  game.WriteFile("SAVE0/SAVENAME.TXT", std::string("Before the vault\0", 17));
  game.WriteFile("SAVE0/SAVETREE.DAT", GenerateSave(recipe).bytes);
  std::string keys = "1\r9\r";
  for (int step = 0; step < 20; ++step) keys += "N\r";
  keys += "0\r2\r1\r";
  const std::size_t fieldKeys = keys.size();
  keys += std::string(std::to_string(recipe.player.attributes[0]).size(), '\b');
  keys += "70";
  const std::size_t fieldKeysEnd = keys.size();
  keys += "\r0\r0\r";

  auto log = std::make_shared<TestConsoleLog>();
  Console console = MakeTestConsole(keys, log);
  auto frames = std::make_shared<std::vector<PresentedFrame>>();
  console.present = [frames, log](const Screen& screen, Frame frame) {
    frames->push_back({screen, frame, log->keysRead});
  };
  ASSERT_EQ(RunStartUp(console, SystemHost(), {.gameDirectory = game.Path()}), 0);
  ShowFinalScreen(console);
  ASSERT_EQ(log->keysRead, static_cast<int>(keys.size()));

  DrawnModel drawn(kScreenRows, kScreenColumns);
  std::size_t sent = 0;
  std::size_t minimum = 0;
  std::vector<std::size_t> bytesAfterKey(keys.size() + 1, 0);
  for (const PresentedFrame& presented : *frames) {
    const bool showCursor = presented.frame == Frame::kAwaitingKey;
    minimum +=
        MinimumFrameBytes(drawn.lastDrawn ? &*drawn.lastDrawn : nullptr, presented.screen, drawn.cursor, showCursor);
    const std::string frame = drawn.Draw(presented.screen, showCursor);
    ASSERT_EQ(drawn.Difference(), "") << "after key " << presented.keysRead;
    sent += frame.size();
    bytesAfterKey[static_cast<std::size_t>(presented.keysRead)] += frame.size();
  }
  std::string echoes;
  for (std::size_t key = fieldKeys; key < fieldKeysEnd; ++key) {
    const std::size_t echo = bytesAfterKey[key + 1];
    echoes += (echoes.empty() ? "" : " ") + std::to_string(echo);
    EXPECT_LE(echo, 3u) << "the echo of key " << key;
  }
  const double ratio = static_cast<double>(sent) / static_cast<double>(minimum);
  const double perKey = static_cast<double>(sent) / static_cast<double>(keys.size());
  std::printf("terminal bytes: %zu for %zu keys (%.1f a key), %zu frames; the fewest %zu, ratio %.3f; "
              "echoes in the field: %s\n",
              sent, keys.size(), perKey, frames->size(), minimum, ratio, echoes.c_str());
  RecordProperty("bytes_per_key", std::to_string(perKey));
  RecordProperty("ratio_to_fewest", std::to_string(ratio));
  EXPECT_LE(ratio, 1.2);
}

}  // namespace
}  // namespace brimlo::test
