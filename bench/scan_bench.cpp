// The three record searches on 256 MiB saves, held against the floor of
// reading the file once in the same run: for each filler (random bytes, and
// small numbers where a trigger byte and three zeros is common), the read
// floor first, then a single-thread memchr pass over the file for each
// pattern's trigger bytes, then the player search (first match, near the
// end), the item search and the monster search (every match, each record
// loaded) and start-up's one pass for all three ("all"), each with every
// kernel this processor runs, on the default
// threads and on one; last, the pattern scans alone on one thread, to show
// what of a search's time its loads take. Each row's "x_read" is its time
// over the floor, measured again right after the row ("read_ms"), so that a
// machine busy with something else shows in both.
//
//   brimlo_bench --benchmark_filter='^Scan'
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_saves.h"
#include "read_floor.h"
#include "savefile/character_record.h"
#include "savefile/found_record_list.h"
#include "savefile/item_search.h"
#include "savefile/monster_search.h"
#include "savefile/pattern_kernels.h"
#include "savefile/all_records_search.h"
#include "savefile/player_search.h"
#include "savefile/record_scan.h"
#include "savefile/save_file.h"
#include "scan_for_records.h"

namespace brimlo::bench {
namespace {

constexpr std::size_t kSaveSize = std::size_t{256} << 20;
constexpr int kItemCount = 100'000;
constexpr int kMonsterCount = 10'000;
using Clock = std::chrono::steady_clock;

const ScanSave& SaveOf(ScanFiller filler) { return CachedScanSave(filler, kSaveSize, kItemCount, kMonsterCount); }

// ---------------------------------------------------------------------------
// The floors

void SetRatio(benchmark::State& state, ScanFiller filler, Clock::duration timed) {
  SetReadFloorCounters(state, SaveOf(filler).path, timed);
}

// Open, pread the whole file in 256 KiB reads touching one byte of every
// 64-byte cache line, close: what any scan of the file costs at least.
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

// kAll: start-up's one pass, for the player, the items and the monsters.
enum class Search { kPlayer, kItems, kMonsters, kAll };

const char* SearchName(Search search) {
  switch (search) {
    case Search::kPlayer: return "player";
    case Search::kItems: return "items";
    case Search::kMonsters: return "monsters";
    case Search::kAll: return "all";
  }
  return "?";
}

const RecordPattern& PatternOf(Search search) {
  switch (search) {
    case Search::kPlayer: return kPlayerPattern;
    case Search::kItems: return kItemPattern;
    case Search::kMonsters: return kMonsterPattern;
    case Search::kAll: break;
  }
  return kPlayerPattern;
}

// The read floor with memchr run over each block for each trigger byte of
// the search's pattern, counting them: the single-thread memchr scan the
// portable kernel is held against.
void BM_MemchrScan(benchmark::State& state, ScanFiller filler, Search search) {
  const ScanSave& save = SaveOf(filler);
  const RecordPattern& pattern = PatternOf(search);
  std::vector<std::uint8_t> block(kReadFloorBlock);
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    std::int64_t triggers = 0;
    const std::int64_t total = ReadWholeFile(save.path, block, [&](const std::uint8_t* bytes, std::size_t count) {
      for (int t = 0; t < pattern.triggerCount; ++t) {
        const std::uint8_t* at = bytes;
        const std::uint8_t* const end = bytes + count;
        while ((at = static_cast<const std::uint8_t*>(std::memchr(at, pattern.triggers[t], end - at)))) {
          ++triggers;
          if (++at == end) break;
        }
      }
    });
    timed += Clock::now() - start;
    benchmark::DoNotOptimize(triggers);
    if (total != save.size) {
      state.SkipWithError("short read of the save");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * save.size);
  SetRatio(state, filler, timed);
}

// ---------------------------------------------------------------------------
// The searches

/// Where a search found what it looks for, as the program gets it.
struct SearchResults {
  std::optional<RecordOffset> playerAnchor;
  FoundRecordList<ItemRecord> items;
  FoundRecordList<CharacterRecord> monsters;
  std::int32_t count = 0;
};

// The search as the program runs it, on its own open file, no progress drawn.
void RunSearch(Search search, const ScanSave& save, const ScanOptions& options, SearchResults& results) {
  SaveFile file{SystemHost()};
  file.Open(save.path);
  switch (search) {
    case Search::kPlayer:
      results.playerAnchor = SearchPlayerRecord(file, {}, options);
      break;
    case Search::kItems:
      results.count = SearchItemRecords(file, results.items, {}, options);
      break;
    case Search::kMonsters:
      results.count = SearchMonsterRecords(file, results.monsters, {}, options);
      break;
    case Search::kAll: {
      AllRecords all;
      SearchAllRecords(file, all, {}, options, {}, {}, {});
      results.playerAnchor = all.player;
      results.items = std::move(all.items);
      results.monsters = std::move(all.monsters);
      results.count = FoundRecordCount(results.items) + FoundRecordCount(results.monsters);
      break;
    }
  }
  file.Close();
}

// Empty when the list holds exactly the records placed, else what differs.
template <typename Payload>
std::string CompareList(FoundRecordList<Payload>& list, std::int32_t count, const std::vector<RecordOffset>& anchors,
                        const std::vector<Payload>& records) {
  if (count != static_cast<std::int32_t>(records.size())) {
    return "found " + std::to_string(count) + " records, not the " + std::to_string(records.size()) + " placed";
  }
  std::size_t i = 0;
  for (auto node = FirstFoundRecord(list); node->key != kFoundRecordTailKey; ++node, ++i) {
    if (i >= records.size() || node->key != anchors[i] || !(node->record.Loaded() == records[i])) {
      return "record " + std::to_string(i) + " at " + std::to_string(node->key) + " is not the one placed";
    }
  }
  return i == records.size() ? "" : "the list is short";
}

// Empty when the search found what was placed; in full, every record
// compared, or by the count alone (the player's anchor always).
std::string CheckResults(Search search, const ScanSave& save, SearchResults& results, bool full) {
  switch (search) {
    case Search::kPlayer:
      return results.playerAnchor == save.playerAnchor ? "" : "the search did not find the player placed";
    case Search::kItems:
      if (full) return CompareList(results.items, results.count, save.itemAnchors, save.items);
      return results.count == static_cast<std::int32_t>(save.items.size()) ? "" : "the item count is wrong";
    case Search::kMonsters:
      if (full) return CompareList(results.monsters, results.count, save.monsterAnchors, save.monsters);
      return results.count == static_cast<std::int32_t>(save.monsters.size()) ? "" : "the monster count is wrong";
    case Search::kAll: {
      if (results.playerAnchor != save.playerAnchor) return "the pass did not find the player placed";
      std::string problem = CompareList(results.items, FoundRecordCount(results.items), save.itemAnchors, save.items);
      if (problem.empty()) {
        problem = CompareList(results.monsters, FoundRecordCount(results.monsters), save.monsterAnchors, save.monsters);
      }
      return problem;
    }
  }
  return "?";
}

const CandidateCounts& CandidatesOf(Search search, const ScanSave& save) {
  switch (search) {
    case Search::kPlayer: return save.playerCandidates;
    case Search::kItems: return save.itemCandidates;
    case Search::kMonsters: return save.monsterCandidates;
    case Search::kAll: return save.itemCandidates;
  }
  return save.playerCandidates;
}

struct SearchPoint {
  ScanFiller filler;
  Search search;
  ScanKernel kernel;
  int threads;
  bool checkedInFull = false;
};

// One search at one point: the records found compared in full once, untimed,
// then each timed pass checked by its count (the player by its anchor).
void BM_Search(benchmark::State& state, SearchPoint* point) {
  const ScanSave& save = SaveOf(point->filler);
  ScanOptions options;
  options.threads = point->threads;
  options.kernel = point->kernel;
  if (!point->checkedInFull) {
    SearchResults results;
    RunSearch(point->search, save, options, results);
    if (const std::string problem = CheckResults(point->search, save, results, true); !problem.empty()) {
      state.SkipWithError(problem.c_str());
      return;
    }
    point->checkedInFull = true;
  }
  SearchResults results;
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    RunSearch(point->search, save, options, results);
    timed += Clock::now() - start;
    state.PauseTiming();
    const std::string problem = CheckResults(point->search, save, results, false);
    // The program searches into an empty list: the last one goes untimed.
    results.items.nodes.clear();
    results.monsters.nodes.clear();
    state.ResumeTiming();
    if (!problem.empty()) {
      state.SkipWithError(problem.c_str());
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * save.size);
  const CandidateCounts& candidates = CandidatesOf(point->search, save);
  state.counters["candidates"] = static_cast<double>(candidates.candidates);
  SetRatio(state, point->filler, timed);
}

// The pattern scan of a search alone, no record loaded at its hits (the
// player scan still ends at its first): where a search's time goes, the rest
// being its loads.
void BM_PatternOnly(benchmark::State& state, SearchPoint* point) {
  const ScanSave& save = SaveOf(point->filler);
  ScanOptions options;
  options.threads = point->threads;
  options.kernel = point->kernel;
  const bool player = point->search == Search::kPlayer;
  const std::int64_t expected = player ? 1
                                : point->search == Search::kItems ? static_cast<std::int64_t>(save.items.size())
                                                                  : static_cast<std::int64_t>(save.monsters.size());
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    SaveFile file{SystemHost()};
    file.Open(save.path);
    std::int64_t hits = 0;
    ScanForRecords(
        file, PatternOf(point->search),
        [&](RecordOffset trigger, std::uint8_t) {
          // The player scan's first hit is a record only from anchor 216 on.
          if (player && trigger + 4 < kCharacterRecordLead) return false;
          ++hits;
          return player;
        },
        {}, options);
    file.Close();
    timed += Clock::now() - start;
    if (hits != expected) {
      state.SkipWithError("the scan did not find the records placed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * save.size);
  SetRatio(state, point->filler, timed);
}

// ---------------------------------------------------------------------------
// Registration: for each filler its floor first (the runs go in this order),
// then the memchr passes, then the searches.

benchmark::internal::Benchmark* Timed(benchmark::internal::Benchmark* b) {
  return b->Unit(benchmark::kMillisecond)->UseRealTime();
}

bool RegisterScanBenchmarks() {
  static std::vector<std::unique_ptr<SearchPoint>> points;
  const Search searches[] = {Search::kPlayer, Search::kItems, Search::kMonsters};
  for (ScanFiller filler : {ScanFiller::kRandomBytes, ScanFiller::kSmallNumbers}) {
    const std::string fillerName = ScanFillerName(filler);
    Timed(benchmark::RegisterBenchmark(("ScanReadFloor/" + fillerName).c_str(), BM_ReadFloor, filler));
    for (Search search : searches) {
      Timed(benchmark::RegisterBenchmark(("ScanMemchr/" + fillerName + "/" + SearchName(search)).c_str(),
                                         BM_MemchrScan, filler, search));
    }
    for (Search search : {Search::kPlayer, Search::kItems, Search::kMonsters, Search::kAll}) {
      for (ScanKernel kernel : AvailableScanKernels()) {
        for (int threads : {0, 1}) {
          points.push_back(std::make_unique<SearchPoint>(SearchPoint{filler, search, kernel, threads}));
          const std::string name = "ScanSearch/" + fillerName + "/" + SearchName(search) + "/" +
                                   ScanKernelName(kernel) + (threads == 0 ? "/threads:default" : "/threads:1");
          Timed(benchmark::RegisterBenchmark(name.c_str(), BM_Search, points.back().get()));
        }
      }
    }
    // The breakdown of the single-thread searches, which run furthest from
    // the floor.
    for (Search search : searches) {
      for (ScanKernel kernel : AvailableScanKernels()) {
        points.push_back(std::make_unique<SearchPoint>(SearchPoint{filler, search, kernel, 1}));
        const std::string name = "ScanPatternOnly/" + fillerName + "/" + SearchName(search) + "/" +
                                 ScanKernelName(kernel) + "/threads:1";
        Timed(benchmark::RegisterBenchmark(name.c_str(), BM_PatternOnly, points.back().get()));
      }
    }
  }
  return true;
}

const bool registered = RegisterScanBenchmarks();

}  // namespace
}  // namespace brimlo::bench
