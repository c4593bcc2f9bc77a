// The generated saves the benchmarks run on, made once per process and kept
// in one temporary directory that goes when the process ends.
#include "bench_saves.h"

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <stdexcept>

#include "generated_save.h"
#include "temp_game_directory.h"

namespace brimlo::bench {
namespace {

// Holds the files written so far; its directory is removed at exit.
struct SaveCache {
  test::TempGameDirectory directory;
  std::map<std::pair<std::size_t, bool>, BenchSave> saves;
  std::map<int, MonsterSave> monsterSaves;
};

SaveCache& Cache() {
  static SaveCache cache;
  return cache;
}

// Writes the file's dirty pages out now, so writeback does not run beside a
// timed scan; the pages stay cached.
void SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  ::fdatasync(fd);
  ::close(fd);
}

}  // namespace

const BenchSave& GeneratedBenchSave(std::size_t size, bool playerNearEnd) {
  SaveCache& cache = Cache();
  const auto key = std::make_pair(size, playerNearEnd);
  if (auto found = cache.saves.find(key); found != cache.saves.end()) return found->second;
  std::string relative = std::to_string(size);
  relative += playerNearEnd ? "-end/SAVETREE.DAT" : "/SAVETREE.DAT";
  BenchSave save;
  {
    test::GeneratedSave generated =
        test::GenerateSave(test::SaveRecipe{.targetSize = size, .playerNearEnd = playerNearEnd});
    cache.directory.WriteFile(relative, generated.bytes);
    save.playerAnchor = generated.playerAnchor;
    save.player = LoadCharacterRecord(cache.directory.Path() + relative, generated.playerAnchor);
  }
  save.path = cache.directory.Path() + relative;
  save.size = static_cast<std::int64_t>(size);
  SyncFile(save.path);
  return cache.saves.emplace(key, std::move(save)).first->second;
}

const MonsterSave& GeneratedMonsterSave(int monsters) {
  SaveCache& cache = Cache();
  if (auto found = cache.monsterSaves.find(monsters); found != cache.monsterSaves.end()) return found->second;
  // A monster record takes 872 bytes; the rest is room for the filler between.
  const std::size_t size = static_cast<std::size_t>(monsters) * 960 + 64 * 1024;
  const std::string relative = "monsters-" + std::to_string(monsters) + "/SAVETREE.DAT";
  MonsterSave save;
  {
    test::GeneratedSave generated =
        test::GenerateSave(test::SaveRecipe{.seed = 2, .targetSize = size, .monsters = monsters});
    cache.directory.WriteFile(relative, generated.bytes);
    save.anchors = std::move(generated.monsterAnchors);
    save.monsters = std::move(generated.monsters);
  }
  save.path = cache.directory.Path() + relative;
  save.size = static_cast<std::int64_t>(size);
  SyncFile(save.path);
  return cache.monsterSaves.emplace(monsters, std::move(save)).first->second;
}

std::string WriteBenchFile(const std::string& relative, const std::vector<std::uint8_t>& bytes) {
  SaveCache& cache = Cache();
  cache.directory.WriteFile(relative, bytes);
  const std::string path = cache.directory.Path() + relative;
  SyncFile(path);
  return path;
}

}  // namespace brimlo::bench
