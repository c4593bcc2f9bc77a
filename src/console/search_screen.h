#pragma once
// The screen a long search shows: its heading, and how far it has come.
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/scan_progress.h"
#include "console/console.h"

namespace brimlo {

/// Runs a search under its screen: clears the screen, writes `heading` as
/// its first line, then runs `scan`. Each figure the scan reports is written
/// at column 1, row 3 as "Searching Offset: " and the figure in decimal, with
/// no line end, over the figure before it, and shown at once. The cursor is
/// left after the last figure (or after the heading's line end when the scan
/// reported none), where a caller writes what the search found.
void RunSearchScreen(Console& console, std::string_view heading,
                     const std::function<void(const ScanProgress&)>& scan);

/// Ends a search that found nothing: below its output, without clearing,
/// three lines holding a single space, `message`, a line holding a single
/// space and "Press any key to continue.", then waits for one key press.
void ShowNothingFound(Console& console, std::string_view message);

}  // namespace brimlo
