#include "savefile/record_scan.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "base/runtime_error.h"

// The vector path needs AVX2, which the program is not built for: it is
// compiled for it alone and run only where the processor has it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BRIMLO_AVX2_SCAN 1
#include <immintrin.h>
#define BRIMLO_AVX2 __attribute__((target("avx2")))
#endif

namespace brimlo {
namespace {

// Trigger positions a scan examines at a time, each block read with the
// bytes around it that its hits' loads need.
constexpr RecordOffset kBlockSize = 1024 * 1024;
constexpr RecordOffset kLead = 1024;
constexpr RecordOffset kReach = 4096;
constexpr auto kProgressInterval = std::chrono::milliseconds(40);

static_assert(kReach >= kRecordPatternLength - 1, "the pattern bytes of a block's last position lie in its reach");

// The kind whose trigger byte this is; every trigger byte is one kind's.
RecordKind KindOfTrigger(std::uint8_t trigger) {
  if (trigger == kItemPattern.triggers[0] || trigger == kItemPattern.triggers[1]) return RecordKind::kItem;
  if (trigger == kMonsterPattern.triggers[0]) return RecordKind::kMonster;
  return RecordKind::kPlayer;
}

bool MatchesAnyPattern(const std::uint8_t* bytes) {
  return MatchesRecordPattern(kPlayerPattern, bytes) || MatchesRecordPattern(kItemPattern, bytes) ||
         MatchesRecordPattern(kMonsterPattern, bytes);
}

// Whether a zero byte lies at or after a position, for texts that run past
// the bytes a hit was given: read a block at a time, the last zero found
// kept, so questions in ascending order read the file about once in all.
class ZeroFinder {
 public:
  explicit ZeroFinder(SaveFile& file) : file_(file) {}
  bool From(RecordOffset at) {
    if (knownZero_ >= at) return true;
    if (noZeroFrom_ >= 0 && at >= noZeroFrom_) return false;
    std::uint8_t block[4096];
    for (RecordOffset from = at; from < file_.Size();) {
      const std::int32_t got =
          file_.ReadAt(from, block, std::min<std::int32_t>(sizeof block, file_.Size() - from), "ReadBlock");
      if (got <= 0) break;
      if (const void* zero = std::memchr(block, 0, static_cast<std::size_t>(got))) {
        knownZero_ = from + static_cast<RecordOffset>(static_cast<const std::uint8_t*>(zero) - block);
        return true;
      }
      from += got;
    }
    noZeroFrom_ = at;
    return false;
  }

 private:
  SaveFile& file_;
  RecordOffset knownZero_ = -1;   // a zero byte's position, -1 before the first
  RecordOffset noZeroFrom_ = -1;  // no zero from here to the end, -1 if not known
};

}  // namespace

const RecordPattern& PatternOf(RecordKind kind) {
  switch (kind) {
    case RecordKind::kPlayer: return kPlayerPattern;
    case RecordKind::kItem: return kItemPattern;
    case RecordKind::kMonster: break;
  }
  return kMonsterPattern;
}

std::size_t FindPatternPositionsPortable(const std::uint8_t* base, std::size_t count, std::uint32_t* out) {
  std::size_t found = 0;
  for (std::size_t p = 0; p < count; ++p) {
    // Most bytes fail the first zero test; each kind's pattern has its
    // three zeros after the trigger.
    if (base[p + 1] == 0 && MatchesAnyPattern(base + p)) out[found++] = static_cast<std::uint32_t>(p);
  }
  return found;
}

#if BRIMLO_AVX2_SCAN
namespace {

// Bit i of each mask stands for byte i of the 64 from `at`.
BRIMLO_AVX2 std::uint64_t MaskOf(__m256i low, __m256i high) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low))} |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}
BRIMLO_AVX2 __m256i Bytes(const std::uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
BRIMLO_AVX2 __m256i Zeros(__m256i bytes) { return _mm256_cmpeq_epi8(bytes, _mm256_setzero_si256()); }
BRIMLO_AVX2 __m256i Is(__m256i bytes, char value) { return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(value)); }
BRIMLO_AVX2 __m256i Triggers(__m256i bytes) {
  return _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(Is(bytes, 0x04), Is(bytes, 0x6A)),
                                         _mm256_or_si256(Is(bytes, 0x34), Is(bytes, 0x2B))),
                         Is(bytes, 0x2F));
}
// As signed bytes, adding 0x60 takes 0x20..0x7E to -128..-34, and every
// other byte above -34.
BRIMLO_AVX2 __m256i Printables(__m256i bytes) {
  return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-33)), _mm256_add_epi8(bytes, _mm256_set1_epi8(0x60)));
}
BRIMLO_AVX2 std::uint64_t ZeroMask(const std::uint8_t* at) { return MaskOf(Zeros(Bytes(at)), Zeros(Bytes(at + 32))); }
BRIMLO_AVX2 std::uint64_t TriggerMask(const std::uint8_t* at) {
  return MaskOf(Triggers(Bytes(at)), Triggers(Bytes(at + 32)));
}
BRIMLO_AVX2 std::uint64_t PrintableMask(const std::uint8_t* at) {
  return MaskOf(Printables(Bytes(at)), Printables(Bytes(at + 32)));
}

// The bits of the 64 from here on, then those of the 64 after it, from bit by on.
std::uint64_t Shifted(std::uint64_t here, std::uint64_t next, int by) { return (here >> by) | (next << (64 - by)); }

// Sixty-four positions at a time, from bit masks of their bytes: a trigger
// at i, zeros at i + 1 to i + 3, a printable byte at i + 4 and a printable
// or zero byte at each of i + 5 to i + 23 (runs of 2, 4, 8 and 16 from the
// 128 bits of these 64 bytes and the next, then 16 + 2 + 1). Three zeros in
// a row are rare in most of a save, so the other masks are made only where
// they are.
BRIMLO_AVX2 std::size_t FindWithAvx2(const std::uint8_t* base, std::size_t count, std::uint32_t* out) {
  using Wide = unsigned __int128;
  std::size_t found = 0;
  std::uint64_t zeroHere = ZeroMask(base);
  for (std::size_t run = 0; run < count; run += 64) {
    const std::uint8_t* here = base + run;
    const std::uint64_t zero = zeroHere;
    const std::uint64_t zeroNext = ZeroMask(here + 64);
    zeroHere = zeroNext;
    std::uint64_t starts = Shifted(zero, zeroNext, 1) & Shifted(zero, zeroNext, 2) & Shifted(zero, zeroNext, 3);
    if (starts == 0) continue;
    const std::uint64_t printable = PrintableMask(here);
    const std::uint64_t printableNext = PrintableMask(here + 64);
    const Wide names = Wide{printable | zero} | Wide{printableNext | zeroNext} << 64;
    const Wide run2 = names & (names >> 1);
    const Wide run4 = run2 & (run2 >> 2);
    const Wide run8 = run4 & (run4 >> 4);
    const Wide run16 = run8 & (run8 >> 8);
    const Wide run19 = run16 & (run2 >> 16) & (names >> 18);
    starts &= TriggerMask(here) & Shifted(printable, printableNext, 4) & static_cast<std::uint64_t>(run19 >> 5);
    if (count - run < 64) starts &= (std::uint64_t{1} << (count - run)) - 1;
    for (; starts != 0; starts &= starts - 1) {
      out[found++] = static_cast<std::uint32_t>(run + static_cast<std::size_t>(__builtin_ctzll(starts)));
    }
  }
  return found;
}

}  // namespace
#endif

std::size_t FindPatternPositions(const std::uint8_t* base, std::size_t count, std::uint32_t* out) {
#if BRIMLO_AVX2_SCAN
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return FindWithAvx2(base, count, out);
#endif
  return FindPatternPositionsPortable(base, count, out);
}

void ScanRecords(SaveFile& file, ScanKinds kinds, const std::function<bool(const PatternHit&)>& hit,
                 const ScanProgress& progress) {
  const RecordOffset size = file.Size();
  bool wanted[] = {kinds.player, kinds.items, kinds.monsters};
  RecordOffset bounds[3];
  RecordOffset bound = 0;
  for (int k = 0; k < 3; ++k) {
    bounds[k] = BoundOf(PatternOf(static_cast<RecordKind>(k)), size);
    // A kind whose bound is 0 or less has no position in this file.
    wanted[k] = wanted[k] && bounds[k] > 0;
    if (wanted[k]) bound = std::max(bound, bounds[k]);
  }
  if (bound <= 0) return;
  if (progress) progress(0);
  auto lastShown = std::chrono::steady_clock::now();

  ZeroFinder zeros(file);
  const ZeroFrom zeroFrom = [&zeros](RecordOffset from) { return zeros.From(from); };
  std::vector<std::uint8_t> buffer(kLead + kBlockSize + kReach + kPatternOverread);
  std::vector<std::uint32_t> positions(kBlockSize / 4 + 1);
  for (RecordOffset start = 0; start <= bound && (wanted[0] || wanted[1] || wanted[2]);) {
    const RecordOffset bufferStart = std::max(0, start - kLead);
    const auto wantedBytes =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{start} - bufferStart + kBlockSize + kReach,
                                                         size - bufferStart));
    const std::int32_t got = file.ReadAt(bufferStart, buffer.data(), wantedBytes, "ReadBlock");
    // Positions start .. end - 1 of this block are trigger positions to examine.
    const RecordOffset end = static_cast<RecordOffset>(std::min<std::int64_t>(bound, std::int64_t{start} + kBlockSize - 1) + 1);
    if (got - (start - bufferStart) < end - start + kRecordPatternLength - 1) {
      FailRuntime(kReadPastEnd, FilePlace("ReadBlock", file.Path(), std::int64_t{bufferStart} + got) +
                                    " (file shrank during the scan)");
    }
    const FileBytes bytes{{buffer.data(), static_cast<std::size_t>(got)}, bufferStart, bufferStart + got >= size};
    const std::uint8_t* base = buffer.data() + (start - bufferStart);
    const std::size_t count = FindPatternPositions(base, static_cast<std::size_t>(end - start), positions.data());
    for (std::size_t i = 0; i < count; ++i) {
      const RecordOffset trigger = start + static_cast<RecordOffset>(positions[i]);
      const RecordKind kind = KindOfTrigger(base[positions[i]]);
      const auto k = static_cast<std::size_t>(kind);
      if (!wanted[k] || trigger > bounds[k]) continue;
      wanted[k] = hit(PatternHit{kind, trigger, bytes, zeroFrom});
    }
    start = end;
    const auto now = std::chrono::steady_clock::now();
    if (progress && start <= bound && now - lastShown >= kProgressInterval) {
      lastShown = now;
      progress(ProgressFigure(start - 1));
    }
  }
  if (progress) progress(ProgressFigure(bound));
}

}  // namespace brimlo
