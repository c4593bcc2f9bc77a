/*
 * Draws the jump key line with a one-time message, prompts at the cursor for a search text or a
 * record number, and matches text without regard to ASCII case. Both prompts blank the rest of the
 * row before using the shared text editor. The search text is edited in place in jumps, so the
 * previous one comes up again.
 */
#include "console/record_jump.h"

#include "console/field_editors.h"

namespace brimlo {
namespace {

char Folded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Blanks the row from the cursor to column 79 (a message from the last key
// may stand there) and leaves the cursor where it was.
void ClearRestOfRow(Console& console) {
  const int x = WhereX(console);
  const int y = WhereY(console);
  // From column 70 this writes 10 blanks, up to column 79; filling column 80 as well could wrap
  // the cursor or scroll the screen.
  if (x < kScreenColumns) Write(console, std::string(static_cast<std::size_t>(kScreenColumns - x), ' '));
  GotoXY(console, x, y);
}

}  // namespace

void WriteRecordJumpLines(Console& console, RecordJumps& jumps) {
  const int x = WhereX(console);
  const int y = WhereY(console);
  GotoXY(console, 1, kRecordJumpKeysRow);
  Write(console, kRecordJumpKeys);
  // A message whose row would reach the key line is not drawn, yet it is still cleared below.
  if (!jumps.message.empty() && y < kRecordJumpKeysRow - 1) {
    GotoXY(console, 1, y + 1);
    Write(console, jumps.message);
  }
  jumps.message.clear();
  GotoXY(console, x, y);
}

const std::string& AskFindText(Console& console, RecordJumps& jumps) {
  ClearRestOfRow(console);
  Write(console, "Find: ");
  EditTextField(console, kFindTextLength, jumps.lastFind);
  return jumps.lastFind;
}

std::optional<std::int64_t> AskRecordNumber(Console& console, std::int32_t count, std::string& typed) {
  ClearRestOfRow(console);
  Write(console, "Go to number: ");
  typed.clear();
  // The limit is the digit count of count, and a minus sign uses one place: 250 allows "999" or
  // "-25".
  EditTextField(console, static_cast<int>(std::to_string(count).size()), typed);
  const std::size_t digitsFrom = !typed.empty() && typed[0] == '-' ? 1 : 0;
  if (typed.size() == digitsFrom) return std::nullopt;
  std::int64_t value = 0;
  for (std::size_t i = digitsFrom; i < typed.size(); ++i) {
    // The text editor accepts letters too, so "12a" is turned down here.
    if (typed[i] < '0' || typed[i] > '9') return std::nullopt;
    value = value * 10 + (typed[i] - '0');
  }
  return digitsFrom == 1 ? -value : value;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  if (part.size() > text.size()) return false;
  const char first = Folded(part[0]);
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (Folded(text[at]) != first) continue;
    std::size_t i = 1;
    while (i < part.size() && Folded(text[at + i]) == Folded(part[i])) ++i;
    if (i == part.size()) return true;
  }
  return false;
}

}  // namespace brimlo
