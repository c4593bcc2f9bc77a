#pragma once
// The scan the tests, fuzz targets and benchmarks use to see every match of
// a kind's pattern by its trigger alone, built from the program's one scan.
#include <cstdint>
#include <functional>

#include "savefile/record_scan.h"

namespace brimlo {

/// Called at each match with the trigger position and byte, in ascending
/// order; returns true to stop the scan there.
using RecordHit = std::function<bool(RecordOffset trigger, std::uint8_t triggerByte)>;

/// Scans the open file for every match of the kind's pattern, each to onHit.
inline void ScanForRecords(SaveFile& file, RecordKind kind, const RecordHit& onHit, const ScanProgress& progress) {
  ScanRecords(
      file,
      {.player = kind == RecordKind::kPlayer, .items = kind == RecordKind::kItem,
       .monsters = kind == RecordKind::kMonster},
      [&onHit](const PatternHit& hit) {
        return !onHit(hit.trigger, hit.bytes.bytes[static_cast<std::size_t>(hit.trigger - hit.bytes.first)]);
      },
      progress);
}

}  // namespace brimlo
