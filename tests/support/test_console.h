#pragma once
// A console for tests: keys come from a string, the screen is read back.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"

namespace brimlo::test {

/// Key text helpers: "\r" is Enter, "\b" Backspace; Arrow() is a key without
/// a character (its 0 and its scan code).
inline std::string Arrow() { return std::string("\0H", 2); }

/// What a test console has seen.
struct TestConsoleLog {
  int keysRead = 0;
  int framesAwaitingKey = 0;
  int framesProgress = 0;
  int framesFinal = 0;
};

/// Where a test console says its keys ran out: the place of the
/// RuntimeError it throws, so a test can tell that end from any other error.
inline constexpr std::string_view kEndOfKeysPlace = "reading a key: end of input";

/// A console whose keys are the bytes of `keys`, one key each; reading past
/// the last key throws RuntimeError 100 (kReadPastEnd) at kEndOfKeysPlace,
/// like the end of piped input.
Console MakeTestConsole(std::string_view keys, std::shared_ptr<TestConsoleLog> log = nullptr);

/// Row 1 to 25 of the screen as its 80 bytes, trailing blanks included.
std::string RowBytes(const Screen& screen, int row);
/// Row 1 to 25 without its trailing blanks.
std::string Row(const Console& console, int row);
/// The text padded with blanks to a full 80-column row.
std::string Padded(std::string_view text);

}  // namespace brimlo::test
