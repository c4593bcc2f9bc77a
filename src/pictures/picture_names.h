#pragma once
// The names of item pictures, and the picture picker.
#include <cstdint>
#include <string>

#include "console/console.h"

namespace brimlo {

/// The text of the picture (pictureIndex, pictureGroup): its name where the
/// table of picture names has one (576 pictures in 16 groups), else its
/// number form: the index and the group, each left-aligned in 3 characters,
/// with one space between ("7   0  ", "200 99 "). The longest name has 65
/// characters.
std::string PictureText(std::uint8_t pictureIndex, std::uint8_t pictureGroup);

/// Clears the screen, shows the group menu and edits `pictureGroup` in place
/// (up to 3 digits), which is stored as soon as Enter is pressed. For a group
/// on the menu it then clears the screen, shows that group's list and edits
/// `pictureIndex` the same way; for any other group it returns with
/// `pictureIndex` unchanged. Neither number is checked against the lists.
/// The caller redraws its own screen afterwards.
void PickPicture(Console& console, std::uint8_t& pictureIndex, std::uint8_t& pictureGroup);

}  // namespace brimlo
