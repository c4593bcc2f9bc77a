#pragma once
// The record scans: find records in a save by their byte pattern.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/scan_progress.h"
#include "savefile/pattern_kernels.h"
#include "savefile/record_fields.h"
#include "savefile/record_pattern.h"
#include "savefile/save_file.h"

namespace brimlo {

/// The scan examines the file's trigger positions in blocks of this many,
/// each read with the bytes around it that its hits' views need (a block
/// stays in the processor's cache from its read to the end of its scan).
inline constexpr std::int32_t kScanBlockSize = 256 * 1024;
/// A thread takes this many blocks of the file at a time (a range).
inline constexpr std::int32_t kScanBlocksPerRange = 4;
/// The scan uses at most this many threads (more buy nothing: reading the
/// file is then the bound).
inline constexpr int kScanMaxThreads = 4;

/// How far the bytes a scan hands a hit reach around its trigger: from
/// kScanViewLead bytes before it (or from the start of the file) to
/// kScanViewReach bytes from it on (or to the end of the file), enough for
/// any record of the file's kinds but one whose texts run on for KiBs.
inline constexpr std::int32_t kScanViewLead = 1024;
inline constexpr std::int32_t kScanViewReach = 4096;

/// How a scan runs. The defaults serve the program; the tests and the
/// benchmarks choose small blocks (to put many edges under test), a thread
/// count, or a kernel.
struct ScanOptions {
  /// 0: one per processor the process may use (its affinity mask), at most
  /// kScanMaxThreads, so one for a process pinned to one processor; a file
  /// of one range is scanned by the calling thread alone.
  int threads = 0;
  std::int32_t blockSize = kScanBlockSize;
  std::int32_t blocksPerRange = kScanBlocksPerRange;
  ScanKernel kernel = FastestScanKernel();
};


/// Told, on the calling thread, the trigger and the pattern bytes of each
/// record a search keeps, in ascending order.
using NotePattern = std::function<void(RecordOffset trigger, const PatternBytes& pattern)>;

/// The progress figure a byte-by-byte scan ends on: the last multiple of 256
/// at or before the last position examined.
inline RecordOffset ProgressFigure(RecordOffset lastExamined) { return lastExamined - lastExamined % 256; }

/// What the threads of a scan make of a hit, from the bytes around it alone.
enum class HitLoad : std::uint8_t {
  kPassOver,      // not a record of the kind: the hit is dropped
  kLoaded,        // the record was read from the bytes
  kLoadFromFile,  // the record runs past the bytes: the scanning thread reads it
};

/// The work a scan does at its hits, for RunRecordScan, which ScanAndLoad
/// makes: found runs on the scan's threads, each range of the file in one
/// slot (at most slotCount ranges at once, reserve tells how many slots
/// there are); deliver runs on the calling thread, for each range in
/// ascending order once its thread is done with it, takes the slot's hits in
/// order and empties it.
struct ScanWork {
  std::function<void(int slotCount)> reserve;
  /// A hit of the kind-th pattern at trigger in the range of the slot, view
  /// the bytes around it (see kScanViewLead); a kind's hits come in
  /// ascending order within the slot. Must touch nothing but the slot.
  std::function<void(int slot, int kind, RecordOffset trigger, std::uint8_t triggerByte, const FileBytes& view)>
      found;
  /// Returns the trigger of the hit that ends the scan, or -1 to go on.
  std::function<RecordOffset(int slot)> deliver;
  /// Bit k set (by deliver) once the kind-th pattern needs no more hits:
  /// the blocks scanned from then on are not searched for it.
  std::atomic<std::uint32_t> finishedKinds{0};
};

/// The last trigger position a pattern examines in a file of size bytes.
constexpr RecordOffset BoundOf(const RecordPattern& pattern, RecordOffset size) { return size - pattern.endMargin; }

/// Scans the open file with its threads and the options' kernel for every
/// one of the patterns at once (the pattern's index in patterns is its
/// hits' kind), each up to its own bound, one pass over the file reading it
/// once. The file is read as it is on disk when the scan starts (what the
/// channel buffers is written first): the delivered hits may read through
/// the channel but must not write through it. Returns the last trigger
/// position examined (the hit that ended the scan, or the largest bound),
/// or -1 when the file is too short for any position to be examined (every
/// bound 0 or less). A read that fails, or a file that shrinks under the
/// scan, ends it with a RuntimeError as the first range that meets it comes
/// to be delivered. No thread of the scan outlives it, whichever way it
/// ends.
RecordOffset RunRecordScan(SaveFile& file, std::span<const RecordPattern> patterns, ScanWork& work,
                           const ScanProgress& progress, const ScanOptions& options = {});

/// A scan that loads the record at each hit: prepare(trigger, triggerByte,
/// view, record) runs on the scan's threads and loads the record from the
/// view into record when it can (it must touch nothing shared);
/// take(trigger, pattern, record) runs on the calling thread, in ascending
/// order, for every hit not passed over, with the hit's pattern bytes as
/// the scan read them and record null for a kLoadFromFile, and returns true
/// to end the scan there.
template <typename Payload, typename Prepare, typename Take>
RecordOffset ScanAndLoad(SaveFile& file, const RecordPattern& pattern, Prepare prepare, Take take,
                         const ScanProgress& progress, const ScanOptions& options = {}) {
  struct Hit {
    RecordOffset trigger;
    PatternBytes pattern;
    bool fromFile;
    Payload record;
  };
  std::vector<std::vector<Hit>> slots;
  ScanWork work;
  work.reserve = [&slots](int slotCount) { slots.resize(static_cast<std::size_t>(slotCount)); };
  work.found = [&slots, &prepare](int slot, int /*kind*/, RecordOffset trigger, std::uint8_t triggerByte,
                                  const FileBytes& view) {
    Payload record{};
    const HitLoad load = prepare(trigger, triggerByte, view, record);
    if (load == HitLoad::kPassOver) return;
    Hit& hit = slots[static_cast<std::size_t>(slot)].emplace_back(
        Hit{trigger, {}, load == HitLoad::kLoadFromFile, std::move(record)});
    std::copy_n(view.bytes.begin() + (trigger - view.first), kRecordPatternLength, hit.pattern.begin());
  };
  work.deliver = [&slots, &take](int slot) {
    std::vector<Hit>& hits = slots[static_cast<std::size_t>(slot)];
    RecordOffset stoppedAt = -1;
    for (Hit& hit : hits) {
      if (take(hit.trigger, hit.pattern, hit.fromFile ? nullptr : &hit.record)) {
        stoppedAt = hit.trigger;
        break;
      }
    }
    hits.clear();
    return stoppedAt;
  };
  return RunRecordScan(file, std::span<const RecordPattern>(&pattern, 1), work, progress, options);
}

}  // namespace brimlo
