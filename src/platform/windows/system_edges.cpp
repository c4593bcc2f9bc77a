#include "base/system_edges.h"

// windows.h first: shellapi.h needs what it defines.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/windows/handle_writes.h"
#include "platform/windows/wide_text.h"

namespace brimlo {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // With argc 0 nothing is skipped, as argv + 1 would start past the range's end.
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

void PrepareStandardStreams() {
  // Text mode would write "\n" as "\r\n" and end input at a Ctrl-Z byte.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// UTF-8 text on a console as the characters it encodes, a piece at a time
// (a console takes only so much in one call), never between the two halves
// of a surrogate pair.
bool WriteConsoleText(HANDLE console, std::string_view text) {
  const std::wstring wide = WideFromUtf8(text);
  std::size_t done = 0;
  while (done < wide.size()) {
    std::size_t size = std::min<std::size_t>(wide.size() - done, 8192);
    if (done + size < wide.size() && IS_HIGH_SURROGATE(wide[done + size - 1])) --size;
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(size), &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace

// Straight to the handle, and on a console as characters: the C library
// would give a pipe that nobody reads any more an errno of its own choosing
// (EINVAL), and a console the bytes, which it shows in its own code page.
int PrintOutput(const std::string& text) { return PrintOutputPart(text); }

int PrintOutputPart(std::string_view text) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return EBADF;
  std::fflush(stdout);
  if (IsConsole(output)) return WriteConsoleText(output, text) ? 0 : EIO;
  return WriteAllBytes(output, text);
}

void PrintError(const std::string& text) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (IsConsole(error)) {
    std::fflush(stderr);
    WriteConsoleText(error, text);
    return;
  }
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace brimlo
