#pragma once
// The item editor's search as the first in a fresh process: brimlo_bench
// started again with kFindItemsOnceOption and a save's path runs one
// Save::FindItems on it and says how it went, so that a benchmark can set
// the cost of a cold heap (its page faults, its first allocations) beside
// that of the same search in a process that has run it many times.
#include <chrono>
#include <cstdint>
#include <string>

namespace brimlo::bench {

inline constexpr const char* kFindItemsOnceOption = "--find-items-once";

/// One Save::FindItems on the save at path, without a backup, as the item
/// editor runs it: the time it took on the clock on the wall, the page
/// faults the process met meanwhile (minor, major), the items it found.
struct TimedFind {
  std::chrono::steady_clock::duration time{};
  long minorFaults = 0;
  long majorFaults = 0;
  std::int32_t items = 0;
};

/// Throws the program's RuntimeError when the save cannot be read.
TimedFind FindItemsTimed(const std::string& path);

/// The fresh process's part: runs FindItemsTimed on the save at path and
/// writes "NANOSECONDS MINOR-FAULTS MAJOR-FAULTS ITEMS" on one line to
/// standard output; returns the process's exit status, 0 when it did.
int FindItemsOnce(const std::string& path);

/// The benchmark's part: starts this program again (/proc/self/exe) with
/// kFindItemsOnceOption and path, and reads what it found into found and
/// the time from its start to its end into process. Returns what went
/// wrong, empty when nothing did.
std::string FindItemsInFreshProcess(const std::string& path, TimedFind& found,
                                    std::chrono::steady_clock::duration& process);

}  // namespace brimlo::bench
