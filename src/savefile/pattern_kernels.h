#pragma once
// The pattern test of the record scans on a run of bytes in memory, in the
// forms this processor can run: the fastest one serves the scans, and the
// tests run every one against a byte-by-byte test.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brimlo {

struct RecordPattern;

enum class ScanKernel : std::uint8_t {
  kPortable,  // memchr for the trigger bytes, then a test of each one found
  kSse2,      // 64 positions at a time from 16-byte compares (every x86-64 processor)
  kAvx2,      // the same from 32-byte compares, where the processor has AVX2
};

/// The kernels this build can run on this processor, the portable one first.
const std::vector<ScanKernel>& AvailableScanKernels();
/// The fastest of them: the one the scans use unless told otherwise.
ScanKernel FastestScanKernel();
const char* ScanKernelName(ScanKernel kernel);

/// How many bytes past the last position a kernel may read: the caller
/// keeps them readable (their values do not change what it finds).
inline constexpr std::size_t kKernelOverread = 128;

/// Writes to out, in ascending order, each position p in [0, count) at
/// which base[p .. p + 23] holds the pattern, and returns how many it
/// wrote. Reads base[0 .. count + kKernelOverread). out has room for
/// count / 4 + 1 positions: two matches lie at least 4 bytes apart.
std::size_t FindPatternPositions(ScanKernel kernel, const RecordPattern& pattern, const std::uint8_t* base,
                                 std::size_t count, std::uint32_t* out);

}  // namespace brimlo
