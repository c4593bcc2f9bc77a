#include "console/terminal.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "console/cp437.h"

namespace brimlo {
namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kClearTerminal = "\x1b[H\x1b[2J";
constexpr std::string_view kClearToRowEnd = "\x1b[K";
constexpr std::string_view kLineStart = "\r";
constexpr std::string_view kNextLineStart = "\r\n";

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The shortest absolute move: a line or column of 1 is left out, as the
// terminal takes a missing number for 1 ("ESC[H", "ESC[7H", "ESC[;9H").
std::string ShortCursorTo(int line, int column) {
  std::string move = "\x1b[";
  if (line > 1) move += std::to_string(line);
  if (column > 1) {
    move += ';';
    move += std::to_string(column);
  }
  move += 'H';
  return move;
}

std::string CursorForward(int columns) {
  std::string move = "\x1b[";
  if (columns > 1) move += std::to_string(columns);
  move += 'C';
  return move;
}

// The columns of a row up to its last non-blank one within the first cols.
int VisibleLength(const Screen& screen, int row, int cols) {
  const auto& cells = screen.cells[static_cast<std::size_t>(row - 1)];
  int end = cols;
  while (end > 0 && IsBlankGlyph(cells[static_cast<std::size_t>(end - 1)])) --end;
  return end;
}

// One line of the terminal as the frame must leave it: the glyph of each
// column, and which columns the terminal may show otherwise.
struct LineToDraw {
  int line = 0;
  int cols = 0;
  std::array<std::string_view, kScreenColumns> glyphs{};
  std::array<bool, kScreenColumns> changed{};
  int visibleLength = 0;

  std::string_view Glyph(int column) const { return glyphs[static_cast<std::size_t>(column - 1)]; }
  bool Changed(int column) const { return changed[static_cast<std::size_t>(column - 1)]; }
};

// Writes a frame's bytes, keeping track of the terminal's cursor so each
// move is the shortest one that gets there.
class FrameWriter {
 public:
  FrameWriter(std::string& out, TerminalCursor& cursor) : out_(out), cursor_(cursor) {}

  // The bytes that take the cursor from where it stands to `column` of the
  // line, the shortest of: nothing when it stands there; an absolute move;
  // from a cursor on that line, a backspace for each column back, or the
  // cursor forward or the line's glyphs re-sent up to there; the same from
  // the line's start (a carriage return) or, from the line above, from the
  // start of the next line (carriage return, line feed).
  std::string MoveTo(const LineToDraw& line, int column) const {
    if (cursor_.line == line.line && cursor_.column == column) return {};
    std::string best = ShortCursorTo(line.line, column);
    const auto consider = [&](std::string_view start, int from) {
      if (from > column || start.size() >= best.size()) return;
      std::string move(start);
      if (from < column) {
        // Glyphs longer than the best move so far are not worth finishing.
        std::string glyphs;
        for (int at = from; at < column && glyphs.size() < best.size(); ++at) glyphs += line.Glyph(at);
        const std::string forward = CursorForward(column - from);
        move += glyphs.size() < forward.size() ? glyphs : forward;
      }
      if (move.size() < best.size()) best = std::move(move);
    };
    if (cursor_.line == line.line && cursor_.line != 0) {
      if (cursor_.column > column && cursor_.column - column < static_cast<int>(best.size())) {
        consider(std::string(static_cast<std::size_t>(cursor_.column - column), '\b'), column);
      }
      consider({}, cursor_.column);
      consider(kLineStart, 1);
    }
    if (cursor_.line != 0 && cursor_.line == line.line - 1) consider(kNextLineStart, 1);
    return best;
  }

  void Move(const LineToDraw& line, int column) {
    Send(MoveTo(line, column), line, column);
  }

  // Sends bytes that leave the cursor at `column` of the line.
  void Send(std::string_view bytes, const LineToDraw& line, int column) {
    out_ += bytes;
    cursor_.line = line.line;
    cursor_.column = column;
  }

  // The glyph of `column`, from the cursor standing there. After the last
  // column of the terminal the cursor waits to wrap, and terminals differ on
  // where it then is: its place counts as unknown until the next absolute move.
  void Put(const LineToDraw& line, int column) {
    out_ += line.Glyph(column);
    if (column < line.cols) {
      cursor_.column = column + 1;
    } else {
      cursor_ = TerminalCursor{cursor_.shown, 0, 0};
    }
  }

  void Raw(std::string_view bytes) { out_ += bytes; }

 private:
  std::string& out_;
  TerminalCursor& cursor_;
};

// The bytes that draw the line's changed columns, from the cursor's place,
// which they update: each changed column after the shortest move to it (the
// glyphs between two changed runs are re-sent where that is shorter than a
// move). Changed columns after the line's last non-blank one are either sent
// as blanks or erased to the line end from a column after it, whichever is
// shorter.
std::string DrawLine(const LineToDraw& line, TerminalCursor& cursor) {
  int firstChangedTail = 0;
  for (int column = line.visibleLength + 1; column <= line.cols && firstChangedTail == 0; ++column) {
    if (line.Changed(column)) firstChangedTail = column;
  }
  const auto drawUpTo = [&](int last, TerminalCursor& at) {
    std::string out;
    FrameWriter writer(out, at);
    for (int column = 1; column <= last; ++column) {
      if (!line.Changed(column)) continue;
      writer.Move(line, column);
      writer.Put(line, column);
    }
    return out;
  };
  TerminalCursor sent = cursor;
  std::string blanks = drawUpTo(line.cols, sent);
  if (firstChangedTail == 0) {
    cursor = sent;
    return blanks;
  }
  // The erase goes from the cursor's own place when that is in the tail
  // before its first change, else from the tail's start or that change,
  // whichever is the shorter move: no column between them is nearer.
  TerminalCursor erased = cursor;
  std::string erase = drawUpTo(line.visibleLength, erased);
  FrameWriter writer(erase, erased);
  const int tailStart = line.visibleLength + 1;
  if (erased.line == line.line && erased.column >= tailStart && erased.column <= firstChangedTail) {
    // Erased from where it stands.
  } else {
    const std::string toStart = writer.MoveTo(line, tailStart);
    const std::string toChange = writer.MoveTo(line, firstChangedTail);
    if (toStart.size() <= toChange.size()) {
      writer.Send(toStart, line, tailStart);
    } else {
      writer.Send(toChange, line, firstChangedTail);
    }
  }
  writer.Raw(kClearToRowEnd);
  if (erase.size() <= blanks.size()) {
    cursor = erased;
    return erase;
  }
  cursor = sent;
  return blanks;
}

}  // namespace

int TerminalWindowTop(int cursorRow, int windowRows, int windowTop) {
  if (windowRows >= kScreenRows) return 1;
  windowTop = std::clamp(windowTop, 1, kScreenRows - windowRows + 1);
  if (cursorRow >= windowTop && cursorRow < windowTop + windowRows) return windowTop;
  if (cursorRow <= windowRows) return 1;
  if (cursorRow < windowTop) return cursorRow;
  return cursorRow - windowRows + 1;
}

// The terminal line the leaving bytes put the cursor below: the lower of
// the last non-blank line shown and the cursor's line.
int TerminalLeavingLine(const Screen& drawn, int termRows, int termCols, int windowTop) {
  const int rows = std::clamp(termRows, 1, kScreenRows);
  const int cols = std::clamp(termCols, 1, kScreenColumns);
  const int top = rows >= kScreenRows ? 1 : std::clamp(windowTop, 1, kScreenRows - rows + 1);
  const int cursorLine = std::clamp(drawn.y - top + 1, 1, rows);
  for (int line = rows; line > cursorLine; --line) {
    if (VisibleLength(drawn, top + line - 1, cols) > 0) return line;
  }
  return cursorLine;
}

std::string RenderLeavingBytesAt(int line) {
  std::string out = CursorTo(line, 1);
  out += "\r\n";
  out += kShowCursor;
  return out;
}

bool TerminalCanDraw(const char* term) {
  if (term == nullptr) return false;
  const std::string_view name = term;
  return !name.empty() && name != "dumb" && !name.starts_with("dumb-");
}

std::string RenderTerminalFrame(const Screen* lastDrawn, const Screen& next, int termRows,
                                int termCols, int& windowTop, TerminalCursor& cursor, bool showCursor) {
  const int rows = std::clamp(termRows, 1, kScreenRows);
  const int cols = std::clamp(termCols, 1, kScreenColumns);
  const int top = TerminalWindowTop(next.y, rows, windowTop);
  const bool clear = lastDrawn == nullptr;
  const bool everyRow = clear || top != windowTop;
  windowTop = top;

  std::string out;
  // Nothing is known of a terminal drawn from scratch, its cursor included.
  if (clear) cursor = TerminalCursor{};
  // A frame that draws every line hides the cursor while it does, so it is
  // not seen running over the screen; any other frame hides it only when it
  // must end hidden.
  if (cursor.shown && (everyRow || !showCursor)) {
    out += kHideCursor;
    cursor.shown = false;
  }
  if (clear) {
    out += kClearTerminal;
    cursor.line = 1;
    cursor.column = 1;
  }
  LineToDraw cursorLine;
  for (int line = 1; line <= rows; ++line) {
    const int row = top + line - 1;
    const auto& cells = next.cells[static_cast<std::size_t>(row - 1)];
    const bool same = !everyRow && lastDrawn->cells[static_cast<std::size_t>(row - 1)] == cells;
    if (same && row != next.y) continue;
    LineToDraw draw{.line = line, .cols = cols, .visibleLength = VisibleLength(next, row, cols)};
    bool anyChanged = false;
    for (int column = 1; column <= cols; ++column) {
      const auto at = static_cast<std::size_t>(column - 1);
      draw.glyphs[at] = Cp437Glyph(cells[at]);
      // A cleared terminal shows blanks; after the window moved, a line may
      // show anything; otherwise it shows the last screen, where a byte
      // that differs may still show the same glyph (the blanks).
      if (clear) {
        draw.changed[at] = !IsBlankGlyph(cells[at]);
      } else if (everyRow) {
        draw.changed[at] = true;
      } else {
        const std::uint8_t shown = lastDrawn->cells[static_cast<std::size_t>(row - 1)][at];
        draw.changed[at] = shown != cells[at] && Cp437Glyph(shown) != draw.glyphs[at];
      }
      anyChanged = anyChanged || draw.changed[at];
    }
    if (anyChanged) out += DrawLine(draw, cursor);
    if (row == next.y) cursorLine = draw;
  }
  if (showCursor) {
    FrameWriter(out, cursor).Move(cursorLine, std::min(next.x, cols));
    if (!cursor.shown) {
      out += kShowCursor;
      cursor.shown = true;
    }
  }
  return out;
}

std::string RenderPlainFrame(const Screen& screen) {
  int lastRow = screen.y;
  for (int row = kScreenRows; row > lastRow; --row) {
    if (VisibleLength(screen, row, kScreenColumns) > 0) {
      lastRow = row;
      break;
    }
  }
  std::string out;
  for (int row = 1; row <= lastRow; ++row) {
    const int length = VisibleLength(screen, row, kScreenColumns);
    const auto& cells = screen.cells[static_cast<std::size_t>(row - 1)];
    for (int column = 0; column < length; ++column) out += Cp437Glyph(cells[static_cast<std::size_t>(column)]);
    out += '\n';
  }
  out += "\f\n";
  return out;
}

namespace {

// What ran at std::terminate before the owner's handler: it tells what
// escaped, then aborts.
std::terminate_handler gPreviousTerminate = nullptr;

[[noreturn]] void TerminateRestoringConsole() {
  RestoreHostConsoleQuietly();
  if (gPreviousTerminate != nullptr) gPreviousTerminate();
  std::abort();
}

}  // namespace

HostConsoleOwner::HostConsoleOwner() {
  gPreviousTerminate = std::set_terminate(TerminateRestoringConsole);
  console = OpenHostConsole();
}

HostConsoleOwner::~HostConsoleOwner() {
  CloseHostConsole();
  std::set_terminate(gPreviousTerminate);
  gPreviousTerminate = nullptr;
}

}  // namespace brimlo
