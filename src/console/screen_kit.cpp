#include "console/screen_kit.h"

#include <string>

namespace brimlo {

void WriteTitleLine(Console& console) { WriteLine(console, kTitleLine); }

void WriteLabeledText(Console& console, std::string_view label, std::string_view value) {
  Write(console, label);
  WriteLine(console, value);
}

void WriteLabeledNumber(Console& console, std::string_view label, std::int64_t value) {
  WriteLabeledText(console, label, std::to_string(value));
}

std::string RightAligned(std::int64_t value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string_view NameOrUnknown(std::span<const std::string_view> names, std::size_t code) {
  return code < names.size() ? names[code] : "Unknown";
}

std::string MenuChoices(std::size_t rows, MenuNumbering numbering, std::string_view extra) {
  std::string allowed;
  std::string lowerCase;
  for (std::size_t row = 0; row < rows; ++row) {
    const char key = MenuKey(row, numbering);
    if (key == '\0') break;  // past the last key of the numbering
    allowed += key;
    if (key >= 'A' && key <= 'Z') lowerCase += static_cast<char>(key + ('a' - 'A'));
  }
  allowed += lowerCase;
  allowed += extra;
  return allowed;
}

}  // namespace brimlo
