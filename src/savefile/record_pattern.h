#pragma once
// The byte pattern that marks a record in a save, in one place: the three
// kinds' trigger bytes and margins, the pattern's length, and where a
// record's anchor lies from its trigger.
#include <array>
#include <cstdint>

#include "savefile/save_file.h"

namespace brimlo {

/// A record starts at position p when byte p is a trigger byte, bytes p + 1
/// to p + 3 are zero, byte p + 4 (the anchor, the name's first character) is
/// printable (0x20 to 0x7E), and bytes p + 5 to p + 23 are printable or zero.
/// Trigger positions 0 through file size - endMargin are examined.
struct RecordPattern {
  std::uint8_t triggers[2];
  int triggerCount;
  std::int32_t endMargin;
};

inline constexpr RecordPattern kPlayerPattern{{0x04, 0x6A}, 2, 3000};
inline constexpr RecordPattern kItemPattern{{0x34, 0x2B}, 2, 700};
inline constexpr RecordPattern kMonsterPattern{{0x2F, 0x2F}, 1, 700};

/// The bytes a pattern covers, from its trigger on.
inline constexpr std::int32_t kRecordPatternLength = 24;

/// The pattern's bytes as they lie in a file, from the trigger on.
using PatternBytes = std::array<std::uint8_t, kRecordPatternLength>;

/// A record's anchor (its name's first character) lies this far after its trigger.
inline constexpr RecordOffset kAnchorAfterTrigger = 4;

constexpr RecordOffset AnchorOfTrigger(RecordOffset trigger) { return trigger + kAnchorAfterTrigger; }
constexpr RecordOffset TriggerOfAnchor(RecordOffset anchor) { return anchor - kAnchorAfterTrigger; }

constexpr bool IsPrintableNameByte(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

/// True when the kRecordPatternLength bytes at bytes[0..] hold the pattern
/// (trigger included).
constexpr bool MatchesRecordPattern(const RecordPattern& pattern, const std::uint8_t* bytes) {
  bool trigger = false;
  for (int i = 0; i < pattern.triggerCount; ++i) trigger = trigger || bytes[0] == pattern.triggers[i];
  if (!trigger || bytes[1] != 0 || bytes[2] != 0 || bytes[3] != 0 || !IsPrintableNameByte(bytes[4])) return false;
  for (int i = 5; i < kRecordPatternLength; ++i) {
    if (bytes[i] != 0 && !IsPrintableNameByte(bytes[i])) return false;
  }
  return true;
}

}  // namespace brimlo
