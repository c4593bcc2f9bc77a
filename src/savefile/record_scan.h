#pragma once
// The record scans: find records in a save by their byte pattern.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "savefile/record_fields.h"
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

/// True when the 24 bytes at bytes[0..23] hold the pattern (trigger included).
bool MatchesRecordPattern(const RecordPattern& pattern, const std::uint8_t* bytes);

/// Called at each match with the trigger position and byte, in ascending
/// order; returns true to stop the scan there.
using RecordHit = std::function<bool(RecordOffset trigger, std::uint8_t triggerByte)>;

/// The scan examines the file's trigger positions in blocks of this many,
/// each read with the bytes around it that its hits' views need (a block
/// stays in the processor's cache from its read to the end of its scan).
inline constexpr std::int32_t kScanBlockSize = 256 * 1024;

/// How far the bytes a scan hands a hit reach around its trigger: from
/// kScanViewLead bytes before it (or from the start of the file) to
/// kScanViewReach bytes from it on (or to the end of the file as the channel
/// sees its size), enough for any record of the file's kinds but one whose
/// texts run on for KiBs.
inline constexpr std::int32_t kScanViewLead = 1024;
inline constexpr std::int32_t kScanViewReach = 4096;

/// A hit that also gets the bytes around its trigger (see kScanViewLead), as
/// they were when the scan read its block: a store made at an earlier hit
/// of the block is not among them, and they are gone once the hit returns.
using RecordHitInView =
    std::function<bool(RecordOffset trigger, std::uint8_t triggerByte, const FileBytes& view)>;

/// Told how far the scan has come: the last position examined that is a
/// multiple of 256. Called with 0 first, then now and then at the rate a
/// person can follow, and always last with the figure the scan ended on
/// (that of the last position examined); never when no position is examined.
using ScanProgress = std::function<void(RecordOffset figure)>;

/// Scans the open save with ReadBlock, which leaves the channel's position
/// alone, so a hit may load its record through the same file, and store it
/// there too (ReadBlock writes what the channel buffers before each block,
/// so the blocks after a store see it; the block being examined does not).
/// Returns the last trigger position examined, or -1 when the file is too
/// short for any position to be examined (size - endMargin of 0 or less).
RecordOffset ScanForRecords(SaveFile& file, const RecordPattern& pattern, const RecordHitInView& onHit,
                            const ScanProgress& progress);
/// The same for a hit that needs only its trigger.
RecordOffset ScanForRecords(SaveFile& file, const RecordPattern& pattern, const RecordHit& onHit,
                            const ScanProgress& progress);

/// The progress figure a byte-by-byte scan ends on: the last multiple of 256
/// at or before the last position examined.
inline RecordOffset ProgressFigure(RecordOffset lastExamined) { return lastExamined - lastExamined % 256; }

}  // namespace brimlo
