// The record scan on 256 MiB saves, held against the floor of reading the
// file once in the same run. For each filler (random bytes, and small
// numbers where a trigger byte and three zeros is common): the read floor
// first; the pattern finder over the save's bytes in memory, with vector
// instructions and a byte at a time; the scan of the file for each kind and
// for all three with no record loaded at its hits; and the Save's searches:
// FindPlayer (start-up's one pass, which finds every item and monster too),
// FindItems and FindMonsters, each in a Save of its own. Each row that reads
// the file gives its time over the floor ("x_read"), measured again right
// after the row ("read_ms"), so that a machine busy with something else
// shows in both.
//
//   brimlo_bench --benchmark_filter='^Scan'
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench_saves.h"
#include "read_floor.h"
#include "savefile/host.h"
#include "savefile/record_scan.h"
#include "savefile/save.h"

namespace brimlo::bench {
namespace {

constexpr std::size_t kSaveSize = std::size_t{256} << 20;
constexpr int kItemCount = 100'000;
constexpr int kMonsterCount = 10'000;
// The positions the pattern finder examines at a time, as the scan's blocks.
constexpr std::size_t kFinderBlock = std::size_t{1} << 20;
using Clock = std::chrono::steady_clock;

const ScanSave& SaveOf(ScanFiller filler) { return CachedScanSave(filler, kSaveSize, kItemCount, kMonsterCount); }

void SetRatio(benchmark::State& state, ScanFiller filler, Clock::duration timed) {
  SetReadFloorCounters(state, SaveOf(filler).path, timed);
}

// Open, pread the whole file touching one byte of every 64-byte cache line,
// close: what any scan of the file costs at least.
void BM_ReadFloor(benchmark::State& state, ScanFiller filler) {
  const ScanSave& save = SaveOf(filler);
  std::vector<std::uint8_t> block;
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const std::int64_t total = ReadFloorPass(save.path, block);
    timed += Clock::now() - start;
    if (total != save.size) {
      state.SkipWithError("short read of the save");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * save.size);
  SetRatio(state, filler, timed);
}

// ---------------------------------------------------------------------------
// The pattern finder alone, on the bytes in memory

// The save's bytes with the finder's overread after them (zeros), one
// filler's at a time: the rows of a filler run one after another.
const std::vector<std::uint8_t>& BytesInMemory(ScanFiller filler) {
  static std::optional<ScanFiller> held;
  static std::vector<std::uint8_t> bytes;
  if (held != filler) {
    bytes = ReadBenchFile(SaveOf(filler).path);
    bytes.resize(bytes.size() + kPatternOverread, 0);
    held = filler;
  }
  return bytes;
}

using PatternFinder = std::size_t (*)(const std::uint8_t*, std::size_t, std::uint32_t*);

// Every position of the save, a block at a time, through finder; every
// match it finds must be a record placed there.
void BM_PatternFinder(benchmark::State& state, ScanFiller filler, PatternFinder finder) {
  const ScanSave& save = SaveOf(filler);
  const std::vector<std::uint8_t>& bytes = BytesInMemory(filler);
  const std::size_t positions = bytes.size() - kPatternOverread - (kRecordPatternLength - 1);
  const std::size_t placed = save.itemAnchors.size() + save.monsterAnchors.size() + 1;
  std::vector<std::uint32_t> out(kFinderBlock / 4 + 1);
  for (auto _ : state) {
    std::size_t found = 0;
    for (std::size_t start = 0; start < positions; start += kFinderBlock) {
      found += finder(bytes.data() + start, std::min(kFinderBlock, positions - start), out.data());
    }
    if (found != placed) {
      state.SkipWithError("the finder did not find the records placed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * save.size);
  state.counters["candidates"] = static_cast<double>(save.itemCandidates.candidates +
                                                     save.monsterCandidates.candidates +
                                                     save.playerCandidates.candidates);
}

// ---------------------------------------------------------------------------
// The scan of the file, no record loaded at its hits

enum class Kinds { kPlayer, kItems, kMonsters, kAll };

const char* KindsName(Kinds kinds) {
  switch (kinds) {
    case Kinds::kPlayer: return "player";
    case Kinds::kItems: return "items";
    case Kinds::kMonsters: return "monsters";
    case Kinds::kAll: return "all";
  }
  return "?";
}

// The scan as the searches run it, each hit only counted: where a search's
// time goes, the rest being its loads.
void BM_ScanOnly(benchmark::State& state, ScanFiller filler, Kinds kinds) {
  const ScanSave& save = SaveOf(filler);
  const bool all = kinds == Kinds::kAll;
  const ScanKinds scanned{.player = all || kinds == Kinds::kPlayer,
                          .items = all || kinds == Kinds::kItems,
                          .monsters = all || kinds == Kinds::kMonsters};
  const std::int64_t expected = (scanned.player ? 1 : 0) +
                                (scanned.items ? static_cast<std::int64_t>(save.itemAnchors.size()) : 0) +
                                (scanned.monsters ? static_cast<std::int64_t>(save.monsterAnchors.size()) : 0);
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const std::int64_t hits = CountScanHits(save.path, scanned);
    timed += Clock::now() - start;
    if (hits != expected) {
      state.SkipWithError("the scan did not find the records placed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * save.size);
  SetRatio(state, filler, timed);
}

// ---------------------------------------------------------------------------
// The Save's searches

enum class Find { kPlayer, kItems, kMonsters };

const char* FindName(Find find) {
  switch (find) {
    case Find::kPlayer: return "player";
    case Find::kItems: return "items";
    case Find::kMonsters: return "monsters";
  }
  return "?";
}

// One search in a fresh Save, as the program runs it (no backup, no
// progress drawn); empty when it found what was placed, else what differs.
// In full every record is compared (for the player, the items and monsters
// its pass keeps too), else the counts and the player's anchor.
std::string FindAndCheck(Find find, const ScanSave& save, bool full) {
  Save run(save.path, SystemHost(), false);
  switch (find) {
    case Find::kPlayer: {
      const std::optional<FoundPlayer> player = run.FindPlayer({});
      if (!player || player->anchor != save.playerAnchor || !(player->record.Loaded() == save.player)) {
        return "the search did not find the player placed";
      }
      if (!full) return "";
      std::string problem = CompareFoundList(run.FindItems({}), save.itemAnchors, save.items);
      if (problem.empty()) problem = CompareFoundList(run.FindMonsters({}), save.monsterAnchors, save.monsters);
      return problem;
    }
    case Find::kItems: {
      const ItemList items = run.FindItems({});
      if (full) return CompareFoundList(items, save.itemAnchors, save.items);
      return FoundRecordCount(items) == static_cast<std::int32_t>(save.items.size()) ? "" : "the item count is wrong";
    }
    case Find::kMonsters: {
      const MonsterList monsters = run.FindMonsters({});
      if (full) return CompareFoundList(monsters, save.monsterAnchors, save.monsters);
      return FoundRecordCount(monsters) == static_cast<std::int32_t>(save.monsters.size())
                 ? ""
                 : "the monster count is wrong";
    }
  }
  return "?";
}

// The records found compared in full once, untimed, then each timed pass
// checked by its count.
void BM_Find(benchmark::State& state, ScanFiller filler, Find find) {
  const ScanSave& save = SaveOf(filler);
  if (const std::string problem = FindAndCheck(find, save, true); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const std::string problem = FindAndCheck(find, save, false);
    timed += Clock::now() - start;
    if (!problem.empty()) {
      state.SkipWithError(problem.c_str());
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * save.size);
  const CandidateCounts& candidates = find == Find::kMonsters ? save.monsterCandidates : save.itemCandidates;
  state.counters["candidates"] = static_cast<double>(candidates.candidates);
  SetRatio(state, filler, timed);
}

// ---------------------------------------------------------------------------
// Registration: for each filler its floor first (the runs go in this order),
// then the finder, the scans and the searches.

benchmark::internal::Benchmark* Timed(benchmark::internal::Benchmark* b) {
  return b->Unit(benchmark::kMillisecond)->UseRealTime();
}

bool RegisterScanBenchmarks() {
  for (ScanFiller filler : {ScanFiller::kRandomBytes, ScanFiller::kSmallNumbers}) {
    const std::string fillerName = ScanFillerName(filler);
    Timed(benchmark::RegisterBenchmark(("ScanReadFloor/" + fillerName).c_str(), BM_ReadFloor, filler));
    Timed(benchmark::RegisterBenchmark(("ScanPatternFinder/" + fillerName + "/vector").c_str(), BM_PatternFinder,
                                       filler, &FindPatternPositions));
    Timed(benchmark::RegisterBenchmark(("ScanPatternFinder/" + fillerName + "/portable").c_str(),
                                       BM_PatternFinder, filler, &FindPatternPositionsPortable));
    for (Kinds kinds : {Kinds::kPlayer, Kinds::kItems, Kinds::kMonsters, Kinds::kAll}) {
      Timed(benchmark::RegisterBenchmark(("ScanOnly/" + fillerName + "/" + KindsName(kinds)).c_str(), BM_ScanOnly,
                                         filler, kinds));
    }
    for (Find find : {Find::kPlayer, Find::kItems, Find::kMonsters}) {
      Timed(benchmark::RegisterBenchmark(("ScanFind/" + fillerName + "/" + FindName(find)).c_str(), BM_Find, filler,
                                         find));
    }
  }
  return true;
}

const bool registered = RegisterScanBenchmarks();

}  // namespace
}  // namespace brimlo::bench
