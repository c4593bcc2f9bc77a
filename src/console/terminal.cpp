#include "console/terminal.h"

#include <sys/ioctl.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

#include "console/cp437.h"
#include "console/key_decoder.h"
#include "base/defer_interrupts.h"
#include "base/runtime_error.h"

namespace brimlo {
namespace {

// How long the bytes after an Escape from a terminal may take to count as
// one key: a terminal sends a sequence at once, a person cannot type that fast.
constexpr int kEscapeTimeoutMs = 50;

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kClearTerminal = "\x1b[H\x1b[2J";
constexpr std::string_view kClearToRowEnd = "\x1b[K";

// ---- State the signal handlers read. Each piece is complete before a
// handler can see it: the original settings before raw mode is flagged on,
// a leaving buffer before its index is published.

termios gOriginalTermios;
volatile std::sig_atomic_t gRawMode = 0;
volatile std::sig_atomic_t gResized = 0;

// The bytes that leave the drawn screen (cursor below it, shown), kept
// ready in two buffers so a handler always finds a whole one.
struct LeavingBuffer {
  char bytes[64];
  int size;
};
LeavingBuffer gLeaving[2];
volatile std::sig_atomic_t gLeavingIndex = 0;

// ---- State of the open console, used only outside the handlers.
// Signals whose default would end the program without a word: a closed pipe
// and a write beyond the file size limit. Ignored, the write fails instead and
// is reported as a runtime error.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

struct HostState {
  bool open = false;
  bool inputIsTerminal = false;
  bool outputIsTerminal = false;
  bool atExitRegistered = false;
  struct sigaction previousEnding[std::size(kEndingSignals)];
  bool replacedEnding[std::size(kEndingSignals)];
  struct sigaction previousResize;
  struct sigaction previousIgnored[std::size(kIgnoredSignals)];
  bool replacedResize = false;
  bool replacedIgnored[std::size(kIgnoredSignals)] = {};
  int rows = kScreenRows;
  int cols = kScreenColumns;
  // Drawing on a terminal.
  Screen lastDrawn;
  bool haveDrawn = false;
  bool lastShowedCursor = false;
  bool fullRedrawNeeded = true;
  int windowTop = 1;
  // Printing as text.
  Screen lastPrinted;
  bool havePrinted = false;
  // Bytes read from standard input and not yet decoded.
  unsigned char input[256];
  int inputSize = 0;
  int inputNext = 0;
};
HostState gHost;

void PublishLeavingBytes(std::string_view bytes) {
  const int next = 1 - gLeavingIndex;
  LeavingBuffer& buffer = gLeaving[next];
  buffer.size = static_cast<int>(std::min(bytes.size(), sizeof buffer.bytes));
  if (buffer.size > 0) std::memcpy(buffer.bytes, bytes.data(), buffer.size);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gLeavingIndex = next;
}

// Writes what it can and gives up on an error: for the ways out, which must
// not throw.
void WriteQuietly(const char* bytes, int size) {
  while (size > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, size);
    if (written > 0) {
      bytes += written;
      size -= static_cast<int>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

void HandleEndingSignal(int signal) {
  if (gRawMode) tcsetattr(STDIN_FILENO, TCSANOW, &gOriginalTermios);
  const LeavingBuffer& leaving = gLeaving[gLeavingIndex];
  WriteQuietly(leaving.bytes, leaving.size);
  _exit(128 + signal);
}

void HandleResize(int) { gResized = 1; }

void WaitForFile(int fd, bool forWrite, int timeoutMs) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  select(fd + 1, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr,
         timeoutMs < 0 ? nullptr : &timeout);
}

/// Writes all bytes to standard output; a write not taken ends the run.
void WriteOut(std::string_view bytes, const char* place) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitForFile(STDOUT_FILENO, true, -1);
      continue;
    }
    FailRuntime(kWriteNotTaken, std::string(place) + " (" +
                                    (written < 0 ? std::strerror(errno) : "nothing written") + ")");
  }
}

void QueryTerminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    gHost.rows = size.ws_row;
    gHost.cols = size.ws_col;
  } else {
    gHost.rows = kScreenRows;
    gHost.cols = kScreenColumns;
  }
}

void DrawOnTerminal(const Screen& screen, bool showCursor) {
  const bool full = gHost.fullRedrawNeeded || !gHost.haveDrawn;
  const std::string frame = RenderTerminalFrame(full ? nullptr : &gHost.lastDrawn, screen, gHost.rows,
                                                gHost.cols, gHost.windowTop, showCursor);
  // Until the whole frame is out, what the terminal shows is unknown.
  gHost.fullRedrawNeeded = true;
  WriteOut(frame, "writing to the terminal");
  gHost.fullRedrawNeeded = false;
  gHost.lastDrawn = screen;
  gHost.haveDrawn = true;
  gHost.lastShowedCursor = showCursor;
  PublishLeavingBytes(RenderLeavingBytes(screen, gHost.rows, gHost.cols, gHost.windowTop));
}

// After SIGWINCH: the new size, and the next frame drawn from scratch.
void TakeResize() {
  gResized = 0;
  QueryTerminalSize();
  gHost.fullRedrawNeeded = true;
}

void PresentOnHost(const Screen& screen, Frame frame) {
  if (gHost.outputIsTerminal) {
    if (gResized) TakeResize();
    const bool showCursor = frame == Frame::kAwaitingKey;
    if (!gHost.fullRedrawNeeded && gHost.haveDrawn && screen == gHost.lastDrawn &&
        showCursor == gHost.lastShowedCursor) {
      return;
    }
    DrawOnTerminal(screen, showCursor);
    return;
  }
  if (frame == Frame::kProgress) return;
  if (gHost.havePrinted && screen == gHost.lastPrinted) return;
  WriteOut(RenderPlainFrame(screen), "writing to standard output");
  gHost.lastPrinted = screen;
  gHost.havePrinted = true;
}

// While a key is awaited, a resized terminal is drawn again at once.
void RedrawIfResized() {
  if (!gResized) return;
  TakeResize();
  if (gHost.outputIsTerminal && gHost.haveDrawn) {
    const Screen screen = gHost.lastDrawn;
    DrawOnTerminal(screen, gHost.lastShowedCursor);
  }
}

[[noreturn]] void FailKeyRead(int error) {
  FailRuntime(DosCodeForErrno(error, false),
              std::string("reading a key from standard input (") + std::strerror(error) + ")");
}

int ReadInputByte(int timeoutMs) {
  if (gHost.inputNext < gHost.inputSize) return gHost.input[gHost.inputNext++];
  for (;;) {
    RedrawIfResized();
    if (timeoutMs >= 0) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(STDIN_FILENO, &set);
      timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
      const int ready = select(STDIN_FILENO + 1, &set, nullptr, nullptr, &timeout);
      if (ready < 0) {
        if (errno == EINTR) continue;
        FailKeyRead(errno);
      }
      if (ready == 0) return kNoByteInTime;
    }
    const ssize_t got = read(STDIN_FILENO, gHost.input, sizeof gHost.input);
    if (got > 0) {
      gHost.inputSize = static_cast<int>(got);
      gHost.inputNext = 1;
      return gHost.input[0];
    }
    if (got == 0) return kEndOfBytes;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      WaitForFile(STDIN_FILENO, false, timeoutMs);
      continue;
    }
    FailKeyRead(errno);
  }
}

void EnterRawMode() {
  termios raw = gOriginalTermios;
  raw.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_cflag = (raw.c_cflag & ~CSIZE) | CS8;
  // ISIG stays on: Ctrl-C and Ctrl-\ still end the program, even mid-scan.
  raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
#ifdef _POSIX_VDISABLE
  constexpr cc_t kDisabled = _POSIX_VDISABLE;
#else
  constexpr cc_t kDisabled = 0;
#endif
  // Ctrl-Z (and Ctrl-Y where it delays a suspend) are ordinary keys.
  raw.c_cc[VSUSP] = kDisabled;
#ifdef VDSUSP
  raw.c_cc[VDSUSP] = kDisabled;
#endif
  gRawMode = 1;  // restoring the original settings is harmless even if this fails
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) gRawMode = 0;
}

void InstallSignalHandlers() {
  struct sigaction ending {};
  ending.sa_handler = HandleEndingSignal;
  sigfillset(&ending.sa_mask);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    gHost.replacedEnding[i] = false;
    if (sigaction(kEndingSignals[i], nullptr, &gHost.previousEnding[i]) != 0) continue;
    // A signal ignored on entry (as under nohup) stays ignored.
    if (gHost.previousEnding[i].sa_handler == SIG_IGN) continue;
    gHost.replacedEnding[i] = sigaction(kEndingSignals[i], &ending, nullptr) == 0;
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (std::size_t i = 0; i < std::size(kIgnoredSignals); ++i) {
    gHost.replacedIgnored[i] = sigaction(kIgnoredSignals[i], &ignore, &gHost.previousIgnored[i]) == 0;
  }
  if (gHost.outputIsTerminal) {
    // No SA_RESTART: a read blocked on a key returns so the screen is drawn anew.
    struct sigaction resize {};
    resize.sa_handler = HandleResize;
    sigemptyset(&resize.sa_mask);
    gHost.replacedResize = sigaction(SIGWINCH, &resize, &gHost.previousResize) == 0;
  }
}

void RestoreSignalHandlers() {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (gHost.replacedEnding[i]) sigaction(kEndingSignals[i], &gHost.previousEnding[i], nullptr);
    gHost.replacedEnding[i] = false;
  }
  for (std::size_t i = 0; i < std::size(kIgnoredSignals); ++i) {
    if (gHost.replacedIgnored[i]) sigaction(kIgnoredSignals[i], &gHost.previousIgnored[i], nullptr);
    gHost.replacedIgnored[i] = false;
  }
  if (gHost.replacedResize) sigaction(SIGWINCH, &gHost.previousResize, nullptr);
  gHost.replacedResize = false;
}

void CloseAtExit() { CloseHostConsole(); }

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The columns of a row up to its last non-blank one within the first cols.
int VisibleLength(const Screen& screen, int row, int cols) {
  const auto& cells = screen.cells[row - 1];
  int end = cols;
  while (end > 0 && IsBlankGlyph(cells[end - 1])) --end;
  return end;
}

// The screen row shown on the top line of a window of windowRows rows.
int PickWindowTop(int cursorRow, int windowRows, int windowTop) {
  if (windowRows >= kScreenRows) return 1;
  windowTop = std::clamp(windowTop, 1, kScreenRows - windowRows + 1);
  if (cursorRow >= windowTop && cursorRow < windowTop + windowRows) return windowTop;
  if (cursorRow <= windowRows) return 1;
  if (cursorRow < windowTop) return cursorRow;
  return cursorRow - windowRows + 1;
}

}  // namespace

std::string RenderTerminalFrame(const Screen* lastDrawn, const Screen& next, int termRows,
                                int termCols, int& windowTop, bool showCursor) {
  const int rows = std::clamp(termRows, 1, kScreenRows);
  const int cols = std::clamp(termCols, 1, kScreenColumns);
  const int top = PickWindowTop(next.y, rows, windowTop);
  const bool clear = lastDrawn == nullptr;
  const bool everyRow = clear || top != windowTop;
  windowTop = top;

  std::string out(kHideCursor);
  if (clear) out += kClearTerminal;
  for (int line = 1; line <= rows; ++line) {
    const int row = top + line - 1;
    if (!everyRow && lastDrawn->cells[row - 1] == next.cells[row - 1]) continue;
    const int length = VisibleLength(next, row, cols);
    if (clear && length == 0) continue;
    out += CursorTo(line, 1);
    for (int column = 0; column < length; ++column) out += Cp437Glyph(next.cells[row - 1][column]);
    if (!clear && length < cols) out += kClearToRowEnd;
  }
  if (showCursor) {
    out += CursorTo(next.y - top + 1, std::min(next.x, cols));
    out += kShowCursor;
  }
  return out;
}

std::string RenderLeavingBytes(const Screen& drawn, int termRows, int termCols, int windowTop) {
  const int rows = std::clamp(termRows, 1, kScreenRows);
  const int cols = std::clamp(termCols, 1, kScreenColumns);
  const int top = rows >= kScreenRows ? 1 : std::clamp(windowTop, 1, kScreenRows - rows + 1);
  int lastLine = std::clamp(drawn.y - top + 1, 1, rows);
  for (int line = rows; line > lastLine; --line) {
    if (VisibleLength(drawn, top + line - 1, cols) > 0) {
      lastLine = line;
      break;
    }
  }
  std::string out = CursorTo(lastLine, 1);
  out += "\r\n";
  out += kShowCursor;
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
    for (int column = 0; column < length; ++column) out += Cp437Glyph(screen.cells[row - 1][column]);
    out += '\n';
  }
  out += "\f\n";
  return out;
}

Console OpenHostConsole() {
  if (!gHost.open) {
    gHost.open = true;
    gHost.inputIsTerminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &gOriginalTermios) == 0;
    gHost.outputIsTerminal = isatty(STDOUT_FILENO);
    gHost.haveDrawn = false;
    gHost.fullRedrawNeeded = true;
    gHost.windowTop = 1;
    gHost.havePrinted = false;
    PublishLeavingBytes({});
    if (!gHost.atExitRegistered) gHost.atExitRegistered = std::atexit(CloseAtExit) == 0;
    InstallSignalHandlers();
    if (gHost.inputIsTerminal) EnterRawMode();
    if (gHost.outputIsTerminal) QueryTerminalSize();
  }
  auto decoder = std::make_shared<KeyDecoder>();
  decoder->nextByte = ReadInputByte;
  decoder->escapeTimeoutMs = gHost.inputIsTerminal ? kEscapeTimeoutMs : -1;
  Console console;
  console.readKey = [decoder] { return DecodeKey(*decoder); };
  console.present = PresentOnHost;
  return console;
}

void CloseHostConsole() {
  if (!gHost.open) return;
  // An ending signal waits until the terminal is back, then ends the program
  // the way it would have without this console.
  sigset_t ending;
  sigset_t previous;
  sigemptyset(&ending);
  for (int signal : kEndingSignals) sigaddset(&ending, signal);
  sigprocmask(SIG_BLOCK, &ending, &previous);

  const LeavingBuffer& leaving = gLeaving[gLeavingIndex];
  WriteQuietly(leaving.bytes, leaving.size);
  PublishLeavingBytes({});
  if (gRawMode) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &gOriginalTermios);
    gRawMode = 0;
  }
  RestoreSignalHandlers();
  gHost.open = false;
  gHost.haveDrawn = false;

  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace brimlo
