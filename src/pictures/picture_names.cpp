#include "pictures/picture_names.h"

#include <string>

namespace brimlo {
namespace {

// A number left-aligned in 3 characters, a longer one whole, then a space.
std::string PaddedNumber(unsigned value) {
  std::string text = std::to_string(value);
  if (text.size() < 3) text.resize(3, ' ');
  return text + ' ';
}

}  // namespace

void WritePictureName(Console& console, std::uint8_t pictureIndex, std::uint8_t pictureGroup) {
  WriteLine(console, PaddedNumber(pictureIndex) + PaddedNumber(pictureGroup));
}

void PickPicture(Console&, std::uint8_t&, std::uint8_t&) {}

}  // namespace brimlo
