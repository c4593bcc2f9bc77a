#pragma once
// A model of a VT/xterm terminal as far as the terminal presenter uses one,
// for replaying its frames and reading back what a real terminal would show.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "console/terminal.h"

namespace brimlo::test {

/// A terminal of rows x cols that takes exactly the bytes the presenter may
/// send: UTF-8 text (one cell a code point), carriage return, backspace (not
/// from column 1), line feed (scrolling at the bottom line), and the CSI
/// sequences H (a line or column of 1 may be left out), C, 2J, K and
/// ?25l/?25h. A glyph in the last column leaves the cursor waiting to wrap,
/// as on xterm; as terminals differ on where it then is, anything but an
/// absolute move, a clear or the cursor shown or hidden from there is a
/// fault, and so is any other byte or sequence, a move outside the terminal
/// or past its last column, and an Escape inside a glyph or a sequence. A
/// model fed a frame cut short takes what a terminal takes instead: an
/// Escape ends a sequence left open, and a glyph left open shows as U+FFFD.
class TerminalModel {
 public:
  TerminalModel(int rows, int cols);

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  int CursorLine() const { return line_; }
  int CursorColumn() const { return column_; }
  bool CursorShown() const { return cursorShown_; }
  /// Lines scrolled off the top so far.
  int Scrolled() const { return scrolled_; }
  /// The glyph shown in a cell (" " for a blank one), and whether it is `glyph`.
  std::string At(int line, int column) const;
  bool Shows(int line, int column, std::string_view glyph) const;
  /// The glyphs of a whole line, every column.
  std::string Line(int line) const;
  bool LineBlank(int line) const;
  /// The first fault the bytes fed so far made, empty while there is none.
  const std::string& Fault() const { return fault_; }
  /// Neither inside a glyph nor inside a sequence.
  bool AtRest() const { return state_ == State::kText && glyph_.empty(); }

  /// What a shell or a reflow leaves behind: cells the next full frame must clear.
  void Scribble();
  void Feed(std::string_view bytes, bool cutShort = false);

 private:
  enum class State { kText, kEscape, kSequence };

  // A cell holds the UTF-8 bytes of its glyph packed into a number.
  using Cell = std::uint32_t;
  static Cell Pack(std::string_view glyph);
  Cell& CellAt(int line, int column);
  Cell CellAt(int line, int column) const;
  void Fail(std::string_view what);
  // A relative move, an erase or a glyph: only with the cursor's place known.
  void NeedPlaceKnown(std::string_view what);
  void LineFeed();
  void PutGlyph(std::string_view glyph);
  void FeedByte(unsigned char byte, bool cutShort);
  void Dispatch(unsigned char final);

  int rows_;
  int cols_;
  std::vector<Cell> cells_;
  int line_ = 1;
  int column_ = 1;
  bool wrapPending_ = false;
  bool cursorShown_ = true;
  int scrolled_ = 0;
  State state_ = State::kText;
  std::string parameters_;
  std::string glyph_;
  std::size_t glyphLength_ = 0;
  std::string fault_;
};

/// How the model differs from a terminal that shows `screen` from row
/// windowTop on in its first windowRows x windowCols cells, blanks in every
/// other cell, and its cursor at the screen's (its column cut to the
/// window) when showCursor, hidden otherwise: empty when it is such a
/// terminal, else the model's fault or the first difference.
std::string DifferenceFromScreen(const TerminalModel& model, const Screen& screen, int windowTop, int windowRows,
                                 int windowCols, bool showCursor);

/// RenderTerminalFrame drawing on a model terminal as the host draws on a
/// real one: each frame made from the last screen drawn and the cursor the
/// last frame left, none when the screen and the cursor's showing are as
/// they were.
class DrawnModel {
 public:
  DrawnModel(int rows, int cols) : model(rows, cols) {}

  /// Draws the screen; the frame's bytes, empty for a frame not drawn.
  std::string Draw(const Screen& screen, bool showCursor);
  /// DifferenceFromScreen for the last screen drawn.
  std::string Difference() const;

  TerminalModel model;
  int windowTop = 1;
  TerminalCursor cursor;
  std::optional<Screen> lastDrawn;
};

}  // namespace brimlo::test
