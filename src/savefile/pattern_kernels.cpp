#include "savefile/pattern_kernels.h"

#include <cstring>

#include "savefile/record_pattern.h"

// The vector kernels need x86-64 (SSE2 is part of it); the AVX2 one is built
// with its own target attribute and run only where the processor has AVX2.
// A build that defines BRIMLO_PORTABLE_SCAN has the portable kernel only.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(BRIMLO_PORTABLE_SCAN)
#define BRIMLO_SCAN_X86 1
#include <immintrin.h>
#endif

namespace brimlo {
namespace {

constexpr auto kPatternLength = static_cast<std::size_t>(kRecordPatternLength);

// ---------------------------------------------------------------------------
// Portable: the next occurrence of each trigger byte by memchr, the nearest
// one tested in full.

std::size_t FindPortable(const RecordPattern& pattern, const std::uint8_t* base, std::size_t count,
                         std::uint32_t* out) {
  std::size_t found = 0;
  const std::uint8_t* const limit = base + count;
  const std::uint8_t* next[2] = {nullptr, nullptr};
  const std::uint8_t* cursor = base;
  while (cursor < limit) {
    const std::uint8_t* candidate = limit;
    for (int i = 0; i < pattern.triggerCount; ++i) {
      if (next[i] == nullptr || next[i] < cursor) {
        const void* at = std::memchr(cursor, pattern.triggers[i], static_cast<std::size_t>(limit - cursor));
        next[i] = at ? static_cast<const std::uint8_t*>(at) : limit;
      }
      if (next[i] < candidate) candidate = next[i];
    }
    if (candidate >= limit) break;
    if (MatchesRecordPattern(pattern, candidate)) out[found++] = static_cast<std::uint32_t>(candidate - base);
    cursor = candidate + 1;
  }
  return found;
}

#if BRIMLO_SCAN_X86

// ---------------------------------------------------------------------------
// The vector kernels. For each 64 bytes they make four bit masks, bit i for
// byte i: a trigger byte, a zero byte, a printable byte (0x20 to 0x7E), and
// a byte that may stand in a name (printable or zero). The pattern at
// position i is then one formula over the masks of that run of 64 and the
// next: trigger at i, zero at i + 1 to i + 3, printable at i + 4, name bytes
// at i + 5 to i + 23. No branch depends on the bytes.

struct ByteMasks {
  std::uint64_t trigger;
  std::uint64_t zero;
};
struct TextMasks {
  std::uint64_t printable;
  std::uint64_t nameByte;
};

using Wide = unsigned __int128;

__attribute__((always_inline)) inline std::uint64_t Shifted(std::uint64_t low, std::uint64_t high, int by) {
  return (low >> by) | (high << (64 - by));
}

// The bits of the positions i (0 to 63) of a run with a trigger at i and
// zeros at i + 1 to i + 3, from the masks of the run (here) and of the 64
// bytes after it (next): the candidates, rare in most of a save.
__attribute__((always_inline)) inline std::uint64_t Candidates(const ByteMasks& here, const ByteMasks& next) {
  return here.trigger & Shifted(here.zero, next.zero, 1) & Shifted(here.zero, next.zero, 2) &
         Shifted(here.zero, next.zero, 3);
}

// Of the candidates, those with a printable byte at i + 4 and name bytes at
// i + 5 to i + 23, 19 in a row: runs of 2, 4, 8 and 16 from the 128 bits,
// then 16 + 2 + 1. Bit i of a run of n needs bits up to i + n - 1; the
// highest bit used is 68 + 18, inside the 128.
__attribute__((always_inline)) inline std::uint64_t PatternStarts(std::uint64_t candidates, const TextMasks& here,
                                                                  const TextMasks& next) {
  const std::uint64_t anchor = Shifted(here.printable, next.printable, 4);
  const Wide names = Wide{here.nameByte} | (Wide{next.nameByte} << 64);
  const Wide run2 = names & (names >> 1);
  const Wide run4 = run2 & (run2 >> 2);
  const Wide run8 = run4 & (run4 >> 4);
  const Wide run16 = run8 & (run8 >> 8);
  const Wide run19 = run16 & (run2 >> 16) & (names >> 18);
  return candidates & anchor & static_cast<std::uint64_t>(run19 >> 5);
}

// Runs the masks over the bytes: `masks(at)` gives the trigger and zero
// masks of the 64 bytes from at, `text(at)` their text masks, made only for
// a run with candidates. Reads up to 127 bytes past the last position.
template <typename Masks, typename Text>
__attribute__((always_inline)) inline std::size_t FindWithMasks(const std::uint8_t* base, std::size_t count,
                                                                std::uint32_t* out, Masks masks, Text text) {
  std::size_t found = 0;
  ByteMasks here = masks(base);
  for (std::size_t run = 0; run < count; run += 64) {
    const ByteMasks next = masks(base + run + 64);
    if (const std::uint64_t candidates = Candidates(here, next); candidates != 0) {
      std::uint64_t starts = PatternStarts(candidates, text(base + run), text(base + run + 64));
      if (count - run < 64) starts &= (std::uint64_t{1} << (count - run)) - 1;
      while (starts != 0) {
        out[found++] = static_cast<std::uint32_t>(run + static_cast<std::size_t>(__builtin_ctzll(starts)));
        starts &= starts - 1;
      }
    }
    here = next;
  }
  return found;
}

// As signed bytes, adding 0x60 takes 0x20..0x7E to -128..-34, and every
// other byte above -34.
inline __m128i PrintableBytes(__m128i bytes) {
  return _mm_cmpgt_epi8(_mm_set1_epi8(-33), _mm_add_epi8(bytes, _mm_set1_epi8(0x60)));
}

template <bool kTwoTriggers>
std::size_t FindSse2(const RecordPattern& pattern, const std::uint8_t* base, std::size_t count, std::uint32_t* out) {
  const __m128i trigger0 = _mm_set1_epi8(static_cast<char>(pattern.triggers[0]));
  const __m128i trigger1 = _mm_set1_epi8(static_cast<char>(pattern.triggers[pattern.triggerCount - 1]));
  const auto bits = [](__m128i mask, int part) {
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(mask))} << (16 * part);
  };
  return FindWithMasks(
      base, count, out,
      [&](const std::uint8_t* at) {
        ByteMasks m{0, 0};
        for (int part = 0; part < 4; ++part) {
          const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
          __m128i trigger = _mm_cmpeq_epi8(bytes, trigger0);
          if constexpr (kTwoTriggers) trigger = _mm_or_si128(trigger, _mm_cmpeq_epi8(bytes, trigger1));
          m.trigger |= bits(trigger, part);
          m.zero |= bits(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()), part);
        }
        return m;
      },
      [&](const std::uint8_t* at) {
        TextMasks m{0, 0};
        for (int part = 0; part < 4; ++part) {
          const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
          const __m128i printable = PrintableBytes(bytes);
          m.printable |= bits(printable, part);
          m.nameByte |= bits(_mm_or_si128(printable, _mm_cmpeq_epi8(bytes, _mm_setzero_si128())), part);
        }
        return m;
      });
}

__attribute__((target("avx2"))) inline __m256i PrintableBytes256(__m256i bytes) {
  return _mm256_cmpgt_epi8(_mm256_set1_epi8(-33), _mm256_add_epi8(bytes, _mm256_set1_epi8(0x60)));
}

__attribute__((target("avx2"))) inline std::uint64_t Bits256(__m256i low, __m256i high) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low))} |
         (std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32);
}

template <bool kTwoTriggers>
__attribute__((target("avx2"))) std::size_t FindAvx2(const RecordPattern& pattern, const std::uint8_t* base,
                                                      std::size_t count, std::uint32_t* out) {
  const __m256i trigger0 = _mm256_set1_epi8(static_cast<char>(pattern.triggers[0]));
  const __m256i trigger1 = _mm256_set1_epi8(static_cast<char>(pattern.triggers[pattern.triggerCount - 1]));
  const __m256i zeroBytes = _mm256_setzero_si256();
  return FindWithMasks(
      base, count, out,
      [&](const std::uint8_t* at) __attribute__((target("avx2"))) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
        __m256i triggerLow = _mm256_cmpeq_epi8(low, trigger0);
        __m256i triggerHigh = _mm256_cmpeq_epi8(high, trigger0);
        if constexpr (kTwoTriggers) {
          triggerLow = _mm256_or_si256(triggerLow, _mm256_cmpeq_epi8(low, trigger1));
          triggerHigh = _mm256_or_si256(triggerHigh, _mm256_cmpeq_epi8(high, trigger1));
        }
        return ByteMasks{Bits256(triggerLow, triggerHigh),
                         Bits256(_mm256_cmpeq_epi8(low, zeroBytes), _mm256_cmpeq_epi8(high, zeroBytes))};
      },
      [&](const std::uint8_t* at) __attribute__((target("avx2"))) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
        const __m256i printableLow = PrintableBytes256(low);
        const __m256i printableHigh = PrintableBytes256(high);
        return TextMasks{
            Bits256(printableLow, printableHigh),
            Bits256(_mm256_or_si256(printableLow, _mm256_cmpeq_epi8(low, zeroBytes)),
                    _mm256_or_si256(printableHigh, _mm256_cmpeq_epi8(high, zeroBytes)))};
      });
}

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

bool TwoTriggers(const RecordPattern& pattern) {
  return pattern.triggerCount == 2 && pattern.triggers[0] != pattern.triggers[1];
}

#endif

static_assert(kKernelOverread >= 127, "the vector kernels read the 64 bytes after the last run of 64");
static_assert(kPatternLength - 1 <= kKernelOverread);

}  // namespace

const std::vector<ScanKernel>& AvailableScanKernels() {
  static const std::vector<ScanKernel> kernels = [] {
    std::vector<ScanKernel> all{ScanKernel::kPortable};
#if BRIMLO_SCAN_X86
    all.push_back(ScanKernel::kSse2);
    if (HasAvx2()) all.push_back(ScanKernel::kAvx2);
#endif
    return all;
  }();
  return kernels;
}

ScanKernel FastestScanKernel() { return AvailableScanKernels().back(); }

const char* ScanKernelName(ScanKernel kernel) {
  switch (kernel) {
    case ScanKernel::kPortable: return "portable";
    case ScanKernel::kSse2: return "sse2";
    case ScanKernel::kAvx2: return "avx2";
  }
  return "unknown";
}

std::size_t FindPatternPositions(ScanKernel kernel, const RecordPattern& pattern, const std::uint8_t* base,
                                 std::size_t count, std::uint32_t* out) {
  switch (kernel) {
#if BRIMLO_SCAN_X86
    case ScanKernel::kAvx2:
      if (HasAvx2()) return TwoTriggers(pattern) ? FindAvx2<true>(pattern, base, count, out)
                                                 : FindAvx2<false>(pattern, base, count, out);
      [[fallthrough]];
    case ScanKernel::kSse2:
      return TwoTriggers(pattern) ? FindSse2<true>(pattern, base, count, out)
                                  : FindSse2<false>(pattern, base, count, out);
#endif
    default:
      return FindPortable(pattern, base, count, out);
  }
}

}  // namespace brimlo
