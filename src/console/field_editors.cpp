#include "console/field_editors.h"

#include <algorithm>

namespace brimlo {
namespace {

using AllowedKey = bool (*)(std::uint8_t);

// Space to DEL, and the code page 437 letters and signs above them that a
// typed character becomes (255 shows as a blank and is left out).
bool IsTextKey(std::uint8_t key) { return key >= 32 && key <= 254; }
// Space to "~": the characters the record search takes in a name, so a
// renamed record is found again.
bool IsNameKey(std::uint8_t key) { return key >= 32 && key <= 126; }
bool IsDigitKey(std::uint8_t key) { return key >= '0' && key <= '9'; }
bool IsSignedKey(std::uint8_t key) { return key == '-' || IsDigitKey(key); }

// The line editor all the editors share: returns the working text on Enter.
// The field keeps to its row: it shows as much of the text as fits before
// column 80 (where the cursor then stands), and takes a key only while the
// text is shorter than maxLen and the key's character fits there too. A
// longer text loaded from the save is kept whole until Backspace shortens it.
std::string EditLine(Console& console, int maxLen, std::string text, AllowedKey allowed) {
  const std::size_t room = static_cast<std::size_t>(std::max(kScreenColumns - WhereX(console), 0));
  const std::size_t limit = std::min(static_cast<std::size_t>(std::max(maxLen, 0)), room);
  Write(console, std::string_view(text).substr(0, room));
  for (;;) {
    const std::uint8_t key = ReadKey(console);
    if (key == 0) {
      ReadKey(console);  // the second code of a key without a character
      continue;
    }
    if (key == kKeyEnter) return text;
    if (key == kKeyBackspace) {
      if (!text.empty()) {
        text.pop_back();
        if (text.size() < room) EraseBack(console);  // the character taken back was shown
      }
      continue;
    }
    if (text.size() < limit && allowed(key)) {
      text += static_cast<char>(key);
      Write(console, static_cast<char>(key));
    }
  }
}

// Digits from the last to the first, with place values 1, 10, 100...; the
// arithmetic wraps modulo 2 to the 32nd power, which the narrower fields
// then cut down to their width.
std::uint32_t DigitsValue(std::string_view digits) {
  std::uint32_t value = 0;
  std::uint32_t place = 1;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (!IsDigitKey(static_cast<std::uint8_t>(*it))) continue;
    value += static_cast<std::uint32_t>(*it - '0') * place;
    place *= 10;
  }
  return value;
}

std::uint32_t SignedValue(std::string_view text) {
  if (!text.empty() && text.front() == '-') return 0u - DigitsValue(text.substr(1));
  return DigitsValue(text);
}

}  // namespace

void EditTextField(Console& console, int maxLen, std::string& text) {
  text = EditLine(console, maxLen, text, IsTextKey);
}

void EditNameField(Console& console, int maxLen, std::string& text) {
  text = EditLine(console, maxLen, text, IsNameKey);
}

void EditByteField(Console& console, int maxLen, std::uint8_t& value) {
  const std::string typed = EditLine(console, maxLen, std::to_string(value), IsDigitKey);
  value = static_cast<std::uint8_t>(DigitsValue(typed));
}

void EditWordField(Console& console, int maxLen, std::uint16_t& value) {
  const std::string typed = EditLine(console, maxLen, std::to_string(value), IsDigitKey);
  value = static_cast<std::uint16_t>(DigitsValue(typed));
}

void EditIntegerField(Console& console, int maxLen, std::int16_t& value) {
  const std::string typed = EditLine(console, maxLen, std::to_string(value), IsSignedKey);
  value = static_cast<std::int16_t>(static_cast<std::uint16_t>(SignedValue(typed)));
}

void EditLongField(Console& console, int maxLen, std::int32_t& value) {
  const std::string typed = EditLine(console, maxLen, std::to_string(value), IsSignedKey);
  value = static_cast<std::int32_t>(SignedValue(typed));
}

char ReadMenuChoice(Console& console, std::string_view allowed) {
  for (;;) {
    const std::string line = ReadLine(console);
    const char choice = line.empty() ? static_cast<char>(kKeyEnter) : line.front();
    if (allowed.find(choice) != std::string_view::npos) return choice;
  }
}

char ToUpperChoice(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace brimlo
