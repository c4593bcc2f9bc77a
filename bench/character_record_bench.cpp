// Character records: the player's load from a save's bytes in memory and
// its lay into them (the walk alone, as a scan's hit and a store run it), a
// monster scan's worth of loads, and the store of an edited player through
// the Save (its checks, its one write) without a backup.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "bench_saves.h"
#include "record_files.h"
#include "savefile/character_record.h"
#include "savefile/host.h"
#include "savefile/save.h"

namespace brimlo::bench {
namespace {

constexpr std::size_t kRecordSaveSize = 300 * 1024;
constexpr int kManyRecords = 100'000;

// The player changed in several fields, so every lay or store of it changes
// bytes that the one before left otherwise; `flip` picks which of two ways.
CharacterRecord ChangedPlayer(const CharacterRecord& player, bool flip) {
  CharacterRecord changed = player;
  changed.gold ^= flip ? 0x1234 : 0x4321;
  changed.level = static_cast<std::uint8_t>(changed.level % 50 + (flip ? 1 : 2));
  changed.skills[7].value = static_cast<std::int16_t>(changed.skills[7].value ^ (flip ? 1 : 2));
  changed.locationX += flip ? 100 : 200;
  return changed;
}

FileBytes WholeFile(const std::vector<std::uint8_t>& bytes) { return {{bytes.data(), bytes.size()}, 0, true}; }

void BM_LoadCharacterRecord(benchmark::State& state) {
  const BenchSave& save = GeneratedBenchSave(kRecordSaveSize, false);
  const std::vector<std::uint8_t> bytes = ReadBenchFile(save.path);
  const FileBytes view = WholeFile(bytes);
  for (auto _ : state) {
    std::optional<CharacterRecord> record = LoadCharacterRecord(view, save.playerAnchor);
    benchmark::DoNotOptimize(record);
  }
  if (LoadCharacterRecord(view, save.playerAnchor) != save.player) {
    state.SkipWithError("the loaded record is not the generated player");
  }
}

// The lay into the bytes a store writes, the record and its changed form in
// turn.
void BM_LayCharacterRecord(benchmark::State& state) {
  const BenchSave& save = GeneratedBenchSave(kRecordSaveSize, false);
  std::vector<std::uint8_t> bytes = ReadBenchFile(save.path);
  const CharacterRecord changed = ChangedPlayer(save.player, true);
  FileStretch stretch{{bytes.data(), bytes.size()}, 0};
  bool flip = false;
  for (auto _ : state) {
    LayCharacterRecord(stretch, save.playerAnchor, flip ? changed : save.player);
    benchmark::ClobberMemory();
    flip = !flip;
  }
  LayCharacterRecord(stretch, save.playerAnchor, changed);
  if (test::LoadWhole<CharacterRecord>(bytes, save.playerAnchor, LoadCharacterRecord) != changed) {
    state.SkipWithError("the laid record did not load back");
  }
}

// What an edit costs on the disk: the player found once, untimed, then each
// pass one store of it changed another way (open, the identity and record
// checks, one write, close). The save is stored back as it was at the end.
void BM_StoreChangedPlayer(benchmark::State& state) {
  const BenchSave& save = GeneratedBenchSave(kRecordSaveSize, false);
  Save run(save.path, SystemHost(), false);
  std::optional<FoundPlayer> player = run.FindPlayer({});
  if (!player || player->anchor != save.playerAnchor) {
    state.SkipWithError("the search did not find the generated player record");
    return;
  }
  bool flip = false;
  for (auto _ : state) {
    player->record.Edited() = ChangedPlayer(save.player, flip);
    if (!run.StoreChanged(*player)) {
      state.SkipWithError("the changed player was not stored");
      break;
    }
    flip = !flip;
  }
  const CharacterRecord last = player->record.Shown();
  Save back(save.path, SystemHost(), false);
  std::optional<FoundPlayer> stored = back.FindPlayer({});
  if (!stored || !(stored->record.Loaded() == last)) state.SkipWithError("the stored record did not read back");
  if (stored) {
    stored->record.Edited() = save.player;
    back.StoreChanged(*stored);
  }
  if (test::LoadCharacterRecord(save.path, save.playerAnchor) != save.player) {
    state.SkipWithError("the save was not stored back as it was");
  }
}

// A load of every monster record of a save with 100,000 of them, in file
// order, from its bytes in memory: what a monster search's hits cost beside
// its scan.
void BM_LoadManyCharacterRecords(benchmark::State& state) {
  const MonsterSave& save = GeneratedMonsterSave(kManyRecords);
  const std::vector<std::uint8_t> bytes = ReadBenchFile(save.path);
  const FileBytes view = WholeFile(bytes);
  std::vector<CharacterRecord> loaded(save.anchors.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < save.anchors.size(); ++i) {
      std::optional<CharacterRecord> record = LoadCharacterRecord(view, save.anchors[i]);
      if (record) loaded[i] = std::move(*record);
    }
    benchmark::DoNotOptimize(loaded.data());
    benchmark::ClobberMemory();
  }
  if (loaded != save.monsters) state.SkipWithError("the loaded records are not the generated monsters");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(save.anchors.size()));
}

BENCHMARK(BM_LoadCharacterRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayCharacterRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreChangedPlayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadManyCharacterRecords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brimlo::bench
