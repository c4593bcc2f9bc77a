// The console of a POSIX system: keys from standard input in raw mode, frames
// drawn with ANSI sequences, the terminal restored on every way out, job
// control and the ending signals.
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
#include <exception>
#include <iterator>
#include <memory>
#include <string_view>

#include "base/runtime_error.h"
#include "console/key_decoder.h"
#include "platform/posix/interrupts.h"

namespace brimlo {
namespace {

// How long the bytes after an Escape from a terminal may take to count as
// one key: a terminal sends a sequence at once, a person cannot type that fast.
constexpr int kEscapeTimeoutMs = 50;

// ---- State the signal handlers read. Each piece is complete before a
// handler can see it: the original and raw settings before raw mode is
// flagged on, a leaving buffer before its index is published.

termios gOriginalTermios;
termios gRawTermios;
volatile std::sig_atomic_t gRawMode = 0;
// Set by SIGWINCH and by a continue after a stop: the next frame is drawn
// whole, at the terminal's size then.
volatile std::sig_atomic_t gRedrawAll = 0;

// The bytes that leave the drawn screen (cursor below it, shown), kept
// ready in two buffers so a handler always finds a whole one; the third
// stays empty, for once the leaving bytes are out.
struct LeavingBuffer {
  char bytes[64];
  int size;
};
LeavingBuffer gLeaving[3];
constexpr int kNoLeaving = 2;
volatile std::sig_atomic_t gLeavingIndex = kNoLeaving;

// ---- State of the open console, used only outside the handlers.
// Signals whose default would end the program without a word: a closed pipe
// and a write beyond the file size limit. Ignored, the write fails instead and
// is reported as a runtime error.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// Signals that end the program as well, though no deferral holds them back:
// an abort (also the end of an exception nobody caught).
constexpr int kAbortSignals[] = {SIGABRT};
// Job control: a stop from the keyboard, and the continue after it.
constexpr int kJobSignals[] = {SIGTSTP, SIGCONT};

struct HostState {
  bool open = false;
  // A terminal that can be drawn on (see TerminalCanDraw): keys from it in
  // raw mode, frames drawn on it. Otherwise keys are read as from a file and
  // screens printed as text.
  bool inputIsTerminal = false;
  bool outputIsTerminal = false;
  bool atExitRegistered = false;
  struct sigaction previousEnding[std::size(kEndingSignals)];
  bool replacedEnding[std::size(kEndingSignals)];
  struct sigaction previousAbort[std::size(kAbortSignals)];
  bool replacedAbort[std::size(kAbortSignals)] = {};
  struct sigaction previousJob[std::size(kJobSignals)];
  bool replacedJob[std::size(kJobSignals)] = {};
  struct sigaction previousResize;
  struct sigaction previousIgnored[std::size(kIgnoredSignals)];
  bool replacedResize = false;
  bool replacedIgnored[std::size(kIgnoredSignals)] = {};
  int rows = kScreenRows;
  int cols = kScreenColumns;
  // Drawing on a terminal.
  Screen lastDrawn;
  bool haveDrawn = false;
  // The terminal's cursor as the last frame that went out in full left it;
  // its `shown` is whether that frame showed it.
  TerminalCursor cursor;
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
  const int next = gLeavingIndex == 0 ? 1 : 0;
  LeavingBuffer& buffer = gLeaving[next];
  buffer.size = static_cast<int>(std::min(bytes.size(), sizeof buffer.bytes));
  if (buffer.size > 0) std::memcpy(buffer.bytes, bytes.data(), static_cast<std::size_t>(buffer.size));
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gLeavingIndex = next;
}

// Writes what it can and gives up on an error: for the ways out, which must
// not throw.
void WriteQuietly(const char* bytes, int size) {
  while (size > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, static_cast<std::size_t>(size));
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

// Puts the terminal settings back and writes the leaving bytes, once: for
// the ways out that cannot run CloseHostConsole. Async-signal-safe.
void RestoreTerminalQuietly() {
  if (gRawMode) {
    tcsetattr(STDIN_FILENO, TCSANOW, &gOriginalTermios);
    gRawMode = 0;
  }
  const int index = gLeavingIndex;
  gLeavingIndex = kNoLeaving;
  WriteQuietly(gLeaving[index].bytes, gLeaving[index].size);
}

// Takes the signal's default action now, which ends (or stops) the program
// the way the signal would have without this console. Returns only after a
// stop, once the program is continued.
void TakeDefaultAction(int signal) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  raise(signal);  // held while this handler runs...
  sigprocmask(SIG_UNBLOCK, &only, nullptr);  // ...and taken here
}

void HandleEndingSignal(int signal) {
  RestoreTerminalQuietly();
  TakeDefaultAction(signal);
  _exit(128 + signal);  // only should the default action not end the program
}

// After a stop: once the program has the terminal again (in the
// foreground), raw mode is taken back and the whole screen drawn anew. In
// the background it waits for the continue that comes with "fg".
void TakeTerminalBack() {
  const pid_t group = getpgrp();
  if (tcgetpgrp(STDIN_FILENO) != group && tcgetpgrp(STDOUT_FILENO) != group) return;
  if (gRawMode) tcsetattr(STDIN_FILENO, TCSANOW, &gRawTermios);
  gRedrawAll = 1;
}

void HandleStop(int);

void InstallStopHandler() {
  struct sigaction stop {};
  stop.sa_handler = HandleStop;
  sigfillset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
}

// Ctrl-Z: the terminal as it was found and the cursor shown below the
// screen, then stopped; SIGCONT (held until this returns) takes it back.
void HandleStop(int signal) {
  const int savedErrno = errno;
  if (gRawMode) tcsetattr(STDIN_FILENO, TCSANOW, &gOriginalTermios);
  const LeavingBuffer& leaving = gLeaving[gLeavingIndex];
  WriteQuietly(leaving.bytes, leaving.size);
  TakeDefaultAction(signal);
  InstallStopHandler();
  TakeTerminalBack();  // also when the stop was dropped (an orphaned process group)
  errno = savedErrno;
}

void HandleContinue(int) {
  const int savedErrno = errno;
  TakeTerminalBack();
  errno = savedErrno;
}

void HandleResize(int) { gRedrawAll = 1; }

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
  const int lastTop = gHost.windowTop;
  TerminalCursor cursor = gHost.cursor;
  const std::string frame = RenderTerminalFrame(full ? nullptr : &gHost.lastDrawn, screen, gHost.rows,
                                                gHost.cols, gHost.windowTop, cursor, showCursor);
  // The way out is ready before any of the frame goes (it moves the cursor
  // there itself and shows it, whether or not the frame hid it): below
  // whichever of the two screens reaches lower, as the terminal may show
  // cells of both until the frame is out.
  int leavingLine = TerminalLeavingLine(screen, gHost.rows, gHost.cols, gHost.windowTop);
  if (gHost.haveDrawn) {
    leavingLine = std::max(leavingLine, TerminalLeavingLine(gHost.lastDrawn, gHost.rows, gHost.cols, lastTop));
  }
  PublishLeavingBytes(RenderLeavingBytesAt(leavingLine));
  // Until the whole frame is out, what the terminal shows is unknown.
  gHost.fullRedrawNeeded = true;
  WriteOut(frame, "writing to the terminal");
  gHost.fullRedrawNeeded = false;
  gHost.lastDrawn = screen;
  gHost.haveDrawn = true;
  gHost.cursor = cursor;
  PublishLeavingBytes(RenderLeavingBytesAt(TerminalLeavingLine(screen, gHost.rows, gHost.cols, gHost.windowTop)));
}

// After SIGWINCH or a continue: the size now, and the next frame drawn from scratch.
void TakeRedrawAll() {
  gRedrawAll = 0;
  QueryTerminalSize();
  gHost.fullRedrawNeeded = true;
}

void PresentOnHost(const Screen& screen, Frame frame) {
  if (gHost.outputIsTerminal) {
    if (gRedrawAll) TakeRedrawAll();
    const bool showCursor = frame == Frame::kAwaitingKey;
    if (!gHost.fullRedrawNeeded && gHost.haveDrawn && screen == gHost.lastDrawn &&
        showCursor == gHost.cursor.shown) {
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

// While a key is awaited, a resized or continued terminal is drawn again at once.
void RedrawIfNeeded() {
  if (!gRedrawAll) return;
  TakeRedrawAll();
  if (gHost.outputIsTerminal && gHost.haveDrawn) {
    const Screen screen = gHost.lastDrawn;
    DrawOnTerminal(screen, gHost.cursor.shown);
  }
}

[[noreturn]] void FailKeyRead(int error) {
  FailRuntime(HostErrorCode(HostOperation::kRead, error),
              std::string("reading a key from standard input (") + std::strerror(error) + ")");
}

int ReadInputByte(int timeoutMs) {
  if (gHost.inputNext < gHost.inputSize) return gHost.input[gHost.inputNext++];
  for (;;) {
    RedrawIfNeeded();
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
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
  // ISIG stays on: Ctrl-C and Ctrl-\ still end the program, even mid-scan,
  // and Ctrl-Z stops it as it would stop any program.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  gRawTermios = raw;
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
  for (std::size_t i = 0; i < std::size(kAbortSignals); ++i) {
    gHost.replacedAbort[i] = sigaction(kAbortSignals[i], &ending, &gHost.previousAbort[i]) == 0;
  }
  if (gHost.inputIsTerminal || gHost.outputIsTerminal) {
    // No SA_RESTART for the continue: a read blocked on a key returns so the
    // screen is drawn anew. A stop ignored on entry stays ignored.
    struct sigaction stop {};
    stop.sa_handler = HandleStop;
    sigfillset(&stop.sa_mask);
    struct sigaction resume {};
    resume.sa_handler = HandleContinue;
    sigemptyset(&resume.sa_mask);
    const struct sigaction* jobActions[] = {&stop, &resume};
    for (std::size_t i = 0; i < std::size(kJobSignals); ++i) {
      gHost.replacedJob[i] = false;
      if (sigaction(kJobSignals[i], nullptr, &gHost.previousJob[i]) != 0) continue;
      if (gHost.previousJob[i].sa_handler == SIG_IGN) continue;
      gHost.replacedJob[i] = sigaction(kJobSignals[i], jobActions[i], nullptr) == 0;
    }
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
  for (std::size_t i = 0; i < std::size(kAbortSignals); ++i) {
    if (gHost.replacedAbort[i]) sigaction(kAbortSignals[i], &gHost.previousAbort[i], nullptr);
    gHost.replacedAbort[i] = false;
  }
  for (std::size_t i = 0; i < std::size(kJobSignals); ++i) {
    if (gHost.replacedJob[i]) sigaction(kJobSignals[i], &gHost.previousJob[i], nullptr);
    gHost.replacedJob[i] = false;
  }
  for (std::size_t i = 0; i < std::size(kIgnoredSignals); ++i) {
    if (gHost.replacedIgnored[i]) sigaction(kIgnoredSignals[i], &gHost.previousIgnored[i], nullptr);
    gHost.replacedIgnored[i] = false;
  }
  if (gHost.replacedResize) sigaction(SIGWINCH, &gHost.previousResize, nullptr);
  gHost.replacedResize = false;
}

void CloseAtExit() { CloseHostConsole(); }

}  // namespace

Console OpenHostConsole() {
  if (!gHost.open) {
    gHost.open = true;
    // A terminal that cannot be drawn on is used as a key file and a text
    // printout would be: its settings are never touched, and it gets
    // nothing but the plain text of each screen.
    const bool canDraw = TerminalCanDraw(std::getenv("TERM"));
    gHost.inputIsTerminal =
        canDraw && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &gOriginalTermios) == 0;
    gHost.outputIsTerminal = canDraw && isatty(STDOUT_FILENO);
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

void RestoreHostConsoleQuietly() { RestoreTerminalQuietly(); }

}  // namespace brimlo
