#pragma once
// Generated saves for the benchmarks, written once per process.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "savefile/character_record.h"

namespace brimlo::bench {

/// A generated save written to disk, and where its player record is.
struct BenchSave {
  std::string path;
  std::int64_t size = 0;
  RecordOffset playerAnchor = 0;
  CharacterRecord player;
};

/// The save GenerateSave makes for size and playerNearEnd, written on the
/// first call for that pair and synced to disk (it stays in the page cache);
/// later calls return the same file. All files live in one temporary
/// directory, removed when the process exits normally.
const BenchSave& GeneratedBenchSave(std::size_t size, bool playerNearEnd);

/// A generated save with many monsters, and where they are.
struct MonsterSave {
  std::string path;
  std::int64_t size = 0;
  std::vector<RecordOffset> anchors;  // ascending
  std::vector<CharacterRecord> monsters;
};

/// A save of about 900 bytes a monster holding `monsters` monster records
/// (and the player and a few items), written and kept as GeneratedBenchSave's.
const MonsterSave& GeneratedMonsterSave(int monsters);

/// Writes bytes to relative (e.g. "items/SAVETREE.DAT") in the directory the
/// saves above live in, replacing any file there, syncs it to disk (it stays
/// in the page cache) and returns its path. For benchmarks that make saves of
/// their own and keep them for the process.
std::string WriteBenchFile(const std::string& relative, const std::vector<std::uint8_t>& bytes);

}  // namespace brimlo::bench
