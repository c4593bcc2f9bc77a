// The export and import documents in this process, apart from the file:
// ExportDocument of a save's records (as a document of two-space indents and
// compact), and ApplyDocument of the export read back (nothing changes) and
// of a document that changes one field of every item, on records made in
// memory: 10,000, 100,000 and 1,000,000 items with a tenth as many
// monsters, so that "per_record" (the time over the items and monsters)
// shows whether each grows with the records alone. tools/bench-json.sh
// times the whole program on saves of the same counts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_saves.h"
#include "found_record_lists.h"
#include "generated_save.h"
#include "save_bytes.h"
#include "savefile/character_record.h"
#include "savefile/item_record.h"
#include "shell/save_document.h"

namespace brimlo::bench {
namespace {

constexpr RecordOffset kItemStep = 200;
constexpr RecordOffset kMonsterStep = 900;

// What the benchmarks of one item count share: the records, and the
// documents read back into them.
struct DocumentFixture {
  SaveRecords records;
  std::int64_t recordCount = 0;
  std::string exported;  // the records' own document: it changes nothing
  std::string changed;   // every item's quality one more (0 after 65535)
};

// Records as a search finds them in a save of `items` items and a tenth as
// many monsters: plain items (every tenth on a shelf), sample characters.
SaveRecords MakeRecords(int items) {
  XorShift random{0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(items)};
  std::vector<ItemRecord> itemRecords;
  itemRecords.reserve(static_cast<std::size_t>(items));
  for (int i = 0; i < items; ++i) {
    itemRecords.push_back(test::ItemRecordOf(MakePlainItem(random), i % 10 == 9 ? test::kShelfItemTrigger
                                                                                 : test::kOwnedItemTrigger));
  }
  std::vector<CharacterRecord> monsters;
  for (int i = 0; i < items / 10; ++i) monsters.push_back(test::MakeSampleCharacter(static_cast<std::uint32_t>(1 + i % 16)));
  const RecordOffset firstMonster = 1000 + static_cast<RecordOffset>(items) * kItemStep;
  const RecordOffset player = firstMonster + static_cast<RecordOffset>(monsters.size()) * kMonsterStep;
  return SaveRecords{1,
                     "Bench",
                     FoundPlayer{player, KeptRecord<CharacterRecord>(test::MakeSampleCharacter())},
                     test::MakeFoundRecordList(itemRecords, 1000, kItemStep),
                     test::MakeFoundRecordList(monsters, firstMonster, kMonsterStep)};
}

DocumentFixture& Fixture(int items) {
  static std::map<int, DocumentFixture> cache;
  if (auto found = cache.find(items); found != cache.end()) return found->second;
  DocumentFixture fixture{MakeRecords(items), 0, {}, {}};
  fixture.recordCount = items + FoundRecordCount(fixture.records.monsters);
  fixture.exported = ExportDocument(fixture.records, false);
  SaveRecords changed = fixture.records;
  for (auto& node : changed.items.nodes) {
    if (node.key == kFoundRecordHeadKey || node.key == kFoundRecordTailKey) continue;
    ++node.record.Edited().quality;
  }
  fixture.changed = ExportDocument(changed, false);
  return cache.emplace(items, std::move(fixture)).first->second;
}

void CountRecords(benchmark::State& state, const DocumentFixture& fixture, std::size_t documentBytes) {
  state.counters["records"] = static_cast<double>(fixture.recordCount);
  state.counters["doc_MiB"] = static_cast<double>(documentBytes) / (1 << 20);
  state.counters["per_record"] = benchmark::Counter(static_cast<double>(fixture.recordCount),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// Args: items, compact (0 or 1).
void BM_ExportDocument(benchmark::State& state) {
  const DocumentFixture& fixture = Fixture(static_cast<int>(state.range(0)));
  const bool compact = state.range(1) != 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string document = ExportDocument(fixture.records, compact);
    bytes = document.size();
    benchmark::DoNotOptimize(document.data());
  }
  CountRecords(state, fixture, bytes);
}

// Args: items, changed (0: the export read back, 1: every item's quality
// changed). The records take the edits back between runs, off the clock.
void BM_ApplyDocument(benchmark::State& state) {
  DocumentFixture& fixture = Fixture(static_cast<int>(state.range(0)));
  const std::string& document = state.range(1) != 0 ? fixture.changed : fixture.exported;
  const std::size_t expected = state.range(1) != 0 ? static_cast<std::size_t>(state.range(0)) : 0;
  for (auto _ : state) {
    const DocumentEdits edits = ApplyDocument(document, fixture.records);
    state.PauseTiming();
    if (edits.problemCount != 0 || edits.changedRecords != expected) {
      state.SkipWithError("the document did not change what it should");
      break;
    }
    for (auto& node : fixture.records.items.nodes) {
      if (!node.record.Changed()) continue;
      node.record.Edited() = node.record.Loaded();
      node.record.Settle();
    }
    state.ResumeTiming();
  }
  CountRecords(state, fixture, document.size());
}

void RecordCounts(benchmark::internal::Benchmark* b, const char* second) {
  b->ArgNames({"items", second});
  for (const int items : {10'000, 100'000, 1'000'000}) {
    b->Args({items, 0});
    b->Args({items, 1});
  }
}

BENCHMARK(BM_ExportDocument)->Apply([](auto* b) { RecordCounts(b, "compact"); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyDocument)->Apply([](auto* b) { RecordCounts(b, "changed"); })->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brimlo::bench
