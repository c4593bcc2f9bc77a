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

void WriteRowLine(Console& console, std::string_view text) {
  const auto room = static_cast<std::size_t>(kScreenColumns - WhereX(console) + 1);
  if (text.size() < room) {
    WriteLine(console, text);
    return;
  }
  // Its last cell filled, the row's cursor moves to column 1 of the next row
  // (scrolling up from row 25) just as the line end would.
  Write(console, text.substr(0, room));
}

void WriteLabeledRow(Console& console, std::string_view label, std::string_view value) {
  std::string line(label);
  line += value;
  WriteRowLine(console, line);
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
