#pragma once
// The enchantment editor's group menu and the parameter list of each group
// that takes one: the lines as the editor shows them, and where each list
// asks for its line number.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace brimlo {

/// The group menu's fourteen lines: groups 1 to 14 in the first column, 15
/// to 27 in the second, which starts at character 34.
extern const std::array<std::string_view, 14> EnchantmentGroupMenuLines;

/// The list of one group that takes a parameter: its lines, each numbered
/// with the parameter it stands for, and the line-number field below them.
struct EnchantmentParameterList {
  std::uint16_t group = 0;
  bool emptyLineFirst = false;  // an empty line above the list's lines
  std::span<const std::string_view> lines;
  int fieldColumn = 1;  // where the field opens, 1-based
  int fieldRow = 1;
  int maxLen = 2;  // digits the field takes
  std::uint16_t maximum = 0;  // the highest line number accepted; 0 is the lowest
};

/// The sixteen lists, in group order: groups 4, 5, 6, 7, 8, 11, 14, 15, 16,
/// 17, 18, 19, 20, 21, 24 and 25.
extern const std::array<EnchantmentParameterList, 16> EnchantmentParameterLists;

/// The list of `group`, or nullptr for a group without one.
const EnchantmentParameterList* FindEnchantmentParameterList(std::uint16_t group);

}  // namespace brimlo
