/*
 * Times bare reads of a save and turns them into a row's counters: SetReadFloorCounters takes its
 * floor from MeasureReadFloor, which times repeated calls of ReadFloorPass on one reused block.
 */
#include "read_floor.h"

#include <algorithm>
#include <array>

namespace brimlo::bench {

std::int64_t ReadFloorPass(const std::string& path, std::vector<std::uint8_t>& block) {
  constexpr std::size_t kCacheLine = 64;
  block.resize(kReadFloorBlock);
  std::uint64_t sum = 0;
  const std::int64_t total = ReadWholeFile(path, block, [&](const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; i += kCacheLine) sum += bytes[i];
  });
  // Keeps the compiler from dropping the byte loads, as sum has no other use.
  benchmark::DoNotOptimize(sum);
  return total;
}

double MeasureReadFloor(const std::string& path) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::uint8_t> block;
  // This untimed pass also sizes block, so no timed pass pays for the allocation.
  ReadFloorPass(path, block);
  std::array<double, 5> seconds{};
  for (double& pass : seconds) {
    const Clock::time_point start = Clock::now();
    ReadFloorPass(path, block);
    pass = std::chrono::duration<double>(Clock::now() - start).count();
  }
  std::nth_element(seconds.begin(), seconds.begin() + 2, seconds.end());
  return seconds[2];
}

void SetReadFloorCounters(benchmark::State& state, const std::string& path, std::chrono::steady_clock::duration timed) {
  if (state.error_occurred() || state.iterations() == 0) return;
  const double perPass = std::chrono::duration<double>(timed).count() / static_cast<double>(state.iterations());
  const double floor = MeasureReadFloor(path);
  state.counters["read_ms"] = floor * 1e3;
  // A row at 0.3 s a pass over a 0.1 s floor gives 3.
  state.counters["x_read"] = perPass / floor;
}

}  // namespace brimlo::bench
