#include "console/terminal.h"

#include <algorithm>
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

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The columns of a row up to its last non-blank one within the first cols.
int VisibleLength(const Screen& screen, int row, int cols) {
  const auto& cells = screen.cells[static_cast<std::size_t>(row - 1)];
  int end = cols;
  while (end > 0 && IsBlankGlyph(cells[static_cast<std::size_t>(end - 1)])) --end;
  return end;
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
                                int termCols, int& windowTop, bool showCursor) {
  const int rows = std::clamp(termRows, 1, kScreenRows);
  const int cols = std::clamp(termCols, 1, kScreenColumns);
  const int top = TerminalWindowTop(next.y, rows, windowTop);
  const bool clear = lastDrawn == nullptr;
  const bool everyRow = clear || top != windowTop;
  windowTop = top;

  std::string out(kHideCursor);
  if (clear) out += kClearTerminal;
  for (int line = 1; line <= rows; ++line) {
    const int row = top + line - 1;
    const auto& cells = next.cells[static_cast<std::size_t>(row - 1)];
    if (!everyRow && lastDrawn->cells[static_cast<std::size_t>(row - 1)] == cells) continue;
    const int length = VisibleLength(next, row, cols);
    if (clear && length == 0) continue;
    out += CursorTo(line, 1);
    for (int column = 0; column < length; ++column) out += Cp437Glyph(cells[static_cast<std::size_t>(column)]);
    if (!clear && length < cols) out += kClearToRowEnd;
  }
  if (showCursor) {
    out += CursorTo(next.y - top + 1, std::min(next.x, cols));
    out += kShowCursor;
  }
  return out;
}

std::string RenderLeavingBytes(const Screen& drawn, int termRows, int termCols, int windowTop) {
  return RenderLeavingBytesAt(TerminalLeavingLine(drawn, termRows, termCols, windowTop));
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
