#include "console/terminal.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if __has_include(<pty.h>)
#include <pty.h>
#include <utmp.h>
#else
#include <util.h>
#endif
#endif

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "console/cp437.h"
#include "base/runtime_error.h"
#include "terminal_model.h"

namespace brimlo::test {
namespace {

void Put(Screen& screen, int row, std::string_view text) {
  MoveCursor(screen, 1, row);
  for (char c : text) PutByte(screen, static_cast<std::uint8_t>(c));
}

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The output with every "ESC [ parameters final" sequence taken out.
std::string WithoutSequences(const std::string& out) {
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      i += 2;
      while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
      continue;
    }
    text += out[i];
  }
  return text;
}

TEST(Cp437Test, EveryByteIsAPrintableGlyph) {
  const std::pair<std::uint8_t, std::string_view> glyphs[] = {
      {0x00, " "}, {0x01, "☺"}, {0x1B, "←"}, {'A', "A"}, {0x7F, "⌂"},
      {0x80, "Ç"}, {0xB0, "░"}, {0xDB, "█"}, {0xE1, "ß"}, {0xFE, "■"}, {0xFF, " "},
  };
  for (const auto& [byte, glyph] : glyphs) EXPECT_EQ(Cp437Glyph(byte), glyph) << int(byte);
  for (int byte = 0; byte < 256; ++byte) {
    const std::string_view glyph = Cp437Glyph(static_cast<std::uint8_t>(byte));
    ASSERT_FALSE(glyph.empty()) << byte;
    for (unsigned char c : glyph) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << byte;
  }
}

TEST(Cp437Test, TypedCharactersFindTheBytesAbove127ThatShowThem) {
  const std::pair<char32_t, int> bytes[] = {
      {U'Ç', 0x80}, {U'é', 0x82}, {U'ô', 0x93}, {U'ü', 0x81}, {U'£', 0x9C}, {U'░', 0xB0},
      {U'ß', 0xE1}, {U'π', 0xE3}, {U'≡', 0xF0}, {U'∙', 0xF9}, {U'·', 0xFA}, {U'■', 0xFE},
      // Not held above 127: ASCII, the picture glyphs of the control bytes
      // and DEL, the blank of byte 255, and what code page 437 lacks.
      {U' ', -1}, {U'A', -1}, {U'\0', -1}, {U'☺', -1}, {U'←', -1}, {U'⌂', -1}, {U'\u00A0', -1},
      {U'€', -1}, {U'β', -1}, {U'\U0001F600', -1}, {0x110000, -1},
  };
  for (const auto& [codePoint, byte] : bytes) {
    const std::optional<std::uint8_t> found = Cp437ByteFor(codePoint);
    EXPECT_EQ(found ? *found : -1, byte) << "U+" << std::hex << static_cast<std::uint32_t>(codePoint);
  }
}

TEST(TerminalCanDrawTest, OnlyAMissingOrDumbTerminalIsPrintedOn) {
  const std::pair<const char*, bool> terms[] = {
      {nullptr, false},       {"", false},         {"dumb", false}, {"dumb-emacs-ansi", false},
      {"xterm", true},        {"xterm-256color", true}, {"screen", true}, {"tmux-256color", true},
      {"linux", true},        {"vt100", true},     {"dumber", true},  {"Dumb", true},
  };
  for (const auto& [term, canDraw] : terms) {
    EXPECT_EQ(TerminalCanDraw(term), canDraw) << (term == nullptr ? "(unset)" : term);
  }
}

TEST(RenderPlainFrameTest, PrintsRowsDownToTheLowerOfTextAndCursor) {
  Screen screen;
  Put(screen, 1, "Main menu   ");
  Put(screen, 3, std::string("\x01 \xDB\0\xFF", 5));
  MoveCursor(screen, 4, 2);
  EXPECT_EQ(RenderPlainFrame(screen), "Main menu\n\n☺ █\n\f\n");
  MoveCursor(screen, 1, 5);
  EXPECT_EQ(RenderPlainFrame(screen), "Main menu\n\n☺ █\n\n\n\f\n");
  EXPECT_EQ(RenderPlainFrame(Screen{}), "\n\f\n");
}

TEST(RenderTerminalFrameTest, FirstFrameClearsAndDrawsEveryRowWithText) {
  Screen screen;
  Put(screen, 1, "Brimlo");
  Put(screen, 25, "bottom");
  MoveCursor(screen, 7, 3);
  int top = 1;
  TerminalCursor cursor{.shown = false, .line = 9, .column = 9};  // whatever it was: nothing is known
  const std::string out = RenderTerminalFrame(nullptr, screen, 25, 80, top, cursor, true);
  EXPECT_EQ(out, "\x1b[?25l\x1b[H\x1b[2J" "Brimlo" "\x1b[25H" "bottom" "\x1b[3;7H" "\x1b[?25h");
  EXPECT_TRUE(cursor.shown);
  EXPECT_EQ(cursor.line, 3);
  EXPECT_EQ(cursor.column, 7);
  int progressTop = 1;
  TerminalCursor progressCursor;
  const std::string progress = RenderTerminalFrame(nullptr, screen, 25, 80, progressTop, progressCursor, false);
  EXPECT_EQ(progress.find("\x1b[?25h"), std::string::npos);
  EXPECT_FALSE(progressCursor.shown);
}

TEST(RenderTerminalFrameTest, RedrawsOnlyTheCellsThatChanged) {
  Screen before;
  for (int row = 1; row <= 25; ++row) Put(before, row, "row " + std::to_string(row));
  int top = 1;
  TerminalCursor cursor;
  RenderTerminalFrame(nullptr, before, 25, 80, top, cursor, true);
  Screen after = before;
  Put(after, 7, "changed");
  Put(after, 20, "   ");  // row 20 now reads " 20": its first three cells become blanks
  MoveCursor(after, 2, 9);
  const std::string out = RenderTerminalFrame(&before, after, 25, 80, top, cursor, true);
  EXPECT_EQ(out, "\x1b[7H" "changed" "\x1b[20H" "   " "\x1b[9;2H");
  // Only the cursor moved: no cell is drawn.
  Screen moved = after;
  MoveCursor(moved, 1, 1);
  EXPECT_EQ(RenderTerminalFrame(&after, moved, 25, 80, top, cursor, true), "\x1b[H");
}

TEST(RenderTerminalFrameTest, ControlBytesShowAsGlyphsNeverAsControls) {
  Screen screen;
  std::string bytes;
  for (int byte = 0; byte < 0x20; ++byte) bytes += static_cast<char>(byte);
  bytes += "\x1b[2J\x7f\x9b";
  Put(screen, 2, bytes);
  DrawnModel drawn(25, 80);
  const std::string out = drawn.Draw(screen, true);
  std::string text = WithoutSequences(out);
  std::erase(text, '\r');  // the moves the frame makes from line 1 to line 2
  std::erase(text, '\n');
  for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << int(c);
  EXPECT_NE(text.find("☺☻♥"), std::string::npos);
  EXPECT_NE(text.find("←[2J⌂¢"), std::string::npos);
  EXPECT_EQ(drawn.Difference(), "");
}

TEST(RenderTerminalFrameTest, ShortTerminalShowsAWindowHoldingTheCursor) {
  Screen screen;
  for (int row = 1; row <= 25; ++row) Put(screen, row, "row " + std::to_string(row));
  MoveCursor(screen, 10, 25);
  DrawnModel drawn(24, 80);
  drawn.Draw(screen, true);
  EXPECT_EQ(drawn.windowTop, 2);
  EXPECT_EQ(drawn.Difference(), "");  // rows 2 to 25, the cursor on the bottom line

  // The cursor moves up inside the window: the window stays, no cell is drawn.
  Screen up = screen;
  MoveCursor(up, 5, 3);
  EXPECT_EQ(drawn.Draw(up, true), "\x1b[2;5H");
  EXPECT_EQ(drawn.windowTop, 2);

  // The cursor leaves it for row 1: the window goes back to the top and
  // every row is drawn again, so whatever the terminal showed is gone.
  Screen home = up;
  MoveCursor(home, 1, 1);
  drawn.model.Scribble();
  const std::string out = drawn.Draw(home, true);
  EXPECT_EQ(drawn.windowTop, 1);
  EXPECT_EQ(drawn.Difference(), "");
  EXPECT_EQ(out.find("row 25"), std::string::npos);

  // On a 10-row terminal a cursor on row 12 below the window puts it on the bottom line.
  int small = 1;
  TerminalCursor cursor;
  MoveCursor(screen, 1, 12);
  RenderTerminalFrame(nullptr, screen, 10, 80, small, cursor, true);
  EXPECT_EQ(small, 3);
}

TEST(RenderTerminalFrameTest, NarrowTerminalCutsEveryRow) {
  Screen screen;
  Put(screen, 1, std::string(80, '\xDB'));
  Put(screen, 2, std::string(39, 'x') + "yz");
  MoveCursor(screen, 60, 2);
  int top = 1;
  TerminalCursor cursor;
  const std::string out = RenderTerminalFrame(nullptr, screen, 25, 40, top, cursor, true);
  std::string blocks;
  for (int i = 0; i < 40; ++i) blocks += "█";
  // After a glyph in the last column the cursor is placed anew, never moved from there.
  EXPECT_EQ(out, "\x1b[?25l\x1b[H\x1b[2J" + blocks + "\x1b[2H" + std::string(39, 'x') + "y" + "\x1b[2;40H" +
                     "\x1b[?25h");
}

TEST(LeavingBytesTest, CursorGoesBelowTheLowerOfLastTextAndCursor) {
  Screen screen;
  Put(screen, 10, "last text");
  MoveCursor(screen, 5, 3);
  EXPECT_EQ(TerminalLeavingLine(screen, 25, 80, 1), 10);
  MoveCursor(screen, 5, 12);
  EXPECT_EQ(TerminalLeavingLine(screen, 25, 80, 1), 12);
  Put(screen, 25, "bottom");
  EXPECT_EQ(TerminalLeavingLine(screen, 24, 80, 2), 24);
  EXPECT_EQ(RenderLeavingBytesAt(12), CursorTo(12, 1) + "\r\n\x1b[?25h");
}

// ---- The real console under a pseudo-terminal.
#if !defined(_WIN32)  // POSIX-only: pseudo-terminals, termios and child processes

// A child process whose standard input, output and controlling terminal
// are a new pseudo-terminal; the test keeps both ends.
struct PtyChild {
  pid_t pid = -1;
  int master = -1;
  int slave = -1;
  termios before{};  // the terminal's settings before the child started
  std::string output;
};

// The exception nobody expects, thrown from outside RunKeyEchoProgram so that
// the noexcept on that function is what ends it.
[[noreturn]] void ThrowUnexpectedFault() { throw std::logic_error("a fault nobody expected"); }

// In the child: echoes the code of each key on the screen until 'q', then
// ends the way the program does; 'x' throws an exception nobody catches
// (noexcept: it reaches std::terminate, not the test framework).
[[noreturn]] void RunKeyEchoProgram() noexcept {
  try {
    HostConsoleOwner host;
    Console& console = host.console;
    WriteLine(console, "ready");
    for (;;) {
      const std::uint8_t key = ReadKey(console);
      if (key == 'q') break;
      if (key == 'x') ThrowUnexpectedFault();
      Write(console, std::to_string(key) + " ");
    }
    ShowFinalScreen(console);
    CloseHostConsole();
    _exit(0);
  } catch (const RuntimeError& error) {
    CloseHostConsole();
    _exit(90);
  }
}

// The terminal type the child runs under: nullptr leaves TERM unset.
PtyChild StartKeyEchoProgram(const char* term = "xterm-256color") {
  PtyChild child;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&child.master, &child.slave, nullptr, nullptr, &size) != 0) return child;
  if (tcgetattr(child.slave, &child.before) != 0) return child;
  child.pid = fork();
  if (child.pid == 0) {
    close(child.master);
    if (login_tty(child.slave) != 0) _exit(91);
    if (term != nullptr) {
      setenv("TERM", term, 1);
    } else {
      unsetenv("TERM");
    }
    const rlimit noCore{0, 0};  // an abort leaves no core file behind
    setrlimit(RLIMIT_CORE, &noCore);
    RunKeyEchoProgram();
  }
  return child;
}

// Reads the child's output until it holds `text` after `from`; false after 10 s.
bool ReadUntil(PtyChild& child, const std::string& text, std::size_t from = 0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (child.output.find(text, from) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd ready{child.master, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(child.master, buffer, sizeof buffer);
    if (got <= 0) return false;
    child.output.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

// Reads whatever output comes within timeoutMs of quiet.
void ReadAvailable(PtyChild& child, int timeoutMs) {
  pollfd ready{child.master, POLLIN, 0};
  char buffer[4096];
  while (poll(&ready, 1, timeoutMs) > 0) {
    const ssize_t got = read(child.master, buffer, sizeof buffer);
    if (got <= 0) break;
    child.output.append(buffer, static_cast<std::size_t>(got));
  }
}

// Waits for the child to end, reading its output meanwhile; its wait status.
int WaitForEnd(PtyChild& child) {
  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (waitpid(child.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      return -1;
    }
    ReadAvailable(child, 20);
  }
  ReadAvailable(child, 50);
  return status;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

enum class Ending { kQuitKey, kCtrlC, kTerminate, kUncaughtException };

TEST(HostConsoleTest, RawModeUnderAPseudoTerminalIsRestoredOnEveryWayOut) {
  // How the child ends: with status 0, or by a signal (0 for none).
  const struct {
    Ending ending;
    int signal;
  } cases[] = {{Ending::kQuitKey, 0},
               {Ending::kCtrlC, SIGINT},
               {Ending::kTerminate, SIGTERM},
               {Ending::kUncaughtException, SIGABRT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ending));
    PtyChild child = StartKeyEchoProgram();
    if (child.master < 0) GTEST_SKIP() << "no pseudo-terminal on this host";
    ASSERT_GT(child.pid, 0);
    const termios& before = child.before;
    // The leaving bytes are ready before a frame goes out, so once the
    // first frame has shown the cursor, every way out finds them.
    ASSERT_TRUE(ReadUntil(child, "ready")) << child.output;
    ASSERT_TRUE(ReadUntil(child, "\x1b[?25h")) << child.output;

    termios raw{};
    ASSERT_EQ(tcgetattr(child.slave, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON), 0u);
    EXPECT_NE(raw.c_lflag & ISIG, 0u);
    EXPECT_EQ(raw.c_cc[VSUSP], before.c_cc[VSUSP]);  // Ctrl-Z stops the program

    switch (c.ending) {
      case Ending::kQuitKey: {
        // A lone Escape, then keys a terminal sends as sequences.
        ASSERT_EQ(write(child.master, "\x1b", 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(write(child.master, "\x1b[A\r", 4), 4);
        // Each frame sends only the new code, the cursor left after it: the
        // last frame is out once its blank is.
        ASSERT_TRUE(ReadUntil(child, "27 0 72 13 ")) << child.output;
        // A resize while a key is awaited draws the whole screen again.
        const std::size_t beforeResize = child.output.size();
        winsize smaller{};
        smaller.ws_row = 24;
        smaller.ws_col = 80;
        ASSERT_EQ(ioctl(child.master, TIOCSWINSZ, &smaller), 0);
        EXPECT_TRUE(ReadUntil(child, "\x1b[2J", beforeResize)) << child.output.substr(beforeResize);
        ASSERT_EQ(write(child.master, "q", 1), 1);
        break;
      }
      case Ending::kCtrlC:
        ASSERT_EQ(write(child.master, "\x03", 1), 1);
        break;
      case Ending::kTerminate:
        kill(child.pid, SIGTERM);
        break;
      case Ending::kUncaughtException:
        ASSERT_EQ(write(child.master, "x", 1), 1);
        break;
    }
    const int status = WaitForEnd(child);
    if (c.signal == 0) {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
      // Ended by the signal itself, so a shell sees it (and its loop stops).
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), c.signal);
    }
    termios after{};
    ASSERT_EQ(tcgetattr(child.slave, &after), 0);
    EXPECT_TRUE(SameSettings(before, after));
    // The cursor is shown again on the line below the screen ("ready" and the key codes).
    const std::size_t leaving = child.output.rfind("\x1b[2;1H");
    ASSERT_NE(leaving, std::string::npos) << child.output;
    std::string tail = child.output.substr(leaving + 6);
    std::erase(tail, '\r');
    if (c.ending == Ending::kUncaughtException) {
      // The handler that was there before tells of it below the screen,
      // once the terminal is back.
      EXPECT_TRUE(tail.starts_with("\n\x1b[?25h")) << child.output;
      EXPECT_NE(tail.find("terminate called"), std::string::npos) << child.output;
    } else {
      EXPECT_EQ(tail, "\n\x1b[?25h") << child.output;
    }
    close(child.master);
    close(child.slave);
  }
}

// A terminal that cannot be drawn on (TERM unset or "dumb") keeps its own
// settings: it echoes what is typed and hands it over a line at a time,
// and the console prints each screen as text, never an escape sequence,
// also on the way out by a signal.
TEST(HostConsoleTest, ADumbTerminalGetsPlainTextAndKeepsItsSettings) {
  const struct {
    const char* term;
    Ending ending;
  } cases[] = {{"dumb", Ending::kQuitKey}, {nullptr, Ending::kQuitKey}, {"dumb", Ending::kCtrlC}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term == nullptr ? "TERM unset" : c.term);
    PtyChild child = StartKeyEchoProgram(c.term);
    if (child.master < 0) GTEST_SKIP() << "no pseudo-terminal on this host";
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(ReadUntil(child, "ready\r\n\r\n\f\r\n")) << child.output;  // down to the cursor's row
    termios during{};
    ASSERT_EQ(tcgetattr(child.slave, &during), 0);
    EXPECT_TRUE(SameSettings(child.before, during));

    ASSERT_EQ(write(child.master, "ab\r", 3), 3);
    ASSERT_TRUE(ReadUntil(child, "ab\r\n")) << child.output;  // the terminal's own echo
    ASSERT_TRUE(ReadUntil(child, "ready\r\n97 98 13\r\n\f\r\n")) << child.output;
    if (c.ending == Ending::kQuitKey) {
      ASSERT_EQ(write(child.master, "q\r", 2), 2);
    } else {
      ASSERT_EQ(write(child.master, "\x03", 1), 1);
    }
    const int status = WaitForEnd(child);
    if (c.ending == Ending::kQuitKey) {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), SIGINT);
    }
    EXPECT_EQ(child.output.find('\x1b'), std::string::npos) << child.output;
    termios after{};
    ASSERT_EQ(tcgetattr(child.slave, &after), 0);
    EXPECT_TRUE(SameSettings(child.before, after));
    close(child.master);
    close(child.slave);
  }
}
#endif

}  // namespace
}  // namespace brimlo::test
