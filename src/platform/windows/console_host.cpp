// The Windows console: keys read as console input events, frames written
// cell by cell through the console's own calls (a console need not know any
// escape sequence), its modes and cursor restored on every way out, and
// Ctrl-C, Ctrl-Break and closing the window held back while a store writes.
// A standard input or output that is no console (a pipe, a file) is read
// and written as bytes, as on a POSIX system.
#include "console/terminal.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/runtime_error.h"
#include "console/cp437.h"
#include "console/key_decoder.h"
#include "platform/windows/console_cells.h"
#include "platform/windows/handle_writes.h"
#include "platform/windows/interrupts.h"

namespace brimlo {
namespace {

// What a console program ends with when Ctrl-C ends it.
constexpr UINT kControlCExit = 0xC000013AU;

struct HostState {
  bool open = false;
  bool atExitRegistered = false;
  bool handlerInstalled = false;
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  // A console on standard input: keys from its input events, in a mode
  // without echo and line editing; Ctrl-C still reaches the handler.
  bool inputIsConsole = false;
  DWORD originalInputMode = 0;
  // A console on standard output: frames drawn into its buffer.
  bool outputIsConsole = false;
  CONSOLE_CURSOR_INFO originalCursor{};
  WORD attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  COORD origin{0, 0};  // where the screen's row 1, column 1 is in the buffer
  int rows = kScreenRows;
  int cols = kScreenColumns;
  // On fewer than 25 rows, the screen row shown on the buffer's first line.
  int windowTop = 1;
  Screen lastDrawn;
  bool haveDrawn = false;
  bool lastShowedCursor = false;
  bool cursorHidden = false;
  // Printing as text.
  Screen lastPrinted;
  bool havePrinted = false;
  // Key codes decoded from console events and not yet taken.
  std::deque<std::uint8_t> keys;
  // Bytes read from a standard input that is no console.
  unsigned char bytes[256];
  DWORD bytesSize = 0;
  DWORD bytesNext = 0;
};
HostState gHost;

// The ways out that can come from another thread (the control handler) or
// a failing one (terminate) restore the console once, under this lock.
std::mutex gRestoreLock;

[[noreturn]] void FailKeyRead() {
  FailRuntime(HostErrorCode(HostOperation::kRead, EIO),
              "reading a key from standard input (" + std::string(std::strerror(EIO)) + ")");
}

void WriteBytes(std::string_view bytes, const char* place) {
  const int reason = WriteAllBytes(gHost.output, bytes);
  if (reason != 0) FailRuntime(kWriteNotTaken, std::string(place) + " (" + std::strerror(reason) + ")");
}

// The place in the console's buffer of a line of the window and a column (from 1).
COORD CellAt(int line, int column) {
  return COORD{static_cast<SHORT>(gHost.origin.X + column - 1), static_cast<SHORT>(gHost.origin.Y + line - 1)};
}

void ShowCursor(bool show) {
  CONSOLE_CURSOR_INFO cursor = gHost.originalCursor;
  if (cursor.dwSize == 0) cursor.dwSize = 25;
  cursor.bVisible = show ? TRUE : FALSE;
  SetConsoleCursorInfo(gHost.output, &cursor);
  gHost.cursorHidden = !show;
}

void DrawOnConsole(const Screen& screen, bool showCursor) {
  // A console of fewer than 25 rows shows the rows around the cursor, as a
  // terminal of that size does; when they move, every row is written.
  const int top = TerminalWindowTop(screen.y, gHost.rows, gHost.windowTop);
  const bool full = !gHost.haveDrawn || top != gHost.windowTop;
  gHost.windowTop = top;
  // Until the frame is complete, a way out finds the console as the frame
  // left it; the cursor is hidden meanwhile.
  if (!gHost.cursorHidden) ShowCursor(false);
  std::vector<CHAR_INFO> cells;
  for (const CellRun& run : ChangedCellRuns(full ? nullptr : &gHost.lastDrawn, screen)) {
    const int line = run.row - top + 1;
    if (line < 1 || line > gHost.rows) continue;
    const int last = std::min(run.last, gHost.cols);
    if (run.first > last) continue;
    cells.clear();
    const auto& row = screen.cells[static_cast<std::size_t>(run.row - 1)];
    for (int column = run.first; column <= last; ++column) {
      CHAR_INFO cell{};
      cell.Char.UnicodeChar = static_cast<WCHAR>(Cp437CodePoint(row[static_cast<std::size_t>(column - 1)]));
      cell.Attributes = gHost.attributes;
      cells.push_back(cell);
    }
    const COORD from = CellAt(line, run.first);
    const COORD to = CellAt(line, last);
    SMALL_RECT area{from.X, from.Y, to.X, to.Y};
    const COORD size{static_cast<SHORT>(cells.size()), 1};
    if (!WriteConsoleOutputW(gHost.output, cells.data(), size, COORD{0, 0}, &area)) {
      FailRuntime(kWriteNotTaken, "writing to the console (" + std::string(std::strerror(EIO)) + ")");
    }
  }
  gHost.lastDrawn = screen;
  gHost.haveDrawn = true;
  gHost.lastShowedCursor = showCursor;
  if (showCursor) {
    SetConsoleCursorPosition(gHost.output, CellAt(screen.y - top + 1, std::min(screen.x, gHost.cols)));
    ShowCursor(true);
  }
}

void PresentOnHost(const Screen& screen, Frame frame) {
  // A frame is drawn whole before the control handler puts the console back.
  const std::lock_guard<std::mutex> hold(gRestoreLock);
  if (gHost.outputIsConsole) {
    const bool showCursor = frame == Frame::kAwaitingKey;
    if (gHost.haveDrawn && screen == gHost.lastDrawn && showCursor == gHost.lastShowedCursor) return;
    DrawOnConsole(screen, showCursor);
    return;
  }
  if (frame == Frame::kProgress) return;
  if (gHost.havePrinted && screen == gHost.lastPrinted) return;
  WriteBytes(RenderPlainFrame(screen), "writing to standard output");
  gHost.lastPrinted = screen;
  gHost.havePrinted = true;
}

// The next key code from the console's input events.
std::uint8_t ReadConsoleKey() {
  while (gHost.keys.empty()) {
    INPUT_RECORD records[16];
    DWORD count = 0;
    if (!ReadConsoleInputW(gHost.input, records, 16, &count)) FailKeyRead();
    std::string codes;
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      ConsoleKeyEvent event;
      event.keyDown = key.bKeyDown != FALSE;
      event.character = static_cast<char16_t>(key.uChar.UnicodeChar);
      event.scanCode = key.wVirtualScanCode;
      event.shift = (key.dwControlKeyState & SHIFT_PRESSED) != 0;
      event.repeat = key.wRepeatCount;
      AppendDosKeyCodes(event, codes);
    }
    for (char code : codes) gHost.keys.push_back(static_cast<std::uint8_t>(code));
  }
  const std::uint8_t code = gHost.keys.front();
  gHost.keys.pop_front();
  return code;
}

// The next byte of a standard input that is no console.
int ReadInputByte(int) {
  if (gHost.bytesNext < gHost.bytesSize) return gHost.bytes[gHost.bytesNext++];
  DWORD got = 0;
  if (!ReadFile(gHost.input, gHost.bytes, sizeof gHost.bytes, &got, nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return kEndOfBytes;
    FailKeyRead();
  }
  if (got == 0) return kEndOfBytes;
  gHost.bytesSize = got;
  gHost.bytesNext = 1;
  return gHost.bytes[0];
}

// The console's modes and cursor as they were found, the cursor below the
// last screen: for every way out. Never throws.
void RestoreConsoleLocked() {
  if (!gHost.open) return;
  if (gHost.outputIsConsole) {
    if (gHost.haveDrawn) {
      // A line end written at the leaving line puts the cursor below it,
      // scrolling the buffer when that line is its last, as on a terminal.
      const int line = TerminalLeavingLine(gHost.lastDrawn, gHost.rows, gHost.cols, gHost.windowTop);
      SetConsoleCursorPosition(gHost.output, CellAt(line, 1));
      DWORD written = 0;
      WriteConsoleW(gHost.output, L"\r\n", 2, &written, nullptr);
    }
    SetConsoleCursorInfo(gHost.output, &gHost.originalCursor);
    gHost.cursorHidden = false;
  }
  if (gHost.inputIsConsole) {
    SetConsoleMode(gHost.input, gHost.originalInputMode);
    FlushConsoleInputBuffer(gHost.input);
  }
  gHost.haveDrawn = false;
  gHost.open = false;
}

BOOL WINAPI HandleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  // A store under way finishes its write first; then the console is put
  // back and the program ends as Ctrl-C ends a console program.
  WaitUntilInterruptsMayEnd();
  {
    const std::lock_guard<std::mutex> hold(gRestoreLock);
    RestoreConsoleLocked();
  }
  ExitProcess(kControlCExit);
}

void CloseAtExit() { CloseHostConsole(); }

// The console window's top left corner in its buffer, and how many of the
// screen's rows and columns fit from there to the buffer's edge.
void PlaceScreen() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(gHost.output, &info)) return;
  gHost.attributes = info.wAttributes;
  gHost.origin = COORD{info.srWindow.Left, info.srWindow.Top};
  // A window near the buffer's end moves up so that 25 rows fit, where the
  // buffer has them.
  if (info.dwSize.Y >= kScreenRows && gHost.origin.Y + kScreenRows > info.dwSize.Y) {
    gHost.origin.Y = static_cast<SHORT>(info.dwSize.Y - kScreenRows);
  }
  gHost.rows = std::clamp(info.dwSize.Y - gHost.origin.Y, 1, kScreenRows);
  gHost.cols = std::clamp(info.dwSize.X - gHost.origin.X, 1, kScreenColumns);
}

}  // namespace

Console OpenHostConsole() {
  const std::lock_guard<std::mutex> hold(gRestoreLock);
  if (!gHost.open) {
    gHost.open = true;
    gHost.input = GetStdHandle(STD_INPUT_HANDLE);
    gHost.output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    gHost.inputIsConsole = GetConsoleMode(gHost.input, &gHost.originalInputMode) != FALSE;
    gHost.outputIsConsole = GetConsoleMode(gHost.output, &mode) != FALSE &&
                            GetConsoleCursorInfo(gHost.output, &gHost.originalCursor) != FALSE;
    gHost.haveDrawn = false;
    gHost.windowTop = 1;
    gHost.havePrinted = false;
    gHost.keys.clear();
    gHost.bytesSize = gHost.bytesNext = 0;
    if (!gHost.atExitRegistered) gHost.atExitRegistered = std::atexit(CloseAtExit) == 0;
    if (!gHost.handlerInstalled) gHost.handlerInstalled = SetConsoleCtrlHandler(HandleControl, TRUE) != FALSE;
    if (gHost.inputIsConsole) {
      DWORD raw = gHost.originalInputMode;
      raw &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT |
                                 ENABLE_VIRTUAL_TERMINAL_INPUT);
      raw |= ENABLE_PROCESSED_INPUT;
      SetConsoleMode(gHost.input, raw);
    }
    if (gHost.outputIsConsole) PlaceScreen();
  }
  Console console;
  if (gHost.inputIsConsole) {
    console.readKey = ReadConsoleKey;
  } else {
    auto decoder = std::make_shared<KeyDecoder>();
    decoder->nextByte = ReadInputByte;
    decoder->escapeTimeoutMs = -1;
    console.readKey = [decoder] { return DecodeKey(*decoder); };
  }
  console.present = PresentOnHost;
  return console;
}

void CloseHostConsole() {
  const std::lock_guard<std::mutex> hold(gRestoreLock);
  RestoreConsoleLocked();
}

void RestoreHostConsoleQuietly() {
  // An exception nobody caught may have left this thread inside a frame,
  // holding the lock; the console is put back all the same.
  const bool locked = gRestoreLock.try_lock();
  RestoreConsoleLocked();
  if (locked) gRestoreLock.unlock();
}

}  // namespace brimlo
