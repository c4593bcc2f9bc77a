#pragma once
// The screen kit every screen draws with: the title line, a fixed-width label
// followed by its value (also cut to fit its row), the lookup that turns a
// code into a name or "Unknown", and the keys of numbered menu rows.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"

namespace brimlo {

/// The program's title line, shown at the top of start-up, the character
/// header and the browsers.
inline constexpr std::string_view kTitleLine = "Brimlo v2.0f by Quenwick";

/// Writes the title line and ends the line.
void WriteTitleLine(Console& console);

/// Writes `label` (which carries its own padding), then `value`, and ends the line.
void WriteLabeledText(Console& console, std::string_view label, std::string_view value);

/// Writes `label`, then `value` in decimal with "-" when negative and no
/// padding, and ends the line. Unsigned fields pass their unsigned value.
void WriteLabeledNumber(Console& console, std::string_view label, std::int64_t value);

/// Writes `text` at the cursor and ends the line, like WriteLine, but cut at
/// the end of the cursor's row: what would run past column 80 is not shown,
/// so a long text never wraps into the row below and moves the rows after
/// it. A text that reaches column 80 ends the line there (a further line end
/// would leave a blank row). For screens whose rows stand at fixed places;
/// WriteLine keeps the console's wrapping.
void WriteRowLine(Console& console, std::string_view text);

/// Writes `label`, then `value`, and ends the line, cut at the end of the
/// row as WriteRowLine.
void WriteLabeledRow(Console& console, std::string_view label, std::string_view value);

/// `value` in decimal, "-" when negative, right-aligned in `width`
/// characters; a longer number is written whole.
std::string RightAligned(std::int64_t value, std::size_t width);

/// The entry of `names` for `code`, or "Unknown" when the table holds no such entry.
std::string_view NameOrUnknown(std::span<const std::string_view> names, std::size_t code);

/// The keys one numbering can use, in order: "0" to "9", then "A" to "Z".
inline constexpr std::size_t kMenuKeyCount = 36;

/// How a menu keys its rows: row 0 gets the key at position `first` of
/// "0"..."9", "A"..."Z" and each next row the next key, passing over
/// `passedOver` when it is set (a menu whose rows run 1 to 8, then A).
struct MenuNumbering {
  std::size_t first = 1;
  char passedOver = '\0';

  constexpr MenuNumbering(std::size_t firstKey = 1, char passedOverKey = '\0')
      : first(firstKey), passedOver(passedOverKey) {}
};

/// Menus: rows keyed from "1", "0" leaves.
inline constexpr MenuNumbering kMenuRows{1};
/// Pickers: rows keyed from "0".
inline constexpr MenuNumbering kPickerRows{0};
/// Menus whose rows run "1" to "8", then "A" onward; "9" keys no row.
inline constexpr MenuNumbering kMenuRowsWithoutNine{1, '9'};

/// The position of `key` among "0"..."9", "A"..."Z", a lower-case letter at
/// its capital's, or -1 for any other character.
constexpr int MenuKeyPosition(char key) {
  if (key >= '0' && key <= '9') return key - '0';
  if (key >= 'A' && key <= 'Z') return 10 + (key - 'A');
  if (key >= 'a' && key <= 'z') return 10 + (key - 'a');
  return -1;
}

/// The key of row `row` in `numbering`: MenuKey(0) is "1", MenuKey(9) is
/// "A"; MenuKey(0, kPickerRows) is "0"; MenuKey(8, kMenuRowsWithoutNine) is
/// "A". A row past the last key of the numbering has no key ('\0').
constexpr char MenuKey(std::size_t row, MenuNumbering numbering = kMenuRows) {
  std::size_t n = numbering.first + row;
  const int passed = MenuKeyPosition(numbering.passedOver);
  if (passed >= static_cast<int>(numbering.first) && n >= static_cast<std::size_t>(passed)) ++n;
  if (n >= kMenuKeyCount) return '\0';
  return static_cast<char>(n < 10 ? '0' + n : 'A' + (n - 10));
}

/// The row `key` stands for in `numbering`, a lower-case letter alike its
/// capital, or -1 for a character that keys no row of it ("0" in a menu,
/// "9" where it is passed over, a blank, "~"). Whether the row exists in a
/// given menu is the menu's to check; its allowed set (MenuChoices) admits
/// only keys of its rows.
constexpr int MenuIndex(char key, MenuNumbering numbering = kMenuRows) {
  const int position = MenuKeyPosition(key);
  const int first = static_cast<int>(numbering.first);
  if (position < first) return -1;
  const int passed = MenuKeyPosition(numbering.passedOver);
  if (passed >= first) {
    if (position == passed) return -1;
    if (position > passed) return position - first - 1;
  }
  return position - first;
}

/// Whether `label` begins with the key of `row`. Where a row's key is
/// printed inside its label ("1. Strength:   "), the screen checks its table
/// with static_assert, so the table and its keys cannot drift apart.
constexpr bool LabelShowsKey(std::string_view label, std::size_t row,
                             MenuNumbering numbering = kMenuRows) {
  return !label.empty() && label.front() == MenuKey(row, numbering);
}

/// Whether every label in `labels` shows the key of its row, the first of
/// them being row `firstRow`.
template <typename Labels>
constexpr bool LabelsShowKeys(const Labels& labels, MenuNumbering numbering = kMenuRows,
                              std::size_t firstRow = 0) {
  std::size_t row = firstRow;
  for (const std::string_view label : labels) {
    if (!LabelShowsKey(label, row++, numbering)) return false;
  }
  return true;
}

/// The same for a table of rows whose member `label` holds the label.
template <typename Rows, typename Row>
constexpr bool LabelsShowKeys(const Rows& rows, std::string_view Row::*label,
                              MenuNumbering numbering = kMenuRows, std::size_t firstRow = 0) {
  std::size_t row = firstRow;
  for (const Row& entry : rows) {
    if (!LabelShowsKey(entry.*label, row++, numbering)) return false;
  }
  return true;
}

/// The allowed set (for ReadMenuChoice) of a menu of `rows` rows keyed by
/// `numbering`: its keys, then the lower-case form of every letter key, then
/// `extra` (a menu passes "0", its way out, and any keys of its own such as
/// "~"; a picker that has no way out passes "").
std::string MenuChoices(std::size_t rows, MenuNumbering numbering = kMenuRows,
                        std::string_view extra = "0");

}  // namespace brimlo
