// libFuzzer target for the record scan: the pattern finder, with vector
// instructions and a byte at a time, on the input's bytes in memory against
// a byte-by-byte test of the three patterns; and the Save's searches of the
// bytes as a file (the player's one pass, which keeps the items and the
// monsters it finds, and the item and monster searches of their own)
// against a plain account of which matches are records. Any difference
// traps.
//
// The input: a 5-byte header, then the bytes.
//   0  the finder's run: its start in its buffer (bits 0-5), and what the
//      bytes past it hold (bits 6-7: zeros, triggers each followed by three
//      zeros, 0xFF, the input's first bytes)
//   1  how many positions the finder's second run leaves out at its end
//   2  the file: placed around the end of the scan's first 1 MiB block in
//      filler when bits 0 and 1 are set (one input in four: such a file
//      takes a while), else the bytes alone; the filler in bits 2-3: zeros,
//      'A' with no zero anywhere, the input's bytes over and over, small
//      numbers
//   3  where the bytes lie from 5 KiB before that block's end, 40 bytes a step
//   4  the filler after them, 16 bytes a step
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "fuzz_support.h"
#include "record_files.h"
#include "savefile/character_record.h"
#include "savefile/host.h"
#include "savefile/item_record.h"
#include "savefile/record_pattern.h"
#include "savefile/record_scan.h"
#include "savefile/save.h"
#include "temp_game_directory.h"

namespace {

using brimlo::CharacterRecord;
using brimlo::ItemRecord;
using brimlo::RecordOffset;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kHeaderLength = 5;
constexpr std::size_t kScanBlock = std::size_t{1} << 20;

bool MatchesAnyPattern(const std::uint8_t* p) {
  return brimlo::MatchesRecordPattern(brimlo::kPlayerPattern, p) ||
         brimlo::MatchesRecordPattern(brimlo::kItemPattern, p) ||
         brimlo::MatchesRecordPattern(brimlo::kMonsterPattern, p);
}

// Both finders on positions [0, count) of the bytes, placed `start` bytes
// into a buffer that ends kPatternOverread bytes after the last position
// (the address sanitizer guards what lies past it), with `tail` after the
// bytes given.
void CheckFinders(const std::uint8_t* bytes, std::size_t size, std::size_t count, std::size_t start,
                  std::uint8_t tailKind) {
  Bytes buffer(start + count + brimlo::kPatternOverread);
  std::uint8_t* const base = buffer.data() + start;
  const std::size_t copied = std::min(size, buffer.size() - start);
  std::memcpy(base, bytes, copied);
  for (std::size_t i = start + copied, k = 0; i < buffer.size(); ++i, ++k) {
    switch (tailKind) {
      case 0: buffer[i] = 0; break;
      case 1: buffer[i] = k % 4 == 0 ? brimlo::kItemPattern.triggers[k / 4 % 2] : 0; break;
      case 2: buffer[i] = 0xFF; break;
      default: buffer[i] = bytes[k % size]; break;
    }
  }
  std::vector<std::uint32_t> expected;
  for (std::size_t p = 0; p < count; ++p) {
    if (MatchesAnyPattern(base + p)) expected.push_back(static_cast<std::uint32_t>(p));
  }
  for (const auto finder : {&brimlo::FindPatternPositions, &brimlo::FindPatternPositionsPortable}) {
    std::vector<std::uint32_t> out(count / 4 + 1);
    const std::size_t found = finder(base, count, out.data());
    FUZZ_CHECK(found == expected.size(), "a finder found another number of matches");
    FUZZ_CHECK(std::equal(expected.begin(), expected.end(), out.begin()), "a finder found other matches");
  }
}

// The model's own loops over a file of a MiB are no paths for the fuzzer to
// follow, and would take most of its time with their coverage counted.
#define NOT_COVERED __attribute__((no_sanitize("coverage")))

// The file the header asks for: the bytes alone, or in filler around the
// end of the scan's first block.
NOT_COVERED Bytes MakeFile(const std::uint8_t* header, const std::uint8_t* bytes, std::size_t length) {
  if ((header[2] & 3) != 3) return Bytes(bytes, bytes + length);
  const std::size_t at = kScanBlock - 5 * 1024 + std::size_t{header[3]} * 40;
  Bytes file(at + length + std::size_t{header[4]} * 16);
  std::uint32_t random = 0x9E3779B9u ^ header[3] ^ (std::uint32_t{header[4]} << 8);
  for (std::size_t i = 0; i < file.size(); ++i) {
    switch ((header[2] >> 2) & 3) {
      case 0: file[i] = 0; break;
      case 1: file[i] = 'A'; break;
      case 2: file[i] = length > 0 ? bytes[i % length] : 0; break;
      default:
        if (i % 4 == 0) random = random * 1664525u + 1013904223u;
        file[i] = i % 4 == 0 ? static_cast<std::uint8_t>((random >> 16) % 101) : 0;
        break;
    }
  }
  std::copy(bytes, bytes + length, file.begin() + static_cast<std::ptrdiff_t>(at));
  return file;
}

// A trigger byte of the pattern and three zeros, as most positions are not.
NOT_COVERED bool Candidate(const std::uint8_t* at, const brimlo::RecordPattern& pattern) {
  return (at[0] == pattern.triggers[0] || at[0] == pattern.triggers[pattern.triggerCount - 1]) &&
         (at[1] | at[2] | at[3]) == 0;
}

// Which matches are records, told plainly (a kind's positions examined are
// 0 through its bound, none when the bound is below 1): every item pattern
// whose name ends; every monster pattern up to its bound with
// its anchor at 216 or later and both texts ending; the player the first
// player pattern with its anchor at 216 or later, which must be a whole
// record.
struct Expected {
  std::vector<RecordOffset> itemAnchors;
  std::vector<ItemRecord> items;
  std::vector<RecordOffset> monsterAnchors;
  std::vector<CharacterRecord> monsters;
  std::optional<RecordOffset> playerAnchor;
  bool playerWhole = false;
};

NOT_COVERED Expected Account(const Bytes& file) {
  Expected expected;
  const auto size = static_cast<RecordOffset>(file.size());
  // A text ends in the file when a zero byte lies after its first byte.
  const auto lastZero = file.rend() - std::find(file.rbegin(), file.rend(), 0) - 1;
  const auto TextEnds = [lastZero](std::int64_t at) { return lastZero > at; };
  const RecordOffset itemBound = brimlo::BoundOf(brimlo::kItemPattern, size);
  for (RecordOffset p = 0; itemBound > 0 && p <= itemBound; ++p) {
    const std::uint8_t* at = file.data() + p;
    if (!Candidate(at, brimlo::kItemPattern) && !Candidate(at, brimlo::kMonsterPattern)) continue;
    const RecordOffset anchor = brimlo::AnchorOfTrigger(p);
    if (brimlo::MatchesRecordPattern(brimlo::kItemPattern, at) && TextEnds(anchor)) {
      ItemRecord item = brimlo::test::LoadWhole<ItemRecord>(file, anchor, brimlo::LoadItemRecord);
      item.ownerTag = *at;
      expected.itemAnchors.push_back(anchor);
      expected.items.push_back(std::move(item));
    }
    if (brimlo::MatchesRecordPattern(brimlo::kMonsterPattern, at) && anchor >= brimlo::kCharacterRecordLead &&
        TextEnds(anchor) && TextEnds(std::int64_t{anchor} + brimlo::kCharacterClassOffset)) {
      expected.monsterAnchors.push_back(anchor);
      expected.monsters.push_back(
          brimlo::test::LoadWhole<CharacterRecord>(file, anchor, brimlo::LoadCharacterRecord));
    }
  }
  const RecordOffset playerBound = brimlo::BoundOf(brimlo::kPlayerPattern, size);
  for (RecordOffset p = 0; playerBound > 0 && p <= playerBound; ++p) {
    const RecordOffset anchor = brimlo::AnchorOfTrigger(p);
    if (anchor < brimlo::kCharacterRecordLead || !Candidate(&file[p], brimlo::kPlayerPattern) ||
        !brimlo::MatchesRecordPattern(brimlo::kPlayerPattern, &file[p])) {
      continue;
    }
    expected.playerAnchor = anchor;
    expected.playerWhole =
        TextEnds(anchor) && TextEnds(std::int64_t{anchor} + brimlo::kCharacterClassOffset);
    break;
  }
  return expected;
}

template <typename Record>
void CheckList(const brimlo::FoundRecordList<Record>& list, const std::vector<RecordOffset>& anchors,
               const std::vector<Record>& records) {
  FUZZ_CHECK(brimlo::FoundRecordCount(list) == static_cast<std::int32_t>(anchors.size()),
             "a search found another number of records");
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    FUZZ_CHECK(list.nodes[i + 1].key == anchors[i], "a search found a record at another anchor");
    FUZZ_CHECK(list.nodes[i + 1].record.Loaded() == records[i], "a search loaded another record");
  }
}

// The figures a search told: none when it examined no position (a bound
// below 1), else 0 first, multiples of 256 going up, and `last` last.
void CheckFigures(const std::vector<RecordOffset>& figures, RecordOffset bound, RecordOffset last) {
  if (bound <= 0) {
    FUZZ_CHECK(figures.empty(), "a search that examined nothing told figures");
    return;
  }
  FUZZ_CHECK(figures.size() >= 2 && figures.front() == 0 && figures.back() == last, "a search's first or last figure");
  for (std::size_t i = 1; i < figures.size(); ++i) {
    FUZZ_CHECK(figures[i] % 256 == 0 && figures[i] >= figures[i - 1], "a search's figures");
  }
}

void CheckSearches(const Bytes& file) {
  // The file the searches read, in a directory of its own, removed at exit.
  static const brimlo::test::TempGameDirectory directory;
  static const std::string path = directory.Path() + "SAVETREE.DAT";
  directory.WriteFile("SAVETREE.DAT", file);
  const Expected expected = Account(file);
  const auto size = static_cast<RecordOffset>(file.size());
  const RecordOffset itemBound = brimlo::BoundOf(brimlo::kItemPattern, size);
  std::vector<RecordOffset> figures;
  const brimlo::ScanProgress progress = [&](RecordOffset figure) { figures.push_back(figure); };

  // Start-up's pass, then the lists it kept (or, with no player, searched
  // for anew).
  {
    brimlo::Save save(path, brimlo::SystemHost(), false);
    std::optional<brimlo::FoundPlayer> player;
    try {
      player = save.FindPlayer(progress);
    } catch (const brimlo::RuntimeError& error) {
      FUZZ_CHECK(expected.playerAnchor && !expected.playerWhole, "the player's search failed on a whole record");
      FUZZ_CHECK(error.code == brimlo::kReadPastEnd &&
                     error.place == brimlo::FilePlace("ReadByte past the end", path, size),
                 "the player's search failed with another error");
    }
    if (!expected.playerAnchor || expected.playerWhole) {
      FUZZ_CHECK(player.has_value() == expected.playerAnchor.has_value(), "the player's search found another");
      const RecordOffset playerBound = brimlo::BoundOf(brimlo::kPlayerPattern, size);
      CheckFigures(figures, playerBound,
                   brimlo::ProgressFigure(player ? brimlo::TriggerOfAnchor(player->anchor) : playerBound));
    }
    if (player) {
      FUZZ_CHECK(player->anchor == *expected.playerAnchor, "the player's search found another anchor");
      FUZZ_CHECK(player->record.Loaded() == brimlo::test::LoadWhole<CharacterRecord>(file, player->anchor,
                                                                                     brimlo::LoadCharacterRecord),
                 "the player's search loaded another record");
    }
    if (player || !expected.playerAnchor) {
      figures.clear();
      CheckList(save.FindItems(progress), expected.itemAnchors, expected.items);
      CheckFigures(figures, itemBound, brimlo::ProgressFigure(itemBound));
      CheckList(save.FindMonsters({}), expected.monsterAnchors, expected.monsters);
    }
  }
  // The editors' own searches, in a Save that has found nothing before.
  brimlo::Save save(path, brimlo::SystemHost(), false);
  figures.clear();
  CheckList(save.FindItems(progress), expected.itemAnchors, expected.items);
  CheckFigures(figures, itemBound, brimlo::ProgressFigure(itemBound));
  CheckList(save.FindMonsters({}), expected.monsterAnchors, expected.monsters);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderLength) return 0;
  const std::uint8_t* const header = data;
  const std::uint8_t* const bytes = data + kHeaderLength;
  const std::size_t length = size - kHeaderLength;

  if (length >= brimlo::kRecordPatternLength) {
    const std::size_t count = length - (brimlo::kRecordPatternLength - 1);
    const std::size_t start = header[0] & 63;
    const std::uint8_t tail = header[0] >> 6;
    CheckFinders(bytes, length, count, start, tail);
    CheckFinders(bytes, length, count - std::min<std::size_t>(header[1], count), start, tail);
  }
  try {
    CheckSearches(MakeFile(header, bytes, length));
  } catch (const brimlo::RuntimeError&) {
    brimlo::fuzz::Violated("a search failed on a file nothing changed");
  }
  return 0;
}
