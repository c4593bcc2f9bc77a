// The item editor's file work on saves of 16 to 256 MiB: the search that
// finds every item and loads each one from the same open file, and the
// write-back of every changed item through one open file, each beside the
// floor it is held against (reading the file once, writing it once). Each
// row that reads the save also measures its read floor right after it
// ("read_ms") and gives its time over that ("x_read"). The search through
// the Save runs warm, again and again in this process, and cold, as the
// first in a fresh one, each with the page faults it met. Two
// kinds of filler: the generator's, and small 32-bit numbers, where a
// trigger byte followed by three zero bytes turns up every 230 bytes or so.
// The monster editor's search runs on the small-number filler too.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/defer_interrupts.h"
#include "bench_saves.h"
#include "fresh_process_find.h"
#include "read_floor.h"
#include "generated_save.h"
#include "save_bytes.h"
#include "savefile/character_record.h"
#include "savefile/found_record_list.h"
#include "savefile/item_record.h"
#include "savefile/item_search.h"
#include "savefile/kept_record.h"
#include "savefile/monster_search.h"
#include "savefile/record_scan.h"
#include "savefile/save.h"
#include "savefile/save_file.h"
#include "scan_for_records.h"

namespace brimlo::bench {
namespace {

constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kIoBlock = kMiB;
constexpr std::int64_t kCacheLine = 64;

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

// Empty when the list holds exactly the save's items, else what differs.
std::string CompareFound(const ItemSave& save, ItemList& list, std::int32_t count) {
  if (count != static_cast<std::int32_t>(save.items.size())) {
    return "found " + std::to_string(count) + " items, not " + std::to_string(save.items.size());
  }
  std::size_t i = 0;
  for (auto node = FirstFoundRecord(list); node->key != kFoundRecordTailKey; ++node, ++i) {
    if (i >= save.items.size() || node->key != save.anchors[i] || !(node->record.Loaded() == save.items[i])) {
      return "item " + std::to_string(i) + " at " + std::to_string(node->key) + " is not the one placed";
    }
  }
  return i == save.items.size() ? "" : "the list is short";
}

void SetFileCounters(benchmark::State& state, const ItemSave& save) {
  state.SetBytesProcessed(state.iterations() * save.size);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(save.items.size()));
  state.counters["triggers"] = static_cast<double>(save.triggerBytes);
  state.counters["candidates"] = static_cast<double>(save.candidates);
  if (FillerOf(state) == Filler::kSmallNumbers) state.counters["broken"] = static_cast<double>(save.brokenMatches);
}

// ---------------------------------------------------------------------------
// The search and its floor

// The item editor's search as it runs: open, scan with every hit loaded
// through the same file into a fresh list, close. No progress is drawn.
void BM_ItemSearch(benchmark::State& state) {
  const ItemSave& save = SaveFor(state);
  {
    SaveFile file{SystemHost()};
    file.Open(save.path);
    ItemList list;
    const std::int32_t count = SearchItemRecords(file, list, {});
    file.Close();
    if (const std::string problem = CompareFound(save, list, count); !problem.empty()) {
      state.SkipWithError(problem.c_str());
      return;
    }
  }
  ItemList list;
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    SaveFile file{SystemHost()};
    file.Open(save.path);
    const std::int32_t count = SearchItemRecords(file, list, {});
    file.Close();
    timed += Clock::now() - start;
    benchmark::DoNotOptimize(count);
    // The editor starts from an empty list: the last one goes untimed.
    state.PauseTiming();
    list.nodes.clear();
    state.ResumeTiming();
  }
  SetFileCounters(state, save);
  SetReadFloorCounters(state, save.path, timed);
}

// The search's two halves apart, to show where its time goes: the pattern
// scan with no load at its hits ...
void BM_ItemScanOnly(benchmark::State& state) {
  const ItemSave& save = SaveFor(state);
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    SaveFile file{SystemHost()};
    file.Open(save.path);
    std::int64_t hits = 0;
    ScanForRecords(
        file, kItemPattern, [&](RecordOffset, std::uint8_t) { return ++hits, false; }, {});
    file.Close();
    timed += Clock::now() - start;
    if (hits != static_cast<std::int64_t>(save.items.size())) {
      state.SkipWithError("the scan did not find the items placed");
      break;
    }
  }
  SetFileCounters(state, save);
  SetReadFloorCounters(state, save.path, timed);
}

// ... and the loads alone, at the known anchors in ascending order on one
// open file.
void BM_ItemLoadsOnly(benchmark::State& state) {
  const ItemSave& save = SaveFor(state);
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    SaveFile file{SystemHost()};
    file.Open(save.path);
    for (RecordOffset anchor : save.anchors) {
      ItemRecord record = LoadItemRecord(file, anchor);
      benchmark::DoNotOptimize(record);
    }
    file.Close();
    timed += Clock::now() - start;
  }
  SetFileCounters(state, save);
  SetReadFloorCounters(state, save.path, timed);
}

// The floor for any scan: open, pread the whole file in 1 MiB blocks and
// read one byte of every cache line of each block, close.
void BM_ReadFileOnce(benchmark::State& state) {
  const ItemSave& save = SaveFor(state);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(kIoBlock));
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const int fd = ::open(save.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      state.SkipWithError("cannot open the save");
      break;
    }
    std::int64_t total = 0;
    std::uint64_t sum = 0;
    for (;;) {
      const ssize_t n = ::pread(fd, block.data(), block.size(), total);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; i += kCacheLine) sum += block[static_cast<std::size_t>(i)];
      total += n;
    }
    ::close(fd);
    timed += Clock::now() - start;
    benchmark::DoNotOptimize(sum);
    if (total != save.size) {
      state.SkipWithError("short read of the save");
      break;
    }
  }
  SetFileCounters(state, save);
  SetReadFloorCounters(state, save.path, timed);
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

// The item editor's search, Save::FindItems, in this process again and
// again: the heap warm, the memory one find frees kept for the next.
void BM_ItemFindWarm(benchmark::State& state) {
  const ItemSave& save = SaveFor(state);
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

// Two lists of the save's items, each with every quality changed: `forward`
// changes each quality from the file's to that with its lowest bit flipped,
// `backward` changes it back. Writing back the one, then the other, leaves
// the file as it was.
struct WriteBackLists {
  ItemList forward;
  ItemList backward;
};

WriteBackLists MakeWriteBackLists(const ItemSave& save) {
  WriteBackLists lists;
  InitFoundRecordList(lists.forward);
  InitFoundRecordList(lists.backward);
  for (std::size_t i = 0; i < save.items.size(); ++i) {
    ItemRecord flipped = save.items[i];
    flipped.quality ^= 1;
    InsertFoundRecord(lists.forward, save.anchors[i], save.items[i])->record.Edited() = flipped;
    InsertFoundRecord(lists.backward, save.anchors[i], flipped)->record.Edited() = save.items[i];
  }
  return lists;
}

// The item editor's write-back as it runs when it leaves: the Save's store
// of the changed items (without a backup), its checks included.
void WriteBackItemList(const std::string& path, ItemList& list) {
  Save save(path, SystemHost(), false);
  save.StoreChanged(list);
}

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

// Every item of the save changed (its quality), written back; the file is
// left as it was and checked by a search afterwards.
void BM_ItemWriteBack(benchmark::State& state) {
  const ItemSave& save = SaveFor(state);
  WriteBackLists lists = MakeWriteBackLists(save);
  bool flipped = false;
  for (auto _ : state) {
    WriteBackItemList(save.writeBackPath, flipped ? lists.backward : lists.forward);
    flipped = !flipped;
    SyncUntimed(state, save.writeBackPath);
  }
  SaveFile file{SystemHost()};
  file.Open(save.writeBackPath);
  ItemList found;
  const std::int32_t count = SearchItemRecords(file, found, {});
  file.Close();
  std::size_t i = 0;
  bool allWritten = count == static_cast<std::int32_t>(save.items.size());
  for (auto node = FirstFoundRecord(found); allWritten && node->key != kFoundRecordTailKey; ++node, ++i) {
    ItemRecord expected = save.items[i];
    if (flipped) expected.quality ^= 1;
    allWritten = node->record.Loaded() == expected;
  }
  if (flipped) WriteBackItemList(save.writeBackPath, lists.backward);
  if (!allWritten) state.SkipWithError("the items read back are not the ones written");
  SetFileCounters(state, save);
}

// The floor for a write-back that writes only the items' field bytes: the
// same bytes, made once beforehand, written through the host's batch of
// writes in one call (open, write, close), with nothing else of the store.
// Against BM_WriteFileOnce it shows what writing many small stretches costs
// the system over one large one.
void BM_WriteFieldBytesOnce(benchmark::State& state) {
  const ItemSave& save = SaveFor(state);
  std::vector<ByteSpan> fields;
  for (std::size_t i = 0; i < save.items.size(); ++i) ItemRecordSpans(save.anchors[i], save.items[i], fields);
  std::vector<std::uint8_t> bytes;
  {
    std::ifstream in(save.writeBackPath, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const ByteSpan& span : fields) bytes.insert(bytes.end(), file.begin() + span.from, file.begin() + span.to);
  }
  std::vector<FileSpan> spans;
  std::size_t at = 0;
  for (const ByteSpan& span : fields) {
    const auto count = static_cast<std::size_t>(span.to - span.from);
    spans.push_back({bytes.data() + at, count, off_t{span.from}});
    at += count;
  }
  for (auto _ : state) {
    const int fd = ::open(save.writeBackPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      state.SkipWithError("cannot open the save");
      break;
    }
    const SpansDone done = WriteSpans(SystemHost(), fd, spans.data(), spans.size());
    ::close(fd);
    if (done.whole != spans.size()) {
      state.SkipWithError("a write failed");
      break;
    }
    SyncUntimed(state, save.writeBackPath);
  }
  state.counters["spans"] = static_cast<double>(spans.size());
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

using MonsterList = FoundRecordList<CharacterRecord>;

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

// The monster editor's search as it runs: open, scan with every hit loaded
// through the same file into a fresh list, close. No progress is drawn.
void BM_MonsterSearch(benchmark::State& state) {
  const DenseMonsterSave& save = CachedDenseMonsterSave(state.range(0), static_cast<int>(state.range(1)));
  {
    SaveFile file{SystemHost()};
    file.Open(save.path);
    MonsterList list;
    const std::int32_t count = SearchMonsterRecords(file, list, {});
    file.Close();
    bool same = count == static_cast<std::int32_t>(save.monsters.size());
    std::size_t i = 0;
    for (auto node = FirstFoundRecord(list); same && node->key != kFoundRecordTailKey; ++node, ++i) {
      same = i < save.monsters.size() && node->key == save.anchors[i] && node->record.Loaded() == save.monsters[i];
    }
    if (!same || i != save.monsters.size()) {
      state.SkipWithError("the search did not find the monsters placed");
      return;
    }
  }
  MonsterList list;
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    SaveFile file{SystemHost()};
    file.Open(save.path);
    const std::int32_t count = SearchMonsterRecords(file, list, {});
    file.Close();
    timed += Clock::now() - start;
    benchmark::DoNotOptimize(count);
    state.PauseTiming();
    list.nodes.clear();
    state.ResumeTiming();
  }
  SetMonsterCounters(state, save);
  SetReadFloorCounters(state, save.path, timed);
}

// ---------------------------------------------------------------------------
// The points: {file size, items, filler (0 generated, 1 small numbers)}.
// The scans run on several threads: they are timed by the clock on the wall.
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

BENCHMARK(BM_ItemSearch)->Apply([](auto* b) { ItemCountPoints(b, 0); })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ItemSearch)->Apply([](auto* b) { ItemCountPoints(b, 1); })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ItemScanOnly)->Apply([](auto* b) { ItemCountPoints(b, 0); })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ItemScanOnly)->Apply([](auto* b) { ItemCountPoints(b, 1); })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ItemLoadsOnly)->Apply([](auto* b) { ItemCountPoints(b, 0); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileOnce)->Apply([](auto* b) { FileSizePoints(b, 0); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemFindWarm)->Apply([](auto* b) { ItemCountPoints(b, 0); })->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ItemFindCold)->Apply([](auto* b) { ItemCountPoints(b, 0); })->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK(BM_ItemWriteBack)->Apply([](auto* b) { ItemCountPoints(b, 0); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFieldBytesOnce)->Apply([](auto* b) { ItemCountPoints(b, 0); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFileOnce)
    ->ArgName("bytes")
    ->Arg(16 * kMiB)
    ->Arg(64 * kMiB)
    ->Arg(256 * kMiB)
    ->Unit(benchmark::kMillisecond);

// {file size, monsters}: monsters grow with the file (10,000 in 256 MiB),
// and 256 MiB also holds only 1,000.
BENCHMARK(BM_MonsterSearch)
    ->ArgNames({"bytes", "monsters"})
    ->Args({16 * kMiB, 625})
    ->Args({64 * kMiB, 2'500})
    ->Args({256 * kMiB, 10'000})
    ->Args({256 * kMiB, 1'000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace brimlo::bench
