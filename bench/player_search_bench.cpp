// Start-up's player search, on cached saves of growing size with the player
// record near the end; each row measures the read floor of its save right
// after it ("read_ms") and gives its time over that ("x_read").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "bench_saves.h"
#include "console/search_screen.h"
#include "read_floor.h"
#include "savefile/host.h"
#include "savefile/save.h"
#include "test_console.h"

namespace brimlo::bench {
namespace {

constexpr std::int64_t kMiB = 1 << 20;

using Clock = std::chrono::steady_clock;

// Finds the player in the save as start-up does (a Save of its own, its
// FindPlayer under the search screen), checking the record the generator
// placed.
void BM_PlayerSearch(benchmark::State& state) {
  const BenchSave& save = GeneratedBenchSave(static_cast<std::size_t>(state.range(0)), true);
  Console console = test::MakeTestConsole("");
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    Save run(save.path, SystemHost(), false);
    std::optional<FoundPlayer> player;
    RunSearchScreen(console, "Searching for Player Data (this might take a while)",
                    [&](const ScanProgress& progress) { player = run.FindPlayer(progress); });
    timed += Clock::now() - start;
    if (!player || player->anchor != save.playerAnchor || !(player->record.Loaded() == save.player)) {
      state.SkipWithError("the search did not find the generated player record");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * save.size);
  SetReadFloorCounters(state, save.path, timed);
}

BENCHMARK(BM_PlayerSearch)->ArgName("bytes")->Arg(1 * kMiB)->Arg(16 * kMiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlayerSearch)
    ->ArgName("bytes")
    ->Arg(256 * kMiB)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace brimlo::bench
