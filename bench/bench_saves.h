#pragma once
// Generated saves for the benchmarks, written once per process.
#include <cstddef>
#include <cstdint>
#include <string>

#include "save_builder.h"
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

}  // namespace brimlo::bench
