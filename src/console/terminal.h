#pragma once
// The host console: keys from standard input, the screen drawn on standard
// output (the host's own, in platform/), and the renderers it draws with.
#include <string>

#include "console/console.h"
#include "console/screen.h"

namespace brimlo {

/// Sets up the console on standard input and output and returns it. When
/// standard input is a terminal that can be drawn on (TerminalCanDraw of
/// TERM) it goes into raw mode (no echo, no line editing; Ctrl-C and
/// Ctrl-\ still end the program and Ctrl-Z stops it) and keys are decoded
/// with a short Escape timeout; otherwise keys are its bytes, so a terminal
/// that cannot be drawn on keeps its settings and gives them a line at a
/// time. When standard output is such a terminal each frame is drawn in
/// place; otherwise the screen is printed as text each time a key is
/// awaited and at the end, without an escape sequence. Installs handlers for
/// the ending signals and SIGABRT that restore the terminal and then end the
/// program by that same signal (its default action, raised again); with a
/// terminal drawn on or in raw mode, handlers for SIGTSTP (the terminal
/// restored, then stopped) and SIGCONT (raw mode taken back and the whole
/// screen drawn anew). Ignores SIGPIPE (a write to a closed pipe then fails
/// as a runtime error) and, when drawing, watches SIGWINCH (no SA_RESTART).
/// Never throws. The console's readKey and present throw RuntimeError: 100
/// at the end of input, a read error's code, 101 for a write to standard
/// output that is not taken.
Console OpenHostConsole();

/// Whether a terminal of this type (the value of TERM) can be drawn on:
/// not when TERM is unset or empty, nor for "dumb" and its variants
/// ("dumb-emacs-ansi"), which cannot move the cursor; any other type is
/// taken to know the few ANSI sequences the frames use.
bool TerminalCanDraw(const char* term);

/// Restores the terminal exactly as it was found and the signal handlers
/// that were there before; idempotent, safe after a partial set-up, never
/// throws, also run at exit. Call after ShowFinalScreen: the cursor is left
/// shown at column 1 of the line below the last screen (below its last
/// non-blank row or its cursor row, whichever is lower).
void CloseHostConsole();

/// Puts the console's settings back and leaves the drawn screen, once,
/// without throwing: for the ways out that cannot run CloseHostConsole (an
/// exception nobody caught; on a POSIX system also from a signal handler).
void RestoreHostConsoleQuietly();

/// Owns the host console for one run: opens it when made, with a
/// std::terminate handler that restores the terminal before the handler
/// that was there (which tells what escaped and aborts); closes it and puts
/// the earlier terminate handler back when it goes. One at a time.
struct HostConsoleOwner {
  HostConsoleOwner();
  ~HostConsoleOwner();
  HostConsoleOwner(const HostConsoleOwner&) = delete;
  HostConsoleOwner& operator=(const HostConsoleOwner&) = delete;

  Console console;
};

/// What a frame leaves the terminal's cursor as, for the next frame to
/// start from: whether it is shown, and the terminal line and column it
/// stands on (0 and 0 when that is not known: after a glyph in the last
/// column, where terminals differ on where the cursor waits). A frame drawn
/// from scratch (lastDrawn null) takes nothing as known: the cursor given to
/// it is not read.
struct TerminalCursor {
  bool shown = true;
  int line = 0;
  int column = 0;
};

/// The bytes that draw `next` on a terminal of termRows x termCols, and the
/// cursor as they leave it: with lastDrawn null the terminal cleared and
/// every row with text drawn; otherwise, with the window where it was, only
/// the cells whose glyph differs from lastDrawn's, each run of them after
/// the shortest move from where the cursor stands (an absolute move; on its
/// line backspaces, the cursor forward or a carriage return; from the line
/// above a carriage return and line feed), a short stretch of cells between
/// two runs sent again where that is shorter than a move, a tail of a row
/// that became blank erased with ESC[K where that is shorter than blanks;
/// when the window moved, every row drawn again. Each cell is its CP437
/// glyph as UTF-8, rows are cut at termCols. On fewer than 25 rows,
/// windowTop (in and out) is the screen row shown on the top line: kept
/// while the cursor row stays inside the window, else row 1 when the cursor
/// fits there, else moved just enough to hold the cursor. With showCursor
/// the cursor is then placed at the screen's cursor.
/// The cursor is hidden (ESC[?25l) first only in a frame that draws every
/// line (lastDrawn null or the window moved), so it is not seen running over
/// the screen, and in one that must end with it hidden while it is shown; it
/// is shown (ESC[?25h) at the end only with showCursor when hidden. So the
/// echo of a typed character is that character alone.
std::string RenderTerminalFrame(const Screen* lastDrawn, const Screen& next, int termRows,
                                int termCols, int& windowTop, TerminalCursor& cursor, bool showCursor);

/// The screen row shown on the top line of a window of windowRows rows
/// (fewer than 25), as RenderTerminalFrame picks it: windowTop kept while
/// the cursor row stays inside the window, else row 1 when the cursor fits
/// there, else moved just enough to hold the cursor. 1 for a window of 25
/// rows or more.
int TerminalWindowTop(int cursorRow, int windowRows, int windowTop);

/// The terminal line (1 to termRows) below which the leaving bytes put the
/// cursor: the lower of the last non-blank line shown and the cursor's line.
int TerminalLeavingLine(const Screen& drawn, int termRows, int termCols, int windowTop);

/// The bytes that put the cursor at column 1 of the line below `line` and
/// show it: with TerminalLeavingLine, the bytes that leave a drawn screen.
std::string RenderLeavingBytesAt(int line);

/// The screen as plain text: rows 1 to the lower of the last non-blank row
/// and the cursor row, each as UTF-8 glyphs without trailing blanks and
/// ending in "\n", then a line holding only a form feed.
std::string RenderPlainFrame(const Screen& screen);

}  // namespace brimlo
