#pragma once
// KnownBytes: what this run last read or wrote of the bytes its records
// lie in, so a store can tell its own writes from another program's.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "savefile/record_fields.h"

namespace brimlo {

/// The longest stretch of the file one record covers, from its first byte
/// (its trigger, or a character's locations) to its last.
inline constexpr RecordOffset kLongestRecordStretch = 2048;

/// For each record of one kind, by anchor: the bytes of its stretch of the
/// file, as the run last read or wrote them.
class KnownBytes {
 public:
  void Clear() {
    entries_.clear();
    blocks_.clear();
    blockUsed_ = kBlockSize;
  }

  /// Keeps the bytes of `span` (inside `read`) for the record at anchor.
  /// Within a kind, a later anchor's span starts later too.
  void Keep(RecordOffset anchor, ByteSpan span, const FileBytes& read) {
    const auto count = static_cast<std::size_t>(span.to - span.from);
    if (blockUsed_ + count > kBlockSize) {
      blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize));
      blockUsed_ = 0;
    }
    std::uint8_t* bytes = blocks_.back().get() + blockUsed_;
    blockUsed_ += count;
    std::memcpy(bytes, read.bytes.data() + (span.from - read.first), count);
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), anchor,
                                     [](const Entry& e, RecordOffset a) { return e.anchor < a; });
    entries_.insert(at, {anchor, span, bytes});
  }

  /// The stretch kept for the record at anchor and its bytes, or null.
  std::uint8_t* Find(RecordOffset anchor, ByteSpan& span) {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), anchor,
                                     [](const Entry& e, RecordOffset a) { return e.anchor < a; });
    if (at == entries_.end() || at->anchor != anchor) return nullptr;
    span = at->span;
    return at->bytes;
  }

  /// Lays bytes the run wrote at `at` over every stretch they reach.
  void Note(RecordOffset at, const std::uint8_t* bytes, std::int32_t count) {
    const RecordOffset end = at + count;
    auto entry = std::lower_bound(entries_.begin(), entries_.end(), at - kLongestRecordStretch,
                                  [](const Entry& e, RecordOffset from) { return e.span.from < from; });
    for (; entry != entries_.end() && entry->span.from < end; ++entry) {
      const RecordOffset from = std::max(at, entry->span.from);
      const RecordOffset to = std::min(end, entry->span.to);
      if (from < to) {
        std::memcpy(entry->bytes + (from - entry->span.from), bytes + (from - at),
                    static_cast<std::size_t>(to - from));
      }
    }
  }

 private:
  struct Entry {
    RecordOffset anchor;
    ByteSpan span;
    std::uint8_t* bytes;  // in one of blocks_
  };
  // The bytes lie in blocks that never move, filled one after another.
  static constexpr std::size_t kBlockSize = 1024 * 1024;
  std::vector<Entry> entries_;  // ascending anchors
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::size_t blockUsed_ = kBlockSize;
};

}  // namespace brimlo
