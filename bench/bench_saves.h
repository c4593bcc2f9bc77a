#pragma once
// Generated saves for the benchmarks, written once per process, and the
// pieces the benchmarks make saves of their own from: filler, items with
// plain fields, the breaking of chance matches.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "save_bytes.h"
#include "savefile/character_record.h"
#include "savefile/found_record_list.h"
#include "savefile/item_record.h"
#include "savefile/record_scan.h"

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

/// The whole file at path, for the benchmarks that work on a save's bytes
/// in memory; throws std::runtime_error when it cannot be read.
std::vector<std::uint8_t> ReadBenchFile(const std::string& path);

/// Scans the save at path for the kinds, as the searches do, and counts the
/// hits without loading a record: every item's and monster's, and the
/// player's first from anchor 216 on (which ends that kind's part).
std::int64_t CountScanHits(const std::string& path, ScanKinds kinds);

/// Empty when the list holds exactly records, at anchors, in order, each as
/// loaded; else what differs.
template <typename Record>
std::string CompareFoundList(const FoundRecordList<Record>& list, const std::vector<RecordOffset>& anchors,
                             const std::vector<Record>& records) {
  const std::int32_t count = FoundRecordCount(list);
  if (count != static_cast<std::int32_t>(records.size())) {
    return "found " + std::to_string(count) + " records, not the " + std::to_string(records.size()) + " placed";
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& node = list.nodes[i + 1];
    if (node.key != anchors[i] || !(node.record.Loaded() == records[i])) {
      return "record " + std::to_string(i) + " at " + std::to_string(node.key) + " is not the one placed";
    }
  }
  return "";
}

// ---------------------------------------------------------------------------
// Filler and the records placed in it

/// Small and fast; the filler needs no better.
struct XorShift {
  std::uint64_t state;
  std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

/// Fills bytes with random bytes: a trigger byte followed by three zeros
/// turns up about once in 2 GiB.
void FillWithRandomBytes(std::vector<std::uint8_t>& bytes, XorShift& random);

/// Fills bytes with little-endian 32-bit numbers, fifteen in sixteen of them
/// 0 to 100 (the rest any value), so about one number in 54 is a given
/// trigger byte and three zeros.
void FillWithSmallNumbers(std::vector<std::uint8_t>& bytes, XorShift& random);

/// An item (one of a dozen names) whose fields hold no trigger byte of the
/// item pattern followed by three zero bytes.
test::ItemFields MakePlainItem(XorShift& random);

/// The bytes a record placed in the filler covers: first to last, with its
/// trigger at anchor - 4.
struct PlacedSpan {
  std::size_t first;
  std::size_t last;
  std::size_t anchor;
};

/// Breaks every full pattern of triggers in bytes that is not the trigger of
/// a placed record (spans ascending, apart) by setting the first of its three
/// zero bytes to 1 (a filler number grows by 256), so the records placed are
/// the only matches in the file; returns how many it broke. A match whose
/// trigger lies inside a placed span would be the record's own fields: it
/// throws std::logic_error. A span must not start with a zero byte that
/// could be the first zero of a match just before it.
std::int64_t BreakChanceMatches(std::vector<std::uint8_t>& bytes, std::initializer_list<std::uint8_t> triggers,
                                const std::vector<PlacedSpan>& spans);

/// What a scan meets on its way: every trigger byte it examines, and those
/// a trigger byte and three zeros make a candidate.
struct CandidateCounts {
  std::int64_t triggerBytes = 0;
  std::int64_t candidates = 0;
};

CandidateCounts CountCandidates(const std::vector<std::uint8_t>& bytes, const RecordPattern& pattern);

// ---------------------------------------------------------------------------
// The saves the scans are held against their floor on

/// The filler of a scan save: random bytes, or small 32-bit numbers, where a
/// trigger byte and three zeros (a candidate the scan must test in full) is
/// common.
enum class ScanFiller { kRandomBytes, kSmallNumbers };

/// "random" or "dense".
const char* ScanFillerName(ScanFiller filler);

/// A save of one filler with the player, items and monsters placed, and
/// where they are. Every match of the three patterns in the file is a placed
/// record's trigger, and the player the first match of its pattern.
struct ScanSave {
  std::vector<std::uint8_t> bytes;  // MakeScanSave only; empty once written
  std::string path;                 // CachedScanSave only
  std::int64_t size = 0;
  RecordOffset playerAnchor = 0;
  CharacterRecord player;
  std::vector<RecordOffset> itemAnchors;  // ascending
  std::vector<ItemRecord> items;          // as the search loads them, ownerTag set
  std::vector<RecordOffset> monsterAnchors;  // ascending
  std::vector<CharacterRecord> monsters;
  /// Chance matches of the filler broken before the file was written.
  std::int64_t brokenMatches = 0;
  /// What each scan meets on its way: player, item, monster pattern.
  CandidateCounts playerCandidates, itemCandidates, monsterCandidates;
};

/// A save of size bytes of filler: `items` items (one in ten on a shelf) and
/// `monsters` monsters spread evenly from 8 KiB on, and the player ("Lyra
/// Venn", a Spellsword) within the last 64 KiB before the player scan's
/// bound, so the player scan reads nearly the whole file. Deterministic.
/// Throws std::invalid_argument when the records do not fit: an item takes
/// 175 bytes at the least (its 111 and filler after), a monster 924.
ScanSave MakeScanSave(ScanFiller filler, std::size_t size, int items, int monsters);

/// MakeScanSave's save, written on the first call for its arguments (as
/// WriteBenchFile writes) and kept for the process; later calls return it.
const ScanSave& CachedScanSave(ScanFiller filler, std::size_t size, int items, int monsters);

}  // namespace brimlo::bench
