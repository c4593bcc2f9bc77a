#pragma once
// The record scan: one pass over a save that finds the byte patterns of
// the player, the items and the monsters.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "base/scan_progress.h"
#include "savefile/record_fields.h"
#include "savefile/record_pattern.h"
#include "savefile/save_file.h"

namespace brimlo {

enum class RecordKind : std::uint8_t { kPlayer, kItem, kMonster };

/// The pattern of each kind.
const RecordPattern& PatternOf(RecordKind kind);

/// The last trigger position a pattern examines in a file of size bytes.
constexpr RecordOffset BoundOf(const RecordPattern& pattern, RecordOffset size) { return size - pattern.endMargin; }

/// The progress figure a scan ends on: the last multiple of 256 at or
/// before the last position examined.
inline RecordOffset ProgressFigure(RecordOffset lastExamined) { return lastExamined - lastExamined % 256; }

/// A match of a kind's pattern at trigger, with the bytes of the file
/// around it (at least 1 KiB before the trigger, or all there are, and at
/// least 4 KiB from it on, or all there are) and the way to ask whether a
/// text running past them ends in the file.
struct PatternHit {
  RecordKind kind;
  RecordOffset trigger;
  const FileBytes& bytes;
  const ZeroFrom& zeroFrom;
};

/// Which kinds a scan looks for.
struct ScanKinds {
  bool player = false;
  bool items = false;
  bool monsters = false;
};

/// Scans the open save once, a block at a time, for the patterns of the
/// kinds asked for, each at trigger positions 0 through its bound. hit is
/// called for each match in file order and returns false once it wants no
/// more of that kind. progress is told 0 first, how far the scan has come
/// now and then, and the figure of the largest bound last (none at all
/// when no position is examined). A read that fails, or a file that
/// shrinks under the scan, ends it with a RuntimeError.
void ScanRecords(SaveFile& file, ScanKinds kinds, const std::function<bool(const PatternHit&)>& hit,
                 const ScanProgress& progress);

/// Writes to out, in ascending order, each position p in [0, count) at
/// which base[p .. p + 23] holds one of the three kinds' patterns, and
/// returns how many it wrote. Reads base[0 .. count + kPatternOverread).
/// out has room for count / 4 + 1 positions: two matches lie at least 4
/// bytes apart. With AVX2 where the processor has it.
inline constexpr std::size_t kPatternOverread = 128;
std::size_t FindPatternPositions(const std::uint8_t* base, std::size_t count, std::uint32_t* out);
/// The same, a byte at a time: what the vector path must match.
std::size_t FindPatternPositionsPortable(const std::uint8_t* base, std::size_t count, std::uint32_t* out);

}  // namespace brimlo
