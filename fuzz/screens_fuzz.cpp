// Fuzzes the screen and its terminal drawing.
//
// Input: two bytes give the terminal's rows and columns, then a stream of
// operations (write, write a line, move the cursor, take a character back,
// clear, read a line from keys, show a frame, resize the terminal, a frame
// cut short). Every operation is also done on a plain reference grid kept
// here, and the console's grid and cursor must match it. Every frame
// RenderTerminalFrame makes is replayed on the tests' model of a terminal
// (tests/support/terminal_model.h: the few escape sequences the renderer may
// send, UTF-8 glyphs, pending wrap at the last column, scrolling at the
// bottom line), which must find no fault in it and then show exactly the
// part of the grid that holds the cursor, with the cursor where the
// screen's is; a frame that does not draw every line hides or shows the
// cursor only where its showing changes. The bytes that leave a drawn screen must put the
// cursor at column 1 below everything shown, also after a frame cut short.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/runtime_error.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "fuzz_support.h"
#include "terminal_model.h"
#include "test_console.h"

namespace brimlo {
namespace {

using fuzz::Violated;

struct InputReader {
  std::string_view rest;
  bool Empty() const { return rest.empty(); }
  std::uint8_t Byte() {
    if (rest.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);
    return byte;
  }
  std::string_view Take(std::size_t count) {
    const std::string_view taken = rest.substr(0, count);
    rest.remove_prefix(taken.size());
    return taken;
  }
};

// The DOS console's rules, written out plainly: the grid and cursor every
// operation must leave.
struct ReferenceGrid {
  std::vector<std::string> rows = std::vector<std::string>(kScreenRows, std::string(kScreenColumns, ' '));
  int x = 1;
  int y = 1;

  void NextRow() {
    x = 1;
    if (y < kScreenRows) {
      ++y;
      return;
    }
    rows.erase(rows.begin());
    rows.push_back(std::string(kScreenColumns, ' '));
  }
  void Put(char c) {
    rows[y - 1][x - 1] = c;
    if (x == kScreenColumns) {
      NextRow();
    } else {
      ++x;
    }
  }
  void Clear() { *this = ReferenceGrid(); }
  void Goto(int toX, int toY) {
    if (toX >= 1 && toX <= kScreenColumns && toY >= 1 && toY <= kScreenRows) {
      x = toX;
      y = toY;
    }
  }
  void EraseBack() {
    if (x == 1 && y == 1) return;
    if (x == 1) {
      x = kScreenColumns;
      --y;
    } else {
      --x;
    }
    rows[y - 1][x - 1] = ' ';
  }
  // ReadLine on keys: the line it returns, or nullopt when the keys run out.
  std::optional<std::string> ReadLine(std::string_view keys) {
    std::string line;
    for (std::size_t at = 0; at < keys.size();) {
      const auto key = static_cast<std::uint8_t>(keys[at++]);
      if (key == 0) {
        if (at == keys.size()) return std::nullopt;
        ++at;
      } else if (key == kKeyEnter) {
        NextRow();
        return line;
      } else if (key == kKeyBackspace) {
        if (!line.empty()) {
          line.pop_back();
          EraseBack();
        }
      } else if (key >= 32 && key <= 126) {
        line += static_cast<char>(key);
        Put(static_cast<char>(key));
      }
    }
    return std::nullopt;
  }
  bool Matches(const Screen& screen) const {
    if (screen.x != x || screen.y != y) return false;
    for (int row = 1; row <= kScreenRows; ++row) {
      if (test::RowBytes(screen, row) != rows[row - 1]) return false;
    }
    return true;
  }
};

using test::DifferenceFromScreen;
using test::TerminalModel;

// The model's first fault, if any, is the renderer's.
void CheckNoFault(const TerminalModel& model) {
  if (!model.Fault().empty()) Violated(model.Fault().c_str());
}

// The window top the renderer must pick: kept while the cursor row stays in
// it, else row 1 when the cursor fits there, else moved just enough.
int ExpectedWindowTop(int cursorRow, int windowRows, int windowTop) {
  if (windowRows >= kScreenRows) return 1;
  windowTop = std::clamp(windowTop, 1, kScreenRows - windowRows + 1);
  if (cursorRow >= windowTop && cursorRow < windowTop + windowRows) return windowTop;
  if (cursorRow <= windowRows) return 1;
  return cursorRow < windowTop ? cursorRow : cursorRow - windowRows + 1;
}

// The host terminal as the fuzzer drives it: the last screen drawn, its
// window top, and whether the model shows it (false after a resize or a
// frame cut short, so the next frame is drawn whole).
struct DrawnTerminal {
  TerminalModel model{kScreenRows, kScreenColumns};
  TerminalCursor cursor;
  int termRows = kScreenRows;
  int termCols = kScreenColumns;
  int windowTop = 1;
  std::optional<Screen> lastDrawn;
  bool inStep = true;  // the model shows lastDrawn, or is blank before the first frame

  int WindowRows() const { return std::clamp(termRows, 1, kScreenRows); }
  int WindowCols() const { return std::clamp(termCols, 1, kScreenColumns); }

  void CheckShows(const Screen& screen, bool showCursor) const {
    FUZZ_CHECK(windowTop >= 1 && windowTop + WindowRows() - 1 <= kScreenRows, "the window reaches past the grid");
    FUZZ_CHECK(screen.y >= windowTop && screen.y < windowTop + WindowRows(), "the window does not hold the cursor");
    const std::string difference =
        DifferenceFromScreen(model, screen, windowTop, WindowRows(), WindowCols(), showCursor);
    if (!difference.empty()) Violated(difference.c_str());
  }

  void Draw(const Screen& screen, bool showCursor) {
    const Screen* last = inStep && lastDrawn ? &*lastDrawn : nullptr;
    const int expectedTop = ExpectedWindowTop(screen.y, WindowRows(), windowTop);
    const bool windowStays = expectedTop == windowTop;
    const bool wasShown = model.CursorShown();
    const std::string frame = RenderTerminalFrame(last, screen, termRows, termCols, windowTop, cursor, showCursor);
    FUZZ_CHECK(windowTop == expectedTop, "the window top moved other than the contract says");
    // A frame that does not draw every line hides the cursor only when it
    // must end hidden, and shows it only when it was hidden.
    if (last != nullptr && windowStays) {
      FUZZ_CHECK((frame.find("\x1b[?25l") != std::string::npos) == (wasShown && !showCursor),
                 "a small frame that hides the cursor needlessly, or leaves it shown");
      FUZZ_CHECK((frame.find("\x1b[?25h") != std::string::npos) == (!wasShown && showCursor),
                 "a small frame that shows the cursor needlessly, or leaves it hidden");
    }
    model.Feed(frame);
    CheckNoFault(model);
    FUZZ_CHECK(model.AtRest(), "a frame that ends inside a glyph or a sequence");
    FUZZ_CHECK(cursor.shown == showCursor, "the cursor left shown other than the frame says");
    CheckShows(screen, showCursor);
    lastDrawn = screen;
    inStep = true;
  }

  // The leaving bytes must put the cursor at column 1 of the line below the
  // lowest line showing anything, every line from it down blank.
  void CheckLeftBelow(int lowestBefore) const {
    FUZZ_CHECK(model.CursorShown(), "the leaving bytes leave the cursor hidden");
    FUZZ_CHECK(model.CursorColumn() == 1, "the leaving bytes leave the cursor off column 1");
    for (int line = model.CursorLine(); line <= model.Rows(); ++line) {
      FUZZ_CHECK(model.LineBlank(line), "something drawn stands on or below the line left for the shell");
    }
    if (lowestBefore >= 0) {
      FUZZ_CHECK(model.CursorLine() + model.Scrolled() == lowestBefore + 1, "the leaving bytes left the wrong line");
    }
  }

  int LowestInkLine() const {
    for (int line = model.Rows(); line >= 1; --line) {
      if (!model.LineBlank(line)) return line;
    }
    return 0;
  }

  void Leave() {
    if (!lastDrawn || !inStep) return;
    const int cursorLine = lastDrawn->y - windowTop + 1;
    const int lowest = std::max(LowestInkLine(), cursorLine);
    const int scrolled = model.Scrolled();
    model.Feed(RenderLeavingBytesAt(TerminalLeavingLine(*lastDrawn, termRows, termCols, windowTop)));
    CheckNoFault(model);
    FUZZ_CHECK(model.AtRest(), "leaving bytes that end inside a sequence");
    CheckLeftBelow(lowest + scrolled);
  }

  // A frame that stops after `cut` of its bytes, then the way out the host
  // keeps ready while it draws: below the lower of the two screens.
  void DrawCutShort(const Screen& screen, std::size_t cutSeed) {
    if (!inStep) return;
    const Screen* last = lastDrawn ? &*lastDrawn : nullptr;
    const int lastTop = windowTop;
    const std::string frame = RenderTerminalFrame(last, screen, termRows, termCols, windowTop, cursor, true);
    int leavingLine = TerminalLeavingLine(screen, termRows, termCols, windowTop);
    if (last != nullptr) leavingLine = std::max(leavingLine, TerminalLeavingLine(*last, termRows, termCols, lastTop));
    const std::string leaving = RenderLeavingBytesAt(leavingLine);
    model.Feed(std::string_view(frame).substr(0, cutSeed % (frame.size() + 1)), true);
    model.Feed(leaving, true);
    CheckNoFault(model);
    FUZZ_CHECK(model.AtRest(), "leaving bytes that end inside a sequence");
    CheckLeftBelow(-1);
    Unknown();
  }

  // The terminal shows something else now (a resize reflowed it, a shell
  // wrote on it): the next frame must clear and draw everything.
  void Unknown() {
    model.Scribble();
    inStep = false;
  }

  void Resize(int rows, int cols) {
    termRows = rows;
    termCols = cols;
    model = TerminalModel(rows, cols);
    Unknown();
  }
};

// The plain-text frame holds each row up to its last glyph that is not a
// blank, down to the lower of the last such row and the cursor row, then a
// form feed line.
void CheckPlainFrame(const Screen& screen) {
  std::string expected;
  int lastRow = screen.y;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (const std::uint8_t cell : screen.cells[row - 1]) {
      if (!IsBlankGlyph(cell)) lastRow = std::max(lastRow, row);
    }
  }
  for (int row = 1; row <= lastRow; ++row) {
    int length = kScreenColumns;
    while (length > 0 && IsBlankGlyph(screen.cells[row - 1][length - 1])) --length;
    for (int column = 0; column < length; ++column) expected += Cp437Glyph(screen.cells[row - 1][column]);
    expected += '\n';
  }
  expected += "\f\n";
  FUZZ_CHECK(RenderPlainFrame(screen) == expected, "the plain frame differs from the screen");
}

enum class Operation { kWrite, kWriteLine, kGoto, kEraseBack, kClear, kReadLine, kShow, kResize, kCutShort, kCount };

void RunOne(std::string_view data) {
  InputReader in{data};
  auto terminal = std::make_shared<DrawnTerminal>();
  terminal->termRows = 1 + in.Byte() % 30;
  terminal->termCols = 1 + in.Byte() % 100;
  terminal->model = TerminalModel(terminal->termRows, terminal->termCols);  // blank, as a fresh terminal
  ReferenceGrid reference;

  Console console;
  auto lastShown = std::make_shared<Screen>();
  console.present = [terminal, lastShown](const Screen& screen, Frame frame) {
    *lastShown = screen;
    terminal->Draw(screen, frame == Frame::kAwaitingKey);
  };

  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    const auto operation = static_cast<Operation>(in.Byte() % static_cast<int>(Operation::kCount));
    switch (operation) {
      case Operation::kWrite:
      case Operation::kWriteLine: {
        const std::string_view text = in.Take(in.Byte() % 200);
        for (const char c : text) reference.Put(c);
        if (operation == Operation::kWriteLine) {
          reference.NextRow();
          WriteLine(console, text);
        } else {
          Write(console, text);
        }
        break;
      }
      case Operation::kGoto: {
        const int x = static_cast<int>(in.Byte()) - 40;
        const int y = static_cast<int>(in.Byte()) - 100;
        reference.Goto(x, y);
        GotoXY(console, x, y);
        break;
      }
      case Operation::kEraseBack:
        reference.EraseBack();
        EraseBack(console);
        break;
      case Operation::kClear:
        reference.Clear();
        ClearScreen(console);
        break;
      case Operation::kReadLine: {
        const std::string_view keys = in.Take(in.Byte() % 64);
        const std::optional<std::string> expected = reference.ReadLine(keys);
        console.readKey = test::MakeTestConsole(keys).readKey;
        std::optional<std::string> line;
        try {
          line = ReadLine(console);
        } catch (const RuntimeError& error) {
          FUZZ_CHECK(error.code == kReadPastEnd && error.place == test::kEndOfKeysPlace,
                     "a runtime error other than the end of the keys");
        }
        FUZZ_CHECK(line == expected, "ReadLine returned another line than typed");
        if (line) {
          // As Enter was awaited, the line stood right before the cursor, as
          // far back as the grid reaches.
          const std::size_t cursor =
              static_cast<std::size_t>((lastShown->y - 1) * kScreenColumns + (lastShown->x - 1));
          const std::size_t shown = std::min(line->size(), cursor);
          for (std::size_t i = 0; i < shown; ++i) {
            const std::size_t cell = cursor - shown + i;
            FUZZ_CHECK(lastShown->cells[cell / kScreenColumns][cell % kScreenColumns] ==
                           static_cast<std::uint8_t>((*line)[line->size() - shown + i]),
                       "the typed line is not echoed right before the cursor");
          }
        }
        break;
      }
      case Operation::kShow: {
        const std::uint8_t kind = in.Byte() % 3;
        if (kind == 0) {
          console.present(console.screen, Frame::kAwaitingKey);
        } else if (kind == 1) {
          ShowProgress(console);
        } else {
          ShowFinalScreen(console);
        }
        break;
      }
      case Operation::kResize: {
        const int rows = 1 + in.Byte() % 30;
        const int cols = 1 + in.Byte() % 100;
        terminal->Resize(rows, cols);
        break;
      }
      case Operation::kCutShort:
        terminal->DrawCutShort(console.screen, in.Byte() * 37u + in.Byte());
        break;
      case Operation::kCount:
        break;
    }
    FUZZ_CHECK(console.screen.x >= 1 && console.screen.x <= kScreenColumns && console.screen.y >= 1 &&
                   console.screen.y <= kScreenRows,
               "cursor outside the 80 x 25 grid");
    FUZZ_CHECK(reference.Matches(console.screen), "the grid or cursor differs from the console's rules");
  }
  CheckPlainFrame(console.screen);
  ShowFinalScreen(console);
  terminal->Leave();
}

}  // namespace
}  // namespace brimlo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  brimlo::RunOne(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
