// Loading and storing the player's record in a save of a few hundred KiB.
#include <benchmark/benchmark.h>

#include "bench_saves.h"
#include "savefile/character_record.h"

namespace brimlo::bench {
namespace {

constexpr std::size_t kRecordSaveSize = 300 * 1024;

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
    StoreCharacterRecord(save.path, save.playerAnchor, std::move(record));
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

BENCHMARK(BM_LoadCharacterRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreCharacterRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadChangeStoreCharacterRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brimlo::bench
