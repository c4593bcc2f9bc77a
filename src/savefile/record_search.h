#pragma once
// The searches that collect every record of a kind: the items and the
// monsters of a save.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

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
  ScanAndLoad<Payload>(
      file, pattern,
      [&prepare](RecordOffset trigger, std::uint8_t triggerByte, const FileBytes& view, Payload& record) {
        return prepare(AnchorOfTrigger(trigger), triggerByte, view, record);
      },
      [&](RecordOffset trigger, const PatternBytes& bytes, Payload* loaded) {
        const RecordOffset anchor = AnchorOfTrigger(trigger);
        if (loaded) {
          InsertFoundRecord(list, anchor, std::move(*loaded));
        } else if (std::optional<Payload> record = loadFromFile(anchor, bytes[0])) {
          InsertFoundRecord(list, anchor, std::move(*record));
        } else {
          return false;
        }
        ++count;
        if (note) note(trigger, bytes);
        return false;  // every hit, to the end of the file
      },
      progress, options);
  return count;
}

}  // namespace brimlo
