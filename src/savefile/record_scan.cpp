#include "savefile/record_scan.h"

#include "base/runtime_error.h"

#include <chrono>
#include <cstring>
#include <algorithm>
#include <vector>

namespace brimlo {
namespace {

constexpr std::int32_t kBlockSize = 1 << 20;
constexpr std::int32_t kPatternLength = 24;
constexpr auto kProgressInterval = std::chrono::milliseconds(40);

constexpr bool IsPrintable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

}  // namespace

bool MatchesRecordPattern(const RecordPattern& pattern, const std::uint8_t* bytes) {
  bool trigger = false;
  for (int i = 0; i < pattern.triggerCount; ++i) trigger = trigger || bytes[0] == pattern.triggers[i];
  if (!trigger || bytes[1] != 0 || bytes[2] != 0 || bytes[3] != 0 || !IsPrintable(bytes[4])) return false;
  for (int i = 5; i < kPatternLength; ++i) {
    if (bytes[i] != 0 && !IsPrintable(bytes[i])) return false;
  }
  return true;
}

RecordOffset ScanForRecords(SaveFile& file, const RecordPattern& pattern, const RecordHit& onHit,
                            const ScanProgress& progress) {
  const RecordOffset bound = file.Size() - pattern.endMargin;
  if (bound <= 0) return -1;
  // Blocks overlap by the pattern's length, so a candidate near the end of a
  // block is tested on bytes of the next. The bound keeps every byte a
  // candidate reads inside the file.
  std::vector<std::uint8_t> block(static_cast<size_t>(kBlockSize) + kPatternLength);
  auto lastShown = std::chrono::steady_clock::now();
  if (progress) progress(0);
  RecordOffset last = bound;
  bool stopped = false;
  // The block starts are counted wide: the last block of a file near 2 GiB
  // would otherwise run a RecordOffset over.
  for (std::int64_t wideStart = 0; wideStart <= bound && !stopped; wideStart += kBlockSize) {
    const auto start = static_cast<RecordOffset>(wideStart);
    const std::int32_t wanted = kBlockSize + kPatternLength;
    const std::int32_t got = file.ReadBlock(start, block.data(), wanted);
    // Positions start .. end - 1 of this block are trigger positions to examine.
    const auto end = static_cast<RecordOffset>(std::min<std::int64_t>(bound, wideStart + kBlockSize - 1) + 1);
    if (got < end - start + kPatternLength - 1) {
      FailRuntime(kReadPastEnd, "ReadBlock of \"" + PrintableText(file.Path()) + "\", byte " +
                                    std::to_string(start + got) + " (file shrank during the scan)");
    }
    const std::uint8_t* base = block.data();
    const std::uint8_t* limit = base + (end - start);
    // Next occurrence of each trigger byte; the nearest one is the next candidate.
    const std::uint8_t* next[2] = {nullptr, nullptr};
    const std::uint8_t* cursor = base;
    while (cursor < limit) {
      const std::uint8_t* candidate = limit;
      for (int i = 0; i < pattern.triggerCount; ++i) {
        if (next[i] == nullptr || next[i] < cursor) {
          const void* found = std::memchr(cursor, pattern.triggers[i], static_cast<size_t>(limit - cursor));
          next[i] = found ? static_cast<const std::uint8_t*>(found) : limit;
        }
        if (next[i] < candidate) candidate = next[i];
      }
      if (candidate >= limit) break;
      if (MatchesRecordPattern(pattern, candidate)) {
        const RecordOffset position = start + static_cast<RecordOffset>(candidate - base);
        if (onHit(position, *candidate)) {
          last = position;
          stopped = true;
          break;
        }
      }
      cursor = candidate + 1;
    }
    if (progress && !stopped && end <= bound) {
      const auto now = std::chrono::steady_clock::now();
      if (now - lastShown >= kProgressInterval) {
        lastShown = now;
        progress(ProgressFigure(end - 1));
      }
    }
  }
  if (progress) progress(ProgressFigure(last));
  return last;
}

}  // namespace brimlo
