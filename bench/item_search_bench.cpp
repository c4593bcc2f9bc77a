// The item editor's file work on saves of 16 to 256 MiB: the search that
// finds every item and loads each one, its scan and its loads apart, and
// the write-back of every changed item, the write-back beside the floor it
// is held against (writing the file once). Each row that reads the save
// also measures its read floor right after it ("read_ms") and gives its
// time over that ("x_read"). The search runs warm, again and again in this
// process, and cold, as the first in a fresh one, each with the page faults
// it met. Two kinds of filler: the generator's, and small 32-bit numbers,
// where a trigger byte followed by three zero bytes turns up every 230 bytes
// or so. The monster editor's search runs on the small-number filler too.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench_saves.h"
#include "fresh_process_find.h"
#include "read_floor.h"
#include "generated_save.h"
#include "save_bytes.h"
#include "savefile/character_record.h"
#include "savefile/found_record_list.h"
#include "savefile/host.h"
#include "savefile/item_record.h"
#include "savefile/kept_record.h"
#include "savefile/record_scan.h"
#include "savefile/save.h"

namespace brimlo::bench {
namespace {

constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kIoBlock = kMiB;

using Clock = std::chrono::steady_clock;

enum class Filler { kGenerated, kSmallNumbers };

/// A save holding many items, written once per process, and the items a
/// search of it must find.
struct ItemSave {
  std::string path;
  /// A second copy of the file for the write-back benchmarks, which change it.
  std::string writeBackPath;
  std::int64_t size = 0;
  std::vector<RecordOffset> anchors;  // ascending
  std::vector<ItemRecord> items;      // as the search loads them, ownerTag set
  /// Positions up to the scan's bound holding a trigger byte, and those of
  /// them followed by three zero bytes.
  std::int64_t triggerBytes = 0;
  std::int64_t candidates = 0;
  /// Full item patterns the filler made by chance and that were broken
  /// before the file was written (small-number filler only).
  std::int64_t brokenMatches = 0;
};

// A save of size bytes of small-number filler with `items` item records
// spread evenly over it, one in ten on a shelf, and the chance item patterns
// broken.
test::SaveBuilder MakeSmallNumberSave(std::size_t size, int items, ItemSave& save) {
  test::SaveBuilder builder(size);
  std::vector<std::uint8_t>& bytes = builder.Data();
  XorShift random{0x9E3779B97F4A7C15ull ^ size ^ static_cast<std::uint64_t>(items)};
  FillWithSmallNumbers(bytes, random);
  // Items from 4 KiB on, the last trigger well before the scan's bound.
  const std::size_t first = 4096;
  const std::size_t spacing = (size - 2 * first) / static_cast<std::size_t>(items);
  if (spacing < 4 + kItemRecordEnd + 1 + 64) throw std::invalid_argument("MakeSmallNumberSave: too many items");
  std::vector<PlacedSpan> spans;
  for (int i = 0; i < items; ++i) {
    const std::size_t anchor = first + static_cast<std::size_t>(i) * spacing + 4;
    const std::uint8_t trigger = i % 10 == 9 ? test::kShelfItemTrigger : test::kOwnedItemTrigger;
    const test::ItemFields item = MakePlainItem(random);
    builder.Item(anchor, item, trigger);
    save.anchors.push_back(static_cast<RecordOffset>(anchor));
    save.items.push_back(test::ItemRecordOf(item, trigger));
    spans.push_back({anchor - 4, anchor + kItemRecordEnd, anchor});
  }
  save.brokenMatches = BreakChanceMatches(bytes, {test::kOwnedItemTrigger, test::kShelfItemTrigger}, spans);
  return builder;
}

// A generated save with items * 9 / 10 owned items and the rest on shelves.
std::vector<std::uint8_t> MakeGeneratedItemSave(std::size_t size, int items, ItemSave& save) {
  const int shelf = items / 10;
  test::GeneratedSave generated = test::GenerateSave(
      test::SaveRecipe{.seed = 7, .targetSize = size, .ownedItems = items - shelf, .shelfItems = shelf});
  save.anchors = std::move(generated.itemAnchors);
  for (std::size_t i = 0; i < generated.items.size(); ++i) {
    save.items.push_back(test::ItemRecordOf(generated.items[i], generated.itemTriggers[i]));
  }
  return std::move(generated.bytes);
}

const ItemSave& CachedItemSave(Filler filler, std::int64_t size, int items) {
  static std::map<std::tuple<Filler, std::int64_t, int>, ItemSave> cache;
  const auto key = std::make_tuple(filler, size, items);
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  ItemSave save;
  save.size = size;
  const std::string directory = std::string(filler == Filler::kGenerated ? "items-generated-" : "items-numbers-") +
                                std::to_string(size) + "-" + std::to_string(items) + "/";
  {
    std::vector<std::uint8_t> bytes =
        filler == Filler::kGenerated ? MakeGeneratedItemSave(static_cast<std::size_t>(size), items, save)
                                     : std::move(MakeSmallNumberSave(static_cast<std::size_t>(size), items, save).Data());
    const CandidateCounts counts = CountCandidates(bytes, kItemPattern);
    save.triggerBytes = counts.triggerBytes;
    save.candidates = counts.candidates;
    save.path = WriteBenchFile(directory + "SAVETREE.DAT", bytes);
    save.writeBackPath = WriteBenchFile(directory + "WRITEBACK.DAT", bytes);
  }
  return cache.emplace(key, std::move(save)).first->second;
}

// A file of size bytes for the write reference, in the same directory.
const std::string& CachedWriteReferenceFile(std::int64_t size) {
  static std::map<std::int64_t, std::string> cache;
  if (auto found = cache.find(size); found != cache.end()) return found->second;
  const std::string path = WriteBenchFile("write-reference-" + std::to_string(size) + "/REFERENCE.DAT",
                                          std::vector<std::uint8_t>(static_cast<std::size_t>(size), 0x55));
  return cache.emplace(size, path).first->second;
}

Filler FillerOf(const benchmark::State& state) {
  return state.range(2) == 0 ? Filler::kGenerated : Filler::kSmallNumbers;
}

const ItemSave& SaveFor(const benchmark::State& state) {
  return CachedItemSave(FillerOf(state), state.range(0), static_cast<int>(state.range(1)));
}

void SetFileCounters(benchmark::State& state, const ItemSave& save) {
  state.SetBytesProcessed(state.iterations() * save.size);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(save.items.size()));
  state.counters["triggers"] = static_cast<double>(save.triggerBytes);
  state.counters["candidates"] = static_cast<double>(save.candidates);
  if (FillerOf(state) == Filler::kSmallNumbers) state.counters["broken"] = static_cast<double>(save.brokenMatches);
}

// ---------------------------------------------------------------------------
// The search's two halves apart, to show where its time goes

// The pattern scan with no load at its hits ...
void BM_ItemScanOnly(benchmark::State& state) {
  const ItemSave& save = SaveFor(state);
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const std::int64_t hits = CountScanHits(save.path, {.items = true});
    timed += Clock::now() - start;
    if (hits != static_cast<std::int64_t>(save.items.size())) {
      state.SkipWithError("the scan did not find the items placed");
      break;
    }
  }
  SetFileCounters(state, save);
  SetReadFloorCounters(state, save.path, timed);
}

// ... and the loads alone, at the known anchors in ascending order, from
// the save's bytes in memory (read untimed).
void BM_ItemLoadsOnly(benchmark::State& state) {
  const ItemSave& save = SaveFor(state);
  const std::vector<std::uint8_t> bytes = ReadBenchFile(save.path);
  const FileBytes view{{bytes.data(), bytes.size()}, 0, true};
  std::size_t loaded = 0;
  for (auto _ : state) {
    loaded = 0;
    for (RecordOffset anchor : save.anchors) {
      std::optional<ItemRecord> record = LoadItemRecord(view, anchor);
      loaded += record.has_value();
      benchmark::DoNotOptimize(record);
    }
  }
  if (loaded != save.anchors.size()) state.SkipWithError("an item placed did not load");
  SetFileCounters(state, save);
}

// ---------------------------------------------------------------------------
// The search through the Save: warm, and the first in a fresh process

// Sets the counters of a row of finds: the page faults a find met
// ("faults"), its read floor and its time over that.
void SetFindCounters(benchmark::State& state, const ItemSave& save, Clock::duration timed, long faults) {
  SetFileCounters(state, save);
  state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
  SetReadFloorCounters(state, save.path, timed);
}

// The item editor's search, Save::FindItems in a Save of its own, in this
// process again and again: the heap warm, the memory one find frees kept
// for the next. The items found are compared in full once, untimed.
void BM_ItemFindWarm(benchmark::State& state) {
  const ItemSave& save = SaveFor(state);
  {
    Save run(save.path, SystemHost(), false);
    if (const std::string problem = CompareFoundList(run.FindItems({}), save.anchors, save.items); !problem.empty()) {
      state.SkipWithError(problem.c_str());
      return;
    }
  }
  Clock::duration timed{};
  long faults = 0;
  for (auto _ : state) {
    const TimedFind found = FindItemsTimed(save.path);
    if (found.items != static_cast<std::int32_t>(save.items.size())) {
      state.SkipWithError("the search did not find the items placed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(found.time).count());
    timed += found.time;
    faults += found.minorFaults + found.majorFaults;
  }
  SetFindCounters(state, save, timed, faults);
}

// The same search as the first of a fresh process, as the item editor runs
// it the first time it is opened: brimlo_bench started anew for each pass,
// the find timed inside it, the save in the page cache. "process_ms" is the
// time from the process's start to its end.
void BM_ItemFindCold(benchmark::State& state) {
  const ItemSave& save = SaveFor(state);
  Clock::duration timed{};
  Clock::duration processes{};
  long faults = 0;
  for (auto _ : state) {
    TimedFind found;
    Clock::duration process{};
    std::string problem = FindItemsInFreshProcess(save.path, found, process);
    if (problem.empty() && found.items != static_cast<std::int32_t>(save.items.size())) {
      problem = "the search did not find the items placed";
    }
    if (!problem.empty()) {
      state.SkipWithError(problem.c_str());
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(found.time).count());
    timed += found.time;
    processes += process;
    faults += found.minorFaults + found.majorFaults;
  }
  state.counters["process_ms"] = benchmark::Counter(std::chrono::duration<double, std::milli>(processes).count(),
                                                    benchmark::Counter::kAvgIterations);
  SetFindCounters(state, save, timed, faults);
}

// ---------------------------------------------------------------------------
// The write-back and its floor

// Writes the file's dirty pages out with the clock stopped, so that the
// kernel's writeback does not run into the next timed pass.
void SyncUntimed(benchmark::State& state, const std::string& path) {
  state.PauseTiming();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fdatasync(fd);
    ::close(fd);
  }
  state.ResumeTiming();
}

// The item editor's write-back as it runs when it leaves, with --no-backup:
// the items found once in a Save, untimed; then each pass every item's
// quality changed (the lowest bit flipped, then the next one, in turn, so
// every pass changes a byte of each) and the Save's store of them, its
// checks included. Afterwards a search must find what the last pass wrote,
// and the file is stored back as it was.
void BM_ItemWriteBack(benchmark::State& state) {
  const ItemSave& save = SaveFor(state);
  Save run(save.writeBackPath, SystemHost(), false);
  ItemList items = run.FindItems({});
  if (const std::string problem = CompareFoundList(items, save.anchors, save.items); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  std::uint16_t flip = 1;
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < save.items.size(); ++i) {
      items.nodes[i + 1].record.Edited().quality = static_cast<std::uint16_t>(save.items[i].quality ^ flip);
    }
    state.ResumeTiming();
    const int written = run.StoreChanged(items);
    SyncUntimed(state, save.writeBackPath);
    if (written != static_cast<int>(save.items.size())) {
      state.SkipWithError("not every changed item was written");
      break;
    }
    flip = static_cast<std::uint16_t>(flip ^ 3);
  }
  Save back(save.writeBackPath, SystemHost(), false);
  ItemList stored = back.FindItems({});
  std::vector<ItemRecord> expected;
  for (std::size_t i = 0; i < save.items.size(); ++i) expected.push_back(items.nodes[i + 1].record.Shown());
  if (const std::string problem = CompareFoundList(stored, save.anchors, expected); !problem.empty()) {
    state.SkipWithError(("the items read back are not the ones written: " + problem).c_str());
  }
  for (std::size_t i = 0; i < save.items.size() && i + 1 < stored.nodes.size(); ++i) {
    stored.nodes[i + 1].record.Edited() = save.items[i];
  }
  back.StoreChanged(stored);
  SetFileCounters(state, save);
}

// The floor for that write-back's writes: the byte of each item that its
// store changes (the low byte of its quality, at +44), one pwrite each,
// with nothing else of the store (open, writes, close). Against
// BM_WriteFileOnce it shows what writing many small stretches costs the
// system over one large one.
void BM_WriteChangedBytesOnce(benchmark::State& state) {
  const ItemSave& save = SaveFor(state);
  const std::vector<std::uint8_t> bytes = ReadBenchFile(save.writeBackPath);
  constexpr RecordOffset kQuality = 44;
  for (auto _ : state) {
    const int fd = ::open(save.writeBackPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      state.SkipWithError("cannot open the save");
      break;
    }
    bool failed = false;
    for (RecordOffset anchor : save.anchors) {
      const std::uint8_t* byte = &bytes[static_cast<std::size_t>(anchor + kQuality)];
      ssize_t n = 0;
      do {
        n = ::pwrite(fd, byte, 1, anchor + kQuality);
      } while (n < 0 && errno == EINTR);
      failed = failed || n != 1;
    }
    ::close(fd);
    if (failed) {
      state.SkipWithError("a write failed");
      break;
    }
    SyncUntimed(state, save.writeBackPath);
  }
  state.counters["writes"] = static_cast<double>(save.anchors.size());
}

// The floor for any write-back: open a file of the same size in the same
// directory, pwrite it whole in 1 MiB blocks, close.
void BM_WriteFileOnce(benchmark::State& state) {
  const std::int64_t size = state.range(0);
  const std::string& path = CachedWriteReferenceFile(size);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(kIoBlock), 0xAA);
  std::uint8_t mark = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      state.SkipWithError("cannot open the reference file");
      break;
    }
    block[0] = ++mark;  // each pass writes bytes different from the last
    std::int64_t done = 0;
    while (done < size) {
      const ssize_t n = ::pwrite(fd, block.data(), static_cast<size_t>(std::min(kIoBlock, size - done)), done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
    }
    ::close(fd);
    if (done != size) {
      state.SkipWithError("short write of the reference file");
      break;
    }
    SyncUntimed(state, path);
  }
  state.SetBytesProcessed(state.iterations() * size);
}

// ---------------------------------------------------------------------------
// The monster search

/// A save of small-number filler holding many monsters, written once per
/// process, and the monsters a search of it must find.
struct DenseMonsterSave {
  std::string path;
  std::int64_t size = 0;
  std::vector<RecordOffset> anchors;  // ascending
  std::vector<CharacterRecord> monsters;
  CandidateCounts counts;
  std::int64_t brokenMatches = 0;
};

// The bytes a monster record covers around its anchor, and the zeros put
// before and after it so that no chance pattern of the filler reaches into
// its fields.
constexpr std::size_t kMonsterSpanBefore = kCharacterRecordLead + 4;
constexpr std::size_t kMonsterSpanAfter = 640;

// `monsters` monster records spread evenly over small-number filler, each
// one of sixteen sample characters, and every chance monster pattern of the
// filler broken.
DenseMonsterSave MakeDenseMonsterSave(std::size_t size, int monsters) {
  DenseMonsterSave save;
  save.size = static_cast<std::int64_t>(size);
  test::SaveBuilder builder(size);
  std::vector<std::uint8_t>& bytes = builder.Data();
  XorShift random{0xC2B2AE3D27D4EB4Full ^ size ^ static_cast<std::uint64_t>(monsters)};
  FillWithSmallNumbers(bytes, random);
  std::vector<CharacterRecord> samples;
  for (std::uint32_t seed = 1; seed <= 16; ++seed) samples.push_back(test::MakeSampleCharacter(seed));
  const std::size_t first = 8192;
  const std::size_t spacing = (size - 2 * first) / static_cast<std::size_t>(monsters);
  if (spacing < kMonsterSpanBefore + kMonsterSpanAfter + 64) {
    throw std::invalid_argument("MakeDenseMonsterSave: too many monsters");
  }
  std::vector<PlacedSpan> spans;
  for (int i = 0; i < monsters; ++i) {
    const std::size_t anchor = first + static_cast<std::size_t>(i) * spacing;
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(anchor - kMonsterSpanBefore),
              bytes.begin() + static_cast<std::ptrdiff_t>(anchor + kMonsterSpanAfter), std::uint8_t{0});
    const CharacterRecord& monster = samples[random.Next() % samples.size()];
    builder.Character(anchor, monster, test::kMonsterTrigger);
    save.anchors.push_back(static_cast<RecordOffset>(anchor));
    save.monsters.push_back(monster);
    spans.push_back({anchor - kMonsterSpanBefore, anchor + kMonsterSpanAfter - 1, anchor});
  }
  save.brokenMatches = BreakChanceMatches(bytes, {test::kMonsterTrigger}, spans);
  save.counts = CountCandidates(bytes, kMonsterPattern);
  save.path = WriteBenchFile("monsters-numbers-" + std::to_string(size) + "-" + std::to_string(monsters) +
                                 "/SAVETREE.DAT",
                             bytes);
  return save;
}

const DenseMonsterSave& CachedDenseMonsterSave(std::int64_t size, int monsters) {
  static std::map<std::pair<std::int64_t, int>, DenseMonsterSave> cache;
  const auto key = std::make_pair(size, monsters);
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  return cache.emplace(key, MakeDenseMonsterSave(static_cast<std::size_t>(size), monsters)).first->second;
}

void SetMonsterCounters(benchmark::State& state, const DenseMonsterSave& save) {
  state.SetBytesProcessed(state.iterations() * save.size);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(save.monsters.size()));
  state.counters["triggers"] = static_cast<double>(save.counts.triggerBytes);
  state.counters["candidates"] = static_cast<double>(save.counts.candidates);
  state.counters["broken"] = static_cast<double>(save.brokenMatches);
}

// The monster editor's search, Save::FindMonsters in a Save of its own; the
// monsters found are compared in full once, untimed.
void BM_MonsterFind(benchmark::State& state) {
  const DenseMonsterSave& save = CachedDenseMonsterSave(state.range(0), static_cast<int>(state.range(1)));
  {
    Save run(save.path, SystemHost(), false);
    if (const std::string problem = CompareFoundList(run.FindMonsters({}), save.anchors, save.monsters);
        !problem.empty()) {
      state.SkipWithError(problem.c_str());
      return;
    }
  }
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    Save run(save.path, SystemHost(), false);
    const MonsterList monsters = run.FindMonsters({});
    timed += Clock::now() - start;
    if (FoundRecordCount(monsters) != static_cast<std::int32_t>(save.monsters.size())) {
      state.SkipWithError("the search did not find the monsters placed");
      break;
    }
  }
  SetMonsterCounters(state, save);
  SetReadFloorCounters(state, save.path, timed);
}

// ---------------------------------------------------------------------------
// The points: {file size, items, filler (0 generated, 1 small numbers)}.
// The searches wait on the file: they are timed by the clock on the wall.
// Items grow with the file (100,000 in 256 MiB), and 256 MiB also holds
// only 10,000.

void FileSizePoints(benchmark::internal::Benchmark* b, int filler) {
  b->ArgNames({"bytes", "items", "filler"});
  b->Args({16 * kMiB, 6'250, filler});
  b->Args({64 * kMiB, 25'000, filler});
  b->Args({256 * kMiB, 100'000, filler});
}

void ItemCountPoints(benchmark::internal::Benchmark* b, int filler) {
  FileSizePoints(b, filler);
  b->Args({256 * kMiB, 10'000, filler});
}

BENCHMARK(BM_ItemScanOnly)->Apply([](auto* b) { ItemCountPoints(b, 0); })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ItemScanOnly)->Apply([](auto* b) { ItemCountPoints(b, 1); })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ItemLoadsOnly)->Apply([](auto* b) { ItemCountPoints(b, 0); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemFindWarm)->Apply([](auto* b) { ItemCountPoints(b, 0); })->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ItemFindWarm)->Apply([](auto* b) { ItemCountPoints(b, 1); })->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ItemFindCold)->Apply([](auto* b) { ItemCountPoints(b, 0); })->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK(BM_ItemWriteBack)->Apply([](auto* b) { ItemCountPoints(b, 0); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteChangedBytesOnce)->Apply([](auto* b) { ItemCountPoints(b, 0); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFileOnce)
    ->ArgName("bytes")
    ->Arg(16 * kMiB)
    ->Arg(64 * kMiB)
    ->Arg(256 * kMiB)
    ->Unit(benchmark::kMillisecond);

// {file size, monsters}: monsters grow with the file (10,000 in 256 MiB),
// and 256 MiB also holds only 1,000.
BENCHMARK(BM_MonsterFind)
    ->ArgNames({"bytes", "monsters"})
    ->Args({16 * kMiB, 625})
    ->Args({64 * kMiB, 2'500})
    ->Args({256 * kMiB, 10'000})
    ->Args({256 * kMiB, 1'000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace brimlo::bench
