#pragma once
// The searches that collect every record of a kind: the items and the
// monsters of a save.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "savefile/found_record_list.h"
#include "savefile/record_scan.h"
#include "savefile/save_file.h"

namespace brimlo {

/// Tells whether a zero-terminated text read from a position ends inside the
/// file, so a record whose name runs to the end of the file can be passed
/// over instead of ending the run with a read past the end. Keeps the block
/// it last read and the zero byte it last found, so questions in ascending
/// order read the file about once in all. The file is only read while a
/// finder is in use.
class TextEndFinder {
 public:
  explicit TextEndFinder(SaveFile& file) : file_(file) {}
  /// True when some byte at or after `at` is zero: a ReadText at at - 1,
  /// which takes its first byte whatever it is, then stops inside the file.
  bool EndsInFile(RecordOffset at);

 private:
  SaveFile& file_;
  RecordOffset knownZero_ = -1;      // a zero byte's position, -1 before the first
  RecordOffset noZeroFrom_ = -1;     // no zero from here to the end, -1 if not known
  std::array<std::uint8_t, 4096> block_{};  // the bytes from blockStart_ on
  RecordOffset blockStart_ = 0;
  std::int32_t blockLength_ = 0;
};

/// A hit a scan's thread kept: its trigger, the pattern bytes there, and the
/// record loaded from the bytes around it, or fromFile when it runs past them.
template <typename Payload>
struct LoadedHit {
  RecordOffset trigger;
  PatternBytes pattern;
  bool fromFile;
  Payload record;
};

/// The kRecordPatternLength bytes of the view from trigger on.
inline PatternBytes PatternAt(const FileBytes& view, RecordOffset trigger) {
  PatternBytes bytes;
  std::copy_n(view.bytes.begin() + (trigger - view.first), kRecordPatternLength, bytes.begin());
  return bytes;
}

/// On a scan's thread: loads the hit's record with prepare(anchor,
/// triggerByte, view, record) and keeps it in hits unless prepare passes it
/// over.
template <typename Payload, typename Prepare>
void KeepLoadedHit(std::vector<LoadedHit<Payload>>& hits, Prepare prepare, RecordOffset trigger,
                   std::uint8_t triggerByte, const FileBytes& view) {
  Payload record{};
  const HitLoad load = prepare(AnchorOfTrigger(trigger), triggerByte, view, record);
  if (load == HitLoad::kPassOver) return;
  hits.push_back({trigger, PatternAt(view, trigger), load == HitLoad::kLoadFromFile, std::move(record)});
}

/// On the calling thread: adds a range's hits to the list in order, a record
/// that ran past the scan's bytes asked of loadFromFile(anchor, triggerByte),
/// which may decline it; tells note of each added one; empties hits.
/// Returns how many were added.
template <typename Payload, typename LoadFromFile>
std::int32_t DeliverLoadedHits(std::vector<LoadedHit<Payload>>& hits, FoundRecordList<Payload>& list,
                               LoadFromFile loadFromFile, const NotePattern& note) {
  std::int32_t added = 0;
  for (LoadedHit<Payload>& hit : hits) {
    const RecordOffset anchor = AnchorOfTrigger(hit.trigger);
    if (!hit.fromFile) {
      InsertFoundRecord(list, anchor, std::move(hit.record));
    } else if (std::optional<Payload> record = loadFromFile(anchor, hit.pattern[0])) {
      InsertFoundRecord(list, anchor, std::move(*record));
    } else {
      continue;
    }
    ++added;
    if (note) note(hit.trigger, hit.pattern);
  }
  hits.clear();
  return added;
}

/// Scans the open file for every match of pattern and adds each hit's record
/// to list under its anchor (trigger + 4), in ascending order. On the scan's
/// threads, prepare(anchor, triggerByte, view, record) loads the record from
/// the bytes the scan holds around the hit (see ScanAndLoad) or passes the
/// hit over; a record that runs past them is asked of loadFromFile(anchor,
/// triggerByte) on the calling thread, which may decline it (std::nullopt).
/// note, when given, is told each added record's trigger and pattern bytes.
/// Returns how many records were added.
template <typename Payload, typename Prepare, typename LoadFromFile>
std::int32_t CollectFoundRecords(SaveFile& file, const RecordPattern& pattern, FoundRecordList<Payload>& list,
                                 Prepare prepare, LoadFromFile loadFromFile, const ScanProgress& progress,
                                 const ScanOptions& options, const NotePattern& note) {
  std::int32_t count = 0;
  list.expectedEnd = BoundOf(pattern, file.Size());
  std::vector<std::vector<LoadedHit<Payload>>> slots;
  ScanWork work;
  work.reserve = [&slots](int slotCount) { slots.resize(static_cast<std::size_t>(slotCount)); };
  work.found = [&slots, &prepare](int slot, int /*kind*/, RecordOffset trigger, std::uint8_t triggerByte,
                                  const FileBytes& view) {
    KeepLoadedHit(slots[static_cast<std::size_t>(slot)], prepare, trigger, triggerByte, view);
  };
  work.deliver = [&](int slot) {
    count += DeliverLoadedHits(slots[static_cast<std::size_t>(slot)], list, loadFromFile, note);
    return RecordOffset{-1};  // every hit, to the end of the file
  };
  RunRecordScan(file, std::span<const RecordPattern>(&pattern, 1), work, progress, options);
  return count;
}

}  // namespace brimlo
