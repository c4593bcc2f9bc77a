#include "savefile/record_scan.h"

#include "base/runtime_error.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

// The pattern test runs on 16 positions at once with SSE2, which every
// x86-64 processor has; other processors (or a build that defines
// BRIMLO_PORTABLE_SCAN, to test it) take the portable loop.
#if defined(__SSE2__) && !defined(BRIMLO_PORTABLE_SCAN)
#define BRIMLO_SCAN_SSE2 1
#include <emmintrin.h>
#endif

namespace brimlo {
namespace {

constexpr std::int32_t kPatternLength = 24;
constexpr auto kProgressInterval = std::chrono::milliseconds(40);

constexpr bool IsPrintable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

#if BRIMLO_SCAN_SSE2

// Bit i set for each of the 64 positions from `at` on that holds a trigger
// byte: the candidates. The trigger alone is nearly as rare as the trigger
// and three zeros (most trigger bytes of a save are followed by them), and
// costs a quarter of their test.
template <bool kTwoTriggers>
inline std::uint64_t TriggersIn64(const std::uint8_t* at, __m128i trigger0, __m128i trigger1) {
  const auto bits = [&](int from) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + from));
    __m128i matches = _mm_cmpeq_epi8(bytes, trigger0);
    if constexpr (kTwoTriggers) matches = _mm_or_si128(matches, _mm_cmpeq_epi8(bytes, trigger1));
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(matches))) << from;
  };
  return bits(0) | bits(16) | bits(32) | bits(48);
}

// The rest of the pattern for a trigger byte at `at`: bytes 1 to 3 zero,
// byte 4 printable, bytes 5 to 23 printable or zero (tested on bytes 0 to
// 15 and 8 to 23), without a branch.
inline bool PatternFollows(const std::uint8_t* at) {
  const __m128i belowPrintable = _mm_set1_epi8(0x1F);
  const __m128i abovePrintable = _mm_set1_epi8(0x7F);
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8));
  // As signed bytes, 0x80 to 0xFF lie below 0x1F: one pair of compares.
  const __m128i printableA = _mm_and_si128(_mm_cmpgt_epi8(a, belowPrintable), _mm_cmplt_epi8(a, abovePrintable));
  const __m128i printableB = _mm_and_si128(_mm_cmpgt_epi8(b, belowPrintable), _mm_cmplt_epi8(b, abovePrintable));
  const __m128i zeroA = _mm_cmpeq_epi8(a, zero);
  const unsigned zerosA = static_cast<unsigned>(_mm_movemask_epi8(zeroA));
  const unsigned printA = static_cast<unsigned>(_mm_movemask_epi8(printableA));
  const unsigned okA = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(printableA, zeroA)));
  const unsigned okB = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(printableB, _mm_cmpeq_epi8(b, zero))));
  // Bits 1 to 3 from the zeros, 4 from the printable bytes, 5 to 15 from either.
  const unsigned headA = (zerosA & 0x000E) | (printA & 0x0010) | (okA & 0xFFE0);
  return (headA == 0xFFFE) & (okB == 0xFFFF);
}

// Runs of 64 positions, and how many of them a stretch holds: the trigger
// bytes of a stretch are found first, without a branch per run (a quarter
// of the runs hold one, too many for a branch to guess), then tested in
// full.
constexpr std::ptrdiff_t kRunLength = 64;
constexpr int kRunsPerStretch = 64;
// The last run of a block reads up to kRunLength - 1 bytes past the block's
// last position: they lie in the reach read after it.
static_assert(kScanViewReach >= kRunLength - 1);

template <bool kTwoTriggers, typename Hit>
bool FindMatchesWith(const RecordPattern& pattern, const std::uint8_t* base, const std::uint8_t* limit, Hit& hit) {
  const __m128i trigger0 = _mm_set1_epi8(static_cast<char>(pattern.triggers[0]));
  const __m128i trigger1 = _mm_set1_epi8(static_cast<char>(pattern.triggers[pattern.triggerCount - 1]));
  struct Run {
    const std::uint8_t* at;
    std::uint64_t candidates;
  };
  Run runs[kRunsPerStretch];
  for (const std::uint8_t* stretch = base; stretch < limit; stretch += kRunLength * kRunsPerStretch) {
    const std::uint8_t* stretchEnd = stretch + std::min(limit - stretch, kRunLength * kRunsPerStretch);
    int withTriggers = 0;
    for (const std::uint8_t* run = stretch; run < stretchEnd; run += kRunLength) {
      const std::uint64_t candidates = TriggersIn64<kTwoTriggers>(run, trigger0, trigger1);
      runs[withTriggers] = {run, candidates};
      withTriggers += candidates != 0;
    }
    // The last run of the block may reach past its last position.
    if (withTriggers > 0 && limit - runs[withTriggers - 1].at < kRunLength) {
      Run& lastRun = runs[withTriggers - 1];
      lastRun.candidates &= (std::uint64_t{1} << (limit - lastRun.at)) - 1;
    }
    for (int i = 0; i < withTriggers; ++i) {
      for (std::uint64_t candidates = runs[i].candidates; candidates != 0; candidates &= candidates - 1) {
        const std::uint8_t* at = runs[i].at + __builtin_ctzll(candidates);
        if (PatternFollows(at) && hit(at)) return true;
      }
    }
  }
  return false;
}

// Calls hit(p) for every position p from base to limit - 1 that holds the
// pattern, in ascending order, until hit returns true; returns whether it
// did. Reads up to kRunLength - 1 bytes past limit - 1; those past the
// pattern bytes of the last position only feed positions at or after
// limit, which are dropped, so they may hold anything.
template <typename Hit>
bool FindMatches(const RecordPattern& pattern, const std::uint8_t* base, const std::uint8_t* limit, Hit&& hit) {
  if (pattern.triggerCount == 2 && pattern.triggers[0] != pattern.triggers[1]) {
    return FindMatchesWith<true>(pattern, base, limit, hit);
  }
  return FindMatchesWith<false>(pattern, base, limit, hit);
}

#else

// The portable loop: the next occurrence of each trigger byte by memchr,
// the nearest one tested in full. Reads the pattern bytes of the positions
// before limit only.
template <typename Hit>
bool FindMatches(const RecordPattern& pattern, const std::uint8_t* base, const std::uint8_t* limit, Hit&& hit) {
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
    if (MatchesRecordPattern(pattern, candidate) && hit(candidate)) return true;
    cursor = candidate + 1;
  }
  return false;
}

#endif

static_assert(kScanViewReach >= kPatternLength - 1, "the pattern bytes of a block's last position lie in its reach");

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

RecordOffset ScanForRecords(SaveFile& file, const RecordPattern& pattern, const RecordHitInView& onHit,
                            const ScanProgress& progress) {
  const RecordOffset bound = file.Size() - pattern.endMargin;
  if (bound <= 0) return -1;
  // Each block is read with the view's lead before it and its reach after
  // it, so every hit's view lies in the block's buffer, and so do the bytes
  // of the next block that a candidate near the end of this one is tested
  // on. The bound keeps every byte a candidate reads inside the file.
  std::vector<std::uint8_t> buffer(static_cast<size_t>(kScanViewLead) + kScanBlockSize + kScanViewReach);
  auto lastShown = std::chrono::steady_clock::now();
  if (progress) progress(0);
  RecordOffset last = bound;
  bool stopped = false;
  // The block starts are counted wide: the last block of a file near 2 GiB
  // would otherwise run a RecordOffset over.
  for (std::int64_t wideStart = 0; wideStart <= bound && !stopped; wideStart += kScanBlockSize) {
    const auto start = static_cast<RecordOffset>(wideStart);
    const RecordOffset bufferStart = std::max<RecordOffset>(0, start - kScanViewLead);
    const auto wanted = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::int64_t{start - bufferStart} + kScanBlockSize + kScanViewReach, file.Size() - bufferStart));
    const std::int32_t got = file.ReadBlock(bufferStart, buffer.data(), wanted);
    // Positions start .. end - 1 of this block are trigger positions to examine.
    const auto end = static_cast<RecordOffset>(std::min<std::int64_t>(bound, wideStart + kScanBlockSize - 1) + 1);
    if (got - (start - bufferStart) < end - start + kPatternLength - 1) {
      FailRuntime(kReadPastEnd, "ReadBlock of \"" + PrintableText(file.Path()) + "\", byte " +
                                    std::to_string(bufferStart + got) + " (file shrank during the scan)");
    }
    const std::uint8_t* const held = buffer.data();
    const std::uint8_t* const heldEnd = held + got;
    const std::uint8_t* const base = held + (start - bufferStart);
    stopped = FindMatches(pattern, base, held + (end - bufferStart), [&](const std::uint8_t* at) {
      const RecordOffset position = bufferStart + static_cast<RecordOffset>(at - held);
      const std::uint8_t* viewStart = at - std::min<std::ptrdiff_t>(at - held, kScanViewLead);
      const std::uint8_t* viewEnd = at + std::min<std::ptrdiff_t>(heldEnd - at, kScanViewReach);
      const FileBytes view{{viewStart, viewEnd}, bufferStart + static_cast<RecordOffset>(viewStart - held)};
      if (!onHit(position, *at, view)) return false;
      last = position;
      return true;
    });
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

RecordOffset ScanForRecords(SaveFile& file, const RecordPattern& pattern, const RecordHit& onHit,
                            const ScanProgress& progress) {
  return ScanForRecords(
      file, pattern,
      [&onHit](RecordOffset trigger, std::uint8_t triggerByte, const FileBytes&) { return onHit(trigger, triggerByte); },
      progress);
}

}  // namespace brimlo
