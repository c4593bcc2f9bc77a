/*
 * Replays terminal output byte by byte into a grid of cells and compares the result with a screen.
 * Feed runs each byte through a three-state machine that gathers a glyph or a sequence and, once
 * it is complete, hands it to PutGlyph or Dispatch, which change the cells and the cursor. A fault
 * does not stop the replay: it is recorded and the model carries on as best it can, so
 * DifferenceFromScreen looks at the fault before any cell. DrawnModel renders a frame, feeds it to
 * the model and keeps the screen as the base of the next frame.
 */
#include "terminal_model.h"

#include <algorithm>

#include "console/cp437.h"

namespace brimlo::test {
namespace {

// Equal to Pack(" "), so an erased cell and a written space compare as the same.
constexpr std::uint32_t kBlank = ' ';

// The numbers of a CSI sequence; an empty one is 0.
std::vector<int> Numbers(std::string_view text) {
  // Starting with one 0 means numbers[0] exists even for empty text; "5;" gives {5, 0}.
  std::vector<int> numbers{0};
  for (const char c : text) {
    if (c == ';') {
      numbers.push_back(0);
    } else {
      // The cap keeps a long run of digits from overflowing int, since FeedByte goes on collecting
      // after it has faulted an over-long sequence.
      numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 100000);
    }
  }
  return numbers;
}

}  // namespace

TerminalModel::TerminalModel(int rows, int cols)
    : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows * cols), kBlank) {}

TerminalModel::Cell TerminalModel::Pack(std::string_view glyph) {
  Cell cell = 0;
  // The first byte ends up highest: C3 A9 packs to 0xC3A9. Four bytes, the longest glyph FeedByte
  // gathers, just fill the 32 bits. At() peels bytes off the low end and so inserts each at the
  // front.
  for (const char c : glyph) cell = cell << 8 | static_cast<std::uint8_t>(c);
  return cell;
}

TerminalModel::Cell& TerminalModel::CellAt(int line, int column) {
  return cells_[static_cast<std::size_t>((line - 1) * cols_ + (column - 1))];
}

TerminalModel::Cell TerminalModel::CellAt(int line, int column) const {
  return cells_[static_cast<std::size_t>((line - 1) * cols_ + (column - 1))];
}

std::string TerminalModel::At(int line, int column) const {
  std::string glyph;
  for (Cell cell = CellAt(line, column); cell != 0; cell >>= 8) glyph.insert(glyph.begin(), static_cast<char>(cell & 0xFF));
  return glyph;
}

bool TerminalModel::Shows(int line, int column, std::string_view glyph) const {
  return CellAt(line, column) == Pack(glyph);
}

std::string TerminalModel::Line(int line) const {
  std::string text;
  for (int column = 1; column <= cols_; ++column) text += At(line, column);
  return text;
}

bool TerminalModel::LineBlank(int line) const {
  for (int column = 1; column <= cols_; ++column) {
    if (CellAt(line, column) != kBlank) return false;
  }
  return true;
}

void TerminalModel::Scribble() { std::fill(cells_.begin(), cells_.end(), Cell{'#'}); }

void TerminalModel::Fail(std::string_view what) {
  // Later faults are often only the result of the first, so they are dropped.
  if (fault_.empty()) fault_ = what;
}

void TerminalModel::NeedPlaceKnown(std::string_view what) {
  if (wrapPending_) Fail(std::string(what) + " from a cursor waiting to wrap after the last column");
}

void TerminalModel::LineFeed() {
  wrapPending_ = false;
  if (line_ < rows_) {
    ++line_;
    return;
  }
  // On the bottom line the cursor stays put and the rows move up one, the top row being lost. The
  // column is kept in both cases, as a line feed is no carriage return.
  std::move(cells_.begin() + cols_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - cols_, cells_.end(), kBlank);
  ++scrolled_;
}

void TerminalModel::PutGlyph(std::string_view glyph) {
  // With 80 columns the 80th glyph leaves column_ at 80 and sets the flag; an 81st is a fault, yet
  // still lands in column 1 of the next line.
  if (wrapPending_) {
    Fail("a glyph past the last column");
    column_ = 1;
    LineFeed();
  }
  CellAt(line_, column_) = Pack(glyph);
  if (column_ == cols_) {
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

void TerminalModel::Feed(std::string_view bytes, bool cutShort) {
  for (const char c : bytes) FeedByte(static_cast<unsigned char>(c), cutShort);
}

void TerminalModel::FeedByte(unsigned char byte, bool cutShort) {
  if (byte == 0x1B) {
    // Tested before the state, so an Escape starts a new sequence from anywhere. cutShort silences
    // only this fault; the replacement glyph below is drawn either way.
    if (!cutShort && !AtRest()) Fail("an Escape inside a glyph or a sequence");
    if (!glyph_.empty()) PutGlyph("\xEF\xBF\xBD");
    glyph_.clear();
    state_ = State::kEscape;
    return;
  }
  switch (state_) {
    case State::kEscape:
      if (byte != '[') Fail("an escape sequence other than CSI");
      state_ = State::kSequence;
      parameters_.clear();
      return;
    case State::kSequence:
      if ((byte >= '0' && byte <= '9') || byte == ';' || byte == '?') {
        if (parameters_.size() >= 16) Fail("an over-long escape sequence");
        parameters_ += static_cast<char>(byte);
        return;
      }
      // Any byte that is no parameter ends the sequence, even a control code, and Dispatch faults
      // those it does not know.
      state_ = State::kText;
      Dispatch(byte);
      return;
    case State::kText:
      break;
  }
  if (!glyph_.empty()) {
    // The wrong byte is still added, so the glyph reaches its length and the model gets back to
    // rest.
    if ((byte & 0xC0) != 0x80) Fail("a glyph's UTF-8 cut by another byte");
    glyph_ += static_cast<char>(byte);
    if (glyph_.size() == glyphLength_) {
      PutGlyph(glyph_);
      glyph_.clear();
    }
    return;
  }
  if (byte == '\r') {
    NeedPlaceKnown("a carriage return");
    column_ = 1;
    wrapPending_ = false;
    return;
  }
  if (byte == '\b') {
    NeedPlaceKnown("a backspace");
    if (column_ == 1) Fail("a backspace from the first column");
    column_ = std::max(column_ - 1, 1);
    return;
  }
  if (byte == '\n') {
    NeedPlaceKnown("a line feed");
    LineFeed();
    return;
  }
  if (byte < 0x20 || byte == 0x7F) {
    Fail("a control code sent to the terminal");
    return;
  }
  if (byte < 0x80) {
    PutGlyph(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    return;
  }
  // The lead byte tells the length: 0xE2 & 0xF0 is 0xE0, so three bytes. A continuation byte such
  // as 0x82 matches none of the masks.
  if ((byte & 0xE0) == 0xC0) {
    glyphLength_ = 2;
  } else if ((byte & 0xF0) == 0xE0) {
    glyphLength_ = 3;
  } else if ((byte & 0xF8) == 0xF0) {
    glyphLength_ = 4;
  } else {
    Fail("a byte that starts no UTF-8 character");
    return;
  }
  glyph_ = std::string(1, static_cast<char>(byte));
}

void TerminalModel::Dispatch(unsigned char final) {
  // Leaves wrapPending_ alone, as showing or hiding the cursor does not move it.
  if (parameters_ == "?25" && (final == 'l' || final == 'h')) {
    cursorShown_ = final == 'h';
    return;
  }
  if (parameters_.find('?') != std::string::npos) {
    Fail("an unknown private sequence");
    return;
  }
  const std::vector<int> numbers = Numbers(parameters_);
  switch (final) {
    case 'H': {
      if (numbers.size() > 2) Fail("a cursor move with more than two numbers");
      // A missing number arrives as 0 and counts as 1: "H" goes to 1,1, "5H" to 5,1 and ";7H" to
      // 1,7.
      const int line = numbers[0] == 0 ? 1 : numbers[0];
      const int column = numbers.size() < 2 || numbers[1] == 0 ? 1 : numbers[1];
      if (line > rows_ || column > cols_) {
        Fail("a cursor move outside the terminal");
        return;
      }
      line_ = line;
      column_ = column;
      wrapPending_ = false;
      return;
    }
    case 'C': {
      NeedPlaceKnown("a cursor forward");
      const int columns = numbers[0] == 0 ? 1 : numbers[0];
      if (numbers.size() > 1) Fail("a cursor forward with more than one number");
      if (column_ + columns > cols_) Fail("a cursor forward past the last column");
      column_ = std::min(column_ + columns, cols_);
      wrapPending_ = false;
      return;
    }
    // Only the cells change; the cursor and a pending wrap stay as they were.
    case 'J':
      if (parameters_ != "2") Fail("an erase other than the whole display");
      std::fill(cells_.begin(), cells_.end(), kBlank);
      return;
    case 'K':
      if (!parameters_.empty() && parameters_ != "0") Fail("an erase other than to the line end");
      NeedPlaceKnown("an erase to the line end");
      for (int column = column_; column <= cols_; ++column) CellAt(line_, column) = kBlank;
      wrapPending_ = false;
      return;
    default:
      Fail("an unknown escape sequence");
  }
}

std::string DifferenceFromScreen(const TerminalModel& model, const Screen& screen, int windowTop, int windowRows,
                                 int windowCols, bool showCursor) {
  if (!model.Fault().empty()) return "a fault: " + model.Fault();
  if (!model.AtRest()) return "the bytes end inside a glyph or a sequence";
  const auto expected = [&](int line, int column) -> std::string_view {
    if (line > windowRows || column > windowCols) return " ";
    return Cp437Glyph(screen.cells[static_cast<std::size_t>(windowTop + line - 2)][static_cast<std::size_t>(column - 1)]);
  };
  for (int line = 1; line <= model.Rows(); ++line) {
    for (int column = 1; column <= model.Cols(); ++column) {
      if (model.Shows(line, column, expected(line, column))) continue;
      std::string wanted;
      for (int at = 1; at <= model.Cols(); ++at) wanted += expected(line, at);
      return "line " + std::to_string(line) + " shows \"" + model.Line(line) + "\", not \"" + wanted + "\"";
    }
  }
  if (model.CursorShown() != showCursor) return showCursor ? "the cursor is hidden" : "the cursor is shown";
  const int line = screen.y - windowTop + 1;
  const int column = std::min(screen.x, windowCols);
  if (showCursor && (model.CursorLine() != line || model.CursorColumn() != column)) {
    return "the cursor is at line " + std::to_string(model.CursorLine()) + " column " +
           std::to_string(model.CursorColumn()) + ", not line " + std::to_string(line) + " column " +
           std::to_string(column);
  }
  return {};
}

std::string DrawnModel::Draw(const Screen& screen, bool showCursor) {
  // The cursor is compared too, since showing or hiding it needs a frame even when the screen is
  // unchanged.
  if (lastDrawn && *lastDrawn == screen && cursor.shown == showCursor) return {};
  const std::string frame = RenderTerminalFrame(lastDrawn ? &*lastDrawn : nullptr, screen, model.Rows(),
                                                model.Cols(), windowTop, cursor, showCursor);
  model.Feed(frame);
  // Stored only after rendering, which needs the previous screen to draw from; the first frame
  // gets a null pointer instead.
  lastDrawn = screen;
  return frame;
}

std::string DrawnModel::Difference() const {
  if (!lastDrawn) return "nothing drawn";
  // A terminal larger than the screen has a window of the screen's size, and the cells beyond it
  // must be blank.
  return DifferenceFromScreen(model, *lastDrawn, windowTop, std::min(model.Rows(), kScreenRows),
                              std::min(model.Cols(), kScreenColumns), cursor.shown);
}

}  // namespace brimlo::test
