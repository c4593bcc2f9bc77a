#pragma once
// The names of item pictures, and the picture picker.
#include <cstdint>

#include "console/console.h"

namespace brimlo {

/// Writes the picture of (pictureIndex, pictureGroup) at the cursor and ends
/// the line: its number form, the index then the group, each left-aligned in
/// 3 characters and followed by a space ("7   0  ", "200 99 ").
void WritePictureName(Console& console, std::uint8_t pictureIndex, std::uint8_t pictureGroup);

/// Lets the user choose a picture group and a picture in it; changes both
/// bytes in place. Not offered yet: returns at once with both unchanged.
void PickPicture(Console& console, std::uint8_t& pictureIndex, std::uint8_t& pictureGroup);

}  // namespace brimlo
