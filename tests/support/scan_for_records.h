#pragma once
// The scan the tests, fuzz targets and benchmarks use to see every match of
// a pattern by its trigger alone, built from the program's one scan entry.
#include <cstdint>
#include <functional>

#include "savefile/record_scan.h"

namespace brimlo {

/// Called at each match with the trigger position and byte, in ascending
/// order, on the calling thread; returns true to stop the scan there.
using RecordHit = std::function<bool(RecordOffset trigger, std::uint8_t triggerByte)>;

/// Scans as ScanAndLoad does, loading nothing: each match goes to onHit.
inline RecordOffset ScanForRecords(SaveFile& file, const RecordPattern& pattern, const RecordHit& onHit,
                                   const ScanProgress& progress, const ScanOptions& options = {}) {
  struct NoRecord {};
  return ScanAndLoad<NoRecord>(
      file, pattern,
      [](RecordOffset, std::uint8_t, const FileBytes&, NoRecord&) { return HitLoad::kLoaded; },
      [&onHit](RecordOffset trigger, const PatternBytes& bytes, NoRecord*) { return onHit(trigger, bytes[0]); },
      progress, options);
}

}  // namespace brimlo
