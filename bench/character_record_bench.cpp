// Loading and storing character records: the player's in a save of a few
// hundred KiB through the path forms (open, walk, close each time) and on a
// file opened once, and a monster scan's worth of loads from one open file.
#include <benchmark/benchmark.h>

#include "bench_saves.h"
#include "record_files.h"
#include "savefile/character_record.h"
#include "savefile/save_file.h"

namespace brimlo::bench {

using test::LoadCharacterRecord;
using test::StoreCharacterRecord;
namespace {

constexpr std::size_t kRecordSaveSize = 300 * 1024;
constexpr int kManyRecords = 100'000;

// Two versions of the player that differ in several fields, so every store
// changes bytes in the file.
struct RecordPair {
  CharacterRecord original;
  CharacterRecord changed;
};

RecordPair MakeRecordPair(const BenchSave& save) {
  RecordPair pair{save.player, save.player};
  pair.changed.gold ^= 0x1234;
  pair.changed.level = static_cast<std::uint8_t>(pair.changed.level % 50 + 1);
  pair.changed.skills[7].value = static_cast<std::int16_t>(pair.changed.skills[7].value ^ 1);
  pair.changed.locationX += 100;
  return pair;
}

// ---------------------------------------------------------------------------
// The path forms: each call opens the save, walks the record, closes it.

void BM_LoadCharacterRecord(benchmark::State& state) {
  const BenchSave& save = GeneratedBenchSave(kRecordSaveSize, false);
  for (auto _ : state) {
    CharacterRecord record = LoadCharacterRecord(save.path, save.playerAnchor);
    benchmark::DoNotOptimize(record);
  }
  if (LoadCharacterRecord(save.path, save.playerAnchor) != save.player) {
    state.SkipWithError("the loaded record is not the generated player");
  }
}

void BM_StoreCharacterRecord(benchmark::State& state) {
  const BenchSave& save = GeneratedBenchSave(kRecordSaveSize, false);
  const RecordPair pair = MakeRecordPair(save);
  bool flip = false;
  for (auto _ : state) {
    StoreCharacterRecord(save.path, save.playerAnchor, flip ? pair.changed : pair.original);
    flip = !flip;
  }
  StoreCharacterRecord(save.path, save.playerAnchor, pair.original);
  if (LoadCharacterRecord(save.path, save.playerAnchor) != save.player) {
    state.SkipWithError("the stored record did not read back");
  }
}

// What an edit costs: load the record, change a field, store it.
void BM_LoadChangeStoreCharacterRecord(benchmark::State& state) {
  const BenchSave& save = GeneratedBenchSave(kRecordSaveSize, false);
  for (auto _ : state) {
    CharacterRecord record = LoadCharacterRecord(save.path, save.playerAnchor);
    record.gold ^= 0x1234;
    StoreCharacterRecord(save.path, save.playerAnchor, record);
  }
  // An even number of flips leaves the original gold; otherwise flip once more.
  CharacterRecord record = LoadCharacterRecord(save.path, save.playerAnchor);
  if (record.gold != save.player.gold) {
    record.gold ^= 0x1234;
    StoreCharacterRecord(save.path, save.playerAnchor, record);
  }
  if (LoadCharacterRecord(save.path, save.playerAnchor) != save.player) {
    state.SkipWithError("the record did not survive the edits");
  }
}

// ---------------------------------------------------------------------------
// On a file opened once, as a scan's loads at its hits run.

// The record stays in the channel's window from one load to the next: the
// cost of the walk itself.
void BM_LoadCharacterRecordOpenFile(benchmark::State& state) {
  const BenchSave& save = GeneratedBenchSave(kRecordSaveSize, false);
  SaveFile file{SystemHost()};
  file.Open(save.path);
  for (auto _ : state) {
    CharacterRecord record = LoadCharacterRecord(file, save.playerAnchor);
    benchmark::DoNotOptimize(record);
  }
  if (LoadCharacterRecord(file, save.playerAnchor) != save.player) {
    state.SkipWithError("the loaded record is not the generated player");
  }
  file.Close();
}

// The stores stay in the channel's window until the Close after the loop.
void BM_StoreCharacterRecordOpenFile(benchmark::State& state) {
  const BenchSave& save = GeneratedBenchSave(kRecordSaveSize, false);
  const RecordPair pair = MakeRecordPair(save);
  SaveFile file{SystemHost()};
  file.Open(save.path);
  bool flip = false;
  for (auto _ : state) {
    StoreCharacterRecord(file, save.playerAnchor, flip ? pair.changed : pair.original);
    flip = !flip;
  }
  StoreCharacterRecord(file, save.playerAnchor, pair.original);
  file.Close();
  if (LoadCharacterRecord(save.path, save.playerAnchor) != save.player) {
    state.SkipWithError("the stored record did not read back");
  }
}

// Each store written out to the file at once (a ReadBlock writes what the
// channel buffers), as when a scan's next block read follows a store.
void BM_StoreCharacterRecordOpenFileWrittenOut(benchmark::State& state) {
  const BenchSave& save = GeneratedBenchSave(kRecordSaveSize, false);
  const RecordPair pair = MakeRecordPair(save);
  SaveFile file{SystemHost()};
  file.Open(save.path);
  bool flip = false;
  std::uint8_t byte = 0;
  for (auto _ : state) {
    StoreCharacterRecord(file, save.playerAnchor, flip ? pair.changed : pair.original);
    file.ReadBlock(save.playerAnchor, &byte, 1);
    flip = !flip;
  }
  StoreCharacterRecord(file, save.playerAnchor, pair.original);
  file.Close();
  if (LoadCharacterRecord(save.path, save.playerAnchor) != save.player) {
    state.SkipWithError("the stored record did not read back");
  }
}

// A load of every monster record of a save with 100,000 of them, in file
// order, through one open file: each record moves the window once or not
// at all.
void BM_LoadManyCharacterRecordsOneFile(benchmark::State& state) {
  const MonsterSave& save = GeneratedMonsterSave(kManyRecords);
  std::vector<CharacterRecord> loaded(save.anchors.size());
  for (auto _ : state) {
    SaveFile file{SystemHost()};
    file.Open(save.path);
    for (std::size_t i = 0; i < save.anchors.size(); ++i) loaded[i] = LoadCharacterRecord(file, save.anchors[i]);
    file.Close();
    benchmark::DoNotOptimize(loaded.data());
    benchmark::ClobberMemory();
  }
  if (loaded != save.monsters) state.SkipWithError("the loaded records are not the generated monsters");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(save.anchors.size()));
}

BENCHMARK(BM_LoadCharacterRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreCharacterRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadChangeStoreCharacterRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadCharacterRecordOpenFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreCharacterRecordOpenFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreCharacterRecordOpenFileWrittenOut)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadManyCharacterRecordsOneFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brimlo::bench
