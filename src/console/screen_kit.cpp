#include "console/screen_kit.h"

#include <string>

namespace brimlo {

void WriteLabeledText(Console& console, std::string_view label, std::string_view value) {
  Write(console, label);
  WriteLine(console, value);
}

void WriteLabeledNumber(Console& console, std::string_view label, std::int64_t value) {
  WriteLabeledText(console, label, std::to_string(value));
}

std::string_view NameOrUnknown(std::span<const std::string_view> names, std::size_t code) {
  return code < names.size() ? names[code] : "Unknown";
}

}  // namespace brimlo
