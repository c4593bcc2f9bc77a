/*
 * Shows a search's progress through a callback handed to the scan, and closes a fruitless search
 * with a message and a key wait.
 */
#include "console/search_screen.h"

#include <string>

namespace brimlo {

void RunSearchScreen(Console& console, std::string_view heading,
                     const std::function<void(const ScanProgress&)>& scan) {
  ClearScreen(console);
  WriteLine(console, heading);
  scan([&console](std::int32_t figure) {
    // Moving back before each write puts every figure over the last one.
    GotoXY(console, 1, 3);
    Write(console, "Searching Offset: " + std::to_string(figure));
    ShowProgress(console);
  });
}

void ShowNothingFound(Console& console, std::string_view message) {
  WriteLine(console, " ");
  WriteLine(console, " ");
  WriteLine(console, " ");
  WriteLine(console, message);
  WriteLine(console, " ");
  WriteLine(console, "Press any key to continue.");
  ReadKeyPress(console);
}

}  // namespace brimlo
