#pragma once
// The picture picker's group menu and, for each group on it, the list of
// pictures shown once the group is chosen. The lists are reading aids: their
// wording and numbering are the picker's own and differ in places from the
// picture names of the item screen.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace brimlo {

/// One group the picture picker offers: its number, its line on the group
/// menu (which begins with that number), and the lines of its picture list.
struct PictureGroupList {
  std::uint8_t group = 0;
  std::string_view menuLine;
  std::span<const std::string_view> lines;
};

/// The sixteen groups of the menu, in menu order. Every menu line and list
/// line fits on one 80-column row, and every list leaves a row below it.
extern const std::array<PictureGroupList, 16> PictureGroupLists;

/// The menu's entry for `group`, or nullptr when the menu does not offer it.
const PictureGroupList* FindPictureGroupList(std::uint8_t group);

}  // namespace brimlo
