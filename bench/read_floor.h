#pragma once
// The read floor of a save, the least any scan of it costs, measured beside
// each row that reads the save: a row's time means little apart from what
// reading the same file costs on the same machine at the same moment.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brimlo::bench {

/// The floor's reads: as large as the scan's blocks.
inline constexpr std::size_t kReadFloorBlock = 1024 * 1024;

/// Reads the whole file with pread in block.size() pieces on one thread and
/// hands each piece to look(bytes, count); returns the bytes read, or -1
/// when the file cannot be opened.
template <typename Look>
std::int64_t ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& block, Look look) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::int64_t total = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, block.data(), block.size(), total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    look(block.data(), static_cast<std::size_t>(n));
    total += n;
  }
  ::close(fd);
  return total;
}

/// One pass of the read floor: the file read as above in kReadFloorBlock
/// pieces (block is resized to that), one byte of every 64-byte cache line
/// touched. Returns the bytes read, -1 when the file cannot be opened.
std::int64_t ReadFloorPass(const std::string& path, std::vector<std::uint8_t>& block);

/// The file's read floor now: the median of five passes after one that warms
/// the cache, in seconds a pass.
double MeasureReadFloor(const std::string& path);

/// Measures the file's read floor right after a row's passes and sets the
/// row's counters: "read_ms", that floor, and "x_read", the row's time a
/// pass over it; timed is the time of all its passes on the clock on the
/// wall (steady_clock), what it does between them left out.
void SetReadFloorCounters(benchmark::State& state, const std::string& path, std::chrono::steady_clock::duration timed);

}  // namespace brimlo::bench
