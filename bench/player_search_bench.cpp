// The player search against a plain read of the same file, on cached saves
// of growing size with the player record near the end; each row measures
// the read floor of its save right after it ("read_ms") and gives its time
// over that ("x_read").
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench_saves.h"
#include "read_floor.h"
#include "console/search_screen.h"
#include "savefile/player_search.h"
#include "savefile/save_file.h"
#include "test_console.h"

namespace brimlo::bench {
namespace {

constexpr std::int64_t kMiB = 1 << 20;

using Clock = std::chrono::steady_clock;

// Finds the player in the save as start-up does (open, search under the
// search screen, close), checking the anchor the generator placed.
void BM_PlayerSearch(benchmark::State& state) {
  const BenchSave& save = GeneratedBenchSave(static_cast<std::size_t>(state.range(0)), true);
  Console console = test::MakeTestConsole("");
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    SaveFile file{SystemHost()};
    file.Open(save.path);
    std::optional<RecordOffset> anchor;
    RunSearchScreen(console, "Searching for Player Data (this might take a while)",
                    [&](const ScanProgress& progress) { anchor = SearchPlayerRecord(file, progress); });
    file.Close();
    timed += Clock::now() - start;
    if (anchor != save.playerAnchor) {
      state.SkipWithError("the search did not find the generated player record");
      break;
    }
    benchmark::DoNotOptimize(anchor);
  }
  state.SetBytesProcessed(state.iterations() * save.size);
  SetReadFloorCounters(state, save.path, timed);
}

// The floor for any scan of the file: open, read it all in 1 MiB blocks, close.
void BM_ReadWholeFile(benchmark::State& state) {
  const BenchSave& save = GeneratedBenchSave(static_cast<std::size_t>(state.range(0)), true);
  std::vector<std::uint8_t> block(kMiB);
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const int fd = ::open(save.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      state.SkipWithError("cannot open the save");
      break;
    }
    std::int64_t total = 0;
    for (;;) {
      const ssize_t n = ::read(fd, block.data(), block.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      total += n;
    }
    ::close(fd);
    timed += Clock::now() - start;
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
    if (total != save.size) {
      state.SkipWithError("short read of the save");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * save.size);
  SetReadFloorCounters(state, save.path, timed);
}

// The search runs on several threads: it is timed by the clock on the wall.
BENCHMARK(BM_PlayerSearch)->ArgName("bytes")->Arg(1 * kMiB)->Arg(16 * kMiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlayerSearch)
    ->ArgName("bytes")
    ->Arg(256 * kMiB)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReadWholeFile)->ArgName("bytes")->Arg(1 * kMiB)->Arg(16 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWholeFile)->ArgName("bytes")->Arg(256 * kMiB)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brimlo::bench
