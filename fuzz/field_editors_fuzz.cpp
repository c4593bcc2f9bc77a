// Fuzzes the field editors and the menu-choice reader on a test console.
//
// Input: byte 0 picks the reader (text, name, byte, word, integer, long
// field, or the menu choice), byte 1 the field's maxLen (1 to 40), bytes 2 and 3 the
// cursor's start column and row, then the start value (four bytes, or for a
// text field a length byte and that many bytes; for the menu a length byte
// and the allowed choices), and the rest are the keys. Each run is held
// against the editors' contract, worked out here on its own: the value each
// key stream leaves, how many keys it takes, the text shown right before the
// cursor, and the cursor inside the 80 x 25 grid.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/runtime_error.h"
#include "console/console.h"
#include "console/field_editors.h"
#include "fuzz_support.h"
#include "test_console.h"

namespace brimlo {
namespace {

using fuzz::Violated;

// Reads the input front to back; past its end every byte is 0.
struct InputReader {
  std::string_view rest;
  std::uint8_t Byte() {
    if (rest.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);
    return byte;
  }
  std::string_view Take(std::size_t count) {
    const std::string_view taken = rest.substr(0, count);
    rest.remove_prefix(taken.size());
    return taken;
  }
};

void CheckCursorInside(const Screen& screen) {
  FUZZ_CHECK(screen.x >= 1 && screen.x <= kScreenColumns && screen.y >= 1 && screen.y <= kScreenRows,
             "cursor outside the 80 x 25 grid");
}

// The cells right before the cursor (row-major, as far back as the grid
// goes) hold the end of text: the editors echo each kept character and take
// back each removed one.
void CheckTextBeforeCursor(const Screen& screen, std::string_view text) {
  const std::size_t cursor = static_cast<std::size_t>((screen.y - 1) * kScreenColumns + (screen.x - 1));
  const std::size_t shown = std::min(text.size(), cursor);
  for (std::size_t i = 0; i < shown; ++i) {
    const std::size_t cell = cursor - shown + i;
    const std::uint8_t byte = screen.cells[cell / kScreenColumns][cell % kScreenColumns];
    FUZZ_CHECK(byte == static_cast<std::uint8_t>(text[text.size() - shown + i]),
               "the text before the cursor is not the edited text");
  }
}

enum class Reader { kText, kName, kByte, kWord, kInteger, kLong, kMenu, kCount };

// What a line editor leaves from its keys: the text on Enter (nullopt when
// the keys run out first) and how many keys it took.
struct EditOutcome {
  std::optional<std::string> text;
  std::size_t keysTaken = 0;
};

bool IsDigit(std::uint8_t key) { return key >= '0' && key <= '9'; }

bool Allowed(Reader reader, std::uint8_t key) {
  switch (reader) {
    case Reader::kText: return key >= 32 && key <= 254;
    case Reader::kName: return key >= 32 && key <= 126;
    case Reader::kInteger:
    case Reader::kLong: return key == '-' || IsDigit(key);
    default: return IsDigit(key);
  }
}

// `room` is the number of cells from the start column to column 79: a field
// never types past them, whatever its maxLen.
EditOutcome ExpectedEdit(Reader reader, std::size_t maxLen, std::size_t room, std::string text,
                         std::string_view keys) {
  std::size_t at = 0;
  while (at < keys.size()) {
    const auto key = static_cast<std::uint8_t>(keys[at++]);
    if (key == 0) {
      if (at == keys.size()) break;  // the second code is missing: the keys ran out
      ++at;
      continue;
    }
    if (key == kKeyEnter) return {text, at};
    if (key == kKeyBackspace) {
      if (!text.empty()) text.pop_back();
      continue;
    }
    if (text.size() < std::min(maxLen, room) && Allowed(reader, key)) text += static_cast<char>(key);
  }
  return {std::nullopt, keys.size()};
}

// The typed number modulo 2 to the 32nd power: a leading "-" negates, any
// other character but a digit is skipped.
std::uint32_t ExpectedNumber(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  std::uint32_t value = 0;
  for (const char c : text) {
    if (IsDigit(static_cast<std::uint8_t>(c))) value = value * 10u + static_cast<std::uint32_t>(c - '0');
  }
  return negative ? 0u - value : value;
}

// What ReadMenuChoice returns for keys (nullopt when they run out first) and
// how many it takes: typed lines as ReadLine keeps them, the first whose
// first character (13 for an empty line) is allowed.
struct MenuOutcome {
  std::optional<char> choice;
  std::string line;
  std::size_t keysTaken = 0;
};

MenuOutcome ExpectedMenuChoice(std::string_view allowed, std::string_view keys) {
  std::string line;
  std::size_t at = 0;
  while (at < keys.size()) {
    const auto key = static_cast<std::uint8_t>(keys[at++]);
    if (key == 0) {
      if (at == keys.size()) break;
      ++at;
      continue;
    }
    if (key == kKeyEnter) {
      const char choice = line.empty() ? static_cast<char>(kKeyEnter) : line.front();
      if (allowed.find(choice) != std::string_view::npos) return {choice, line, at};
      line.clear();
      continue;
    }
    if (key == kKeyBackspace) {
      if (!line.empty()) line.pop_back();
      continue;
    }
    if (key >= 32 && key <= 126) line += static_cast<char>(key);
  }
  return {std::nullopt, {}, keys.size()};
}

std::string DecimalText(long long value) { return std::to_string(value); }

void RunOne(std::string_view data) {
  InputReader in{data};
  const auto reader = static_cast<Reader>(in.Byte() % static_cast<int>(Reader::kCount));
  const int maxLen = 1 + in.Byte() % 40;
  const int startX = 1 + in.Byte() % kScreenColumns;
  const int startY = 1 + in.Byte() % kScreenRows;

  std::uint32_t startValue = 0;
  std::string startText;
  std::string allowed;
  if (reader == Reader::kText || reader == Reader::kName) {
    startText = std::string(in.Take(in.Byte() % 41));
  } else if (reader == Reader::kMenu) {
    allowed = std::string(in.Take(in.Byte() % 8));
  } else {
    for (int i = 0; i < 4; ++i) startValue = startValue << 8 | in.Byte();
  }
  const std::string_view keys = in.rest;

  auto log = std::make_shared<test::TestConsoleLog>();
  Console console = test::MakeTestConsole(keys, log);
  // The screen as the last key was awaited: the one Enter was typed on.
  auto lastShown = std::make_shared<Screen>();
  auto presentKeys = console.present;
  console.present = [presentKeys, lastShown](const Screen& screen, Frame frame) {
    CheckCursorInside(screen);
    *lastShown = screen;
    presentKeys(screen, frame);
  };
  GotoXY(console, startX, startY);

  std::uint8_t byteValue = static_cast<std::uint8_t>(startValue);
  std::uint16_t wordValue = static_cast<std::uint16_t>(startValue);
  std::int16_t integerValue = static_cast<std::int16_t>(static_cast<std::uint16_t>(startValue));
  std::int32_t longValue = static_cast<std::int32_t>(startValue);
  std::string text = startText;
  char choice = 0;
  bool ended = true;
  try {
    switch (reader) {
      case Reader::kText: EditTextField(console, maxLen, text); break;
      case Reader::kName: EditNameField(console, maxLen, text); break;
      case Reader::kByte: EditByteField(console, maxLen, byteValue); break;
      case Reader::kWord: EditWordField(console, maxLen, wordValue); break;
      case Reader::kInteger: EditIntegerField(console, maxLen, integerValue); break;
      case Reader::kLong: EditLongField(console, maxLen, longValue); break;
      case Reader::kMenu: choice = ReadMenuChoice(console, allowed); break;
      case Reader::kCount: break;
    }
  } catch (const RuntimeError& error) {
    FUZZ_CHECK(error.code == kReadPastEnd && error.place == test::kEndOfKeysPlace,
               "a runtime error other than the end of the keys");
    ended = false;
  }
  CheckCursorInside(console.screen);
  FUZZ_CHECK(static_cast<std::size_t>(log->keysRead) <= keys.size(), "more keys read than given");

  if (reader == Reader::kMenu) {
    const MenuOutcome expected = ExpectedMenuChoice(allowed, keys);
    FUZZ_CHECK(ended == expected.choice.has_value(), "the menu choice ended at the wrong key");
    FUZZ_CHECK(static_cast<std::size_t>(log->keysRead) == expected.keysTaken, "the menu choice took the wrong keys");
    if (!ended) return;
    FUZZ_CHECK(allowed.find(choice) != std::string::npos, "a menu choice outside the allowed ones");
    FUZZ_CHECK(choice == *expected.choice, "the wrong menu choice");
    CheckTextBeforeCursor(*lastShown, expected.line);
    FUZZ_CHECK(console.screen.x == 1, "the menu line did not end at column 1");
    return;
  }

  std::string initial;
  switch (reader) {
    case Reader::kText:
    case Reader::kName: initial = startText; break;
    case Reader::kByte: initial = DecimalText(static_cast<std::uint8_t>(startValue)); break;
    case Reader::kWord: initial = DecimalText(static_cast<std::uint16_t>(startValue)); break;
    case Reader::kInteger: initial = DecimalText(static_cast<std::int16_t>(static_cast<std::uint16_t>(startValue))); break;
    case Reader::kLong: initial = DecimalText(static_cast<std::int32_t>(startValue)); break;
    default: break;
  }
  const auto room = static_cast<std::size_t>(kScreenColumns - startX);
  const EditOutcome expected = ExpectedEdit(reader, static_cast<std::size_t>(maxLen), room, initial, keys);
  FUZZ_CHECK(ended == expected.text.has_value(), "the editor ended at the wrong key");
  FUZZ_CHECK(static_cast<std::size_t>(log->keysRead) == expected.keysTaken, "the editor took the wrong keys");
  if (!ended) return;
  const std::string& typed = *expected.text;
  // Never longer than maxLen, unless what stands is what the field started with, cut.
  FUZZ_CHECK(typed.size() <= static_cast<std::size_t>(maxLen) || initial.compare(0, typed.size(), typed) == 0,
             "the text grew past maxLen");
  // The field keeps to its row: it shows what fits before column 80.
  CheckTextBeforeCursor(*lastShown, std::string_view(typed).substr(0, room));
  FUZZ_CHECK(lastShown->y == startY, "the field left its row");
  FUZZ_CHECK(lastShown->x == startX + static_cast<int>(std::min(typed.size(), room)),
             "the cursor is not right after the text shown");
  FUZZ_CHECK(console.screen == *lastShown, "Enter changed the screen");

  const std::uint32_t number = ExpectedNumber(typed);
  switch (reader) {
    case Reader::kText:
    case Reader::kName:
      FUZZ_CHECK(text == typed, "the text field holds other text than typed");
      FUZZ_CHECK(text.size() <= std::max<std::size_t>(maxLen, startText.size()), "the text is too long");
      break;
    case Reader::kByte:
      FUZZ_CHECK(byteValue == static_cast<std::uint8_t>(number), "the byte field holds the wrong value");
      break;
    case Reader::kWord:
      FUZZ_CHECK(wordValue == static_cast<std::uint16_t>(number), "the word field holds the wrong value");
      break;
    case Reader::kInteger:
      FUZZ_CHECK(static_cast<std::uint16_t>(integerValue) == static_cast<std::uint16_t>(number),
                 "the integer field holds the wrong value");
      break;
    case Reader::kLong:
      FUZZ_CHECK(static_cast<std::uint32_t>(longValue) == number, "the long field holds the wrong value");
      break;
    default: break;
  }
}

}  // namespace
}  // namespace brimlo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;  // longer key strings only repeat what shorter ones reach
  brimlo::RunOne(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
