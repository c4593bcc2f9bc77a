// The generated saves the benchmarks run on, made once per process and kept
// in one temporary directory that goes when the process ends.
#include "bench_saves.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>

#include "generated_save.h"
#include "record_files.h"
#include "savefile/host.h"
#include "savefile/save_file.h"
#include "temp_game_directory.h"

namespace brimlo::bench {

using test::LoadCharacterRecord;
using test::StoreCharacterRecord;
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

std::vector<std::uint8_t> ReadBenchFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) throw std::runtime_error("cannot read " + path);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (done != bytes.size()) throw std::runtime_error("short read of " + path);
  return bytes;
}

std::int64_t CountScanHits(const std::string& path, ScanKinds kinds) {
  SaveFile file(SystemHost(), path);
  file.Open();
  std::int64_t hits = 0;
  ScanRecords(
      file, kinds,
      [&](const PatternHit& hit) {
        if (hit.kind != RecordKind::kPlayer) return ++hits, true;
        if (AnchorOfTrigger(hit.trigger) < kCharacterRecordLead) return true;
        return ++hits, false;
      },
      {});
  file.Close();
  return hits;
}

// ---------------------------------------------------------------------------
// Filler and the records placed in it

void FillWithRandomBytes(std::vector<std::uint8_t>& bytes, XorShift& random) {
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    const std::uint64_t r = random.Next();
    std::memcpy(bytes.data() + at, &r, 8);
  }
  for (; at < bytes.size(); ++at) bytes[at] = static_cast<std::uint8_t>(random.Next());
}

void FillWithSmallNumbers(std::vector<std::uint8_t>& bytes, XorShift& random) {
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    const std::uint64_t r = random.Next();
    const auto value = static_cast<std::uint32_t>((r & 15) == 0 ? r >> 32 : (r >> 8) % 101);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

namespace {

constexpr const char* kItemNames[] = {"Dagger", "Iron Longsword", "Steel Claymore", "Leather Cuirass",
                                      "Elven Gauntlets", "Silver Ring", "Amulet of Resistance", "Potion",
                                      "Dwarven Mace", "Chain Helm", "Ebony Katana", "Buckler"};

}  // namespace

test::ItemFields MakePlainItem(XorShift& random) {
  test::ItemFields item;
  item.name = kItemNames[random.Next() % std::size(kItemNames)];
  item.itemClass = static_cast<std::int16_t>(2 + random.Next() % 24);
  item.itemSubtype = static_cast<std::int16_t>(random.Next() % 18);
  item.itemValue = static_cast<std::int32_t>(100 + random.Next() % 4900);
  item.maxQuality = static_cast<std::uint16_t>(100 + random.Next() % 2900);
  item.quality = static_cast<std::uint16_t>(item.maxQuality - random.Next() % (item.maxQuality / 2));
  item.pictureIndex = static_cast<std::uint8_t>(random.Next() % 40);
  item.pictureGroup = static_cast<std::uint8_t>(100 + random.Next() % 100);
  item.material = static_cast<std::uint8_t>(random.Next() % 10);
  item.color = static_cast<std::uint8_t>(4 * (random.Next() % 20));
  item.weight = static_cast<std::int16_t>(4 + random.Next() % 300);
  return item;
}

std::int64_t BreakChanceMatches(std::vector<std::uint8_t>& bytes, std::initializer_list<std::uint8_t> triggers,
                                const std::vector<PlacedSpan>& spans) {
  std::int64_t broken = 0;
  std::size_t next = 0;
  for (RecordOffset p : test::FindPatternTriggers(bytes, triggers)) {
    const auto at = static_cast<std::size_t>(p);
    while (next < spans.size() && spans[next].last < at) ++next;
    if (next < spans.size() && at >= spans[next].first) {
      if (at == spans[next].anchor - 4) continue;  // a record placed here
      throw std::logic_error("BreakChanceMatches: a record's fields hold a pattern");
    }
    // The trigger lies before the next span starts, so the zero after it
    // lies in the filler (or on the span's first byte, which the caller
    // keeps out of every match).
    bytes[at + 1] = 0x01;
    ++broken;
  }
  return broken;
}

CandidateCounts CountCandidates(const std::vector<std::uint8_t>& bytes, const RecordPattern& pattern) {
  CandidateCounts counts;
  const std::size_t last = bytes.size() - static_cast<std::size_t>(pattern.endMargin);
  for (std::size_t p = 0; p <= last; ++p) {
    const std::uint8_t b = bytes[p];
    if (b != pattern.triggers[0] && b != pattern.triggers[pattern.triggerCount - 1]) continue;
    ++counts.triggerBytes;
    if (bytes[p + 1] == 0 && bytes[p + 2] == 0 && bytes[p + 3] == 0) ++counts.candidates;
  }
  return counts;
}

// ---------------------------------------------------------------------------
// The saves the scans are held against their floor on

namespace {

// A character record as placed: zeros from 4 bytes before its location
// fields (a chance match just before it then ends on a zero where a
// printable byte must be) to 28 bytes past its last field.
constexpr std::size_t kCharacterSpanBefore = kCharacterRecordLead + 4;
constexpr std::size_t kCharacterSpanAfter = 640;
constexpr std::size_t kCharacterSpan = kCharacterSpanBefore + kCharacterSpanAfter;
constexpr std::size_t kItemSpan = 4 + kItemRecordEnd + 1;

// True when the only match of any of the three patterns in bytes is the
// record's own, at trigger.
bool HoldsOnlyItsOwnMatch(const std::vector<std::uint8_t>& bytes, std::size_t trigger) {
  const std::vector<RecordOffset> found = test::FindPatternTriggers(
      bytes, {test::kPlayerTrigger, test::kPlayerTriggerAlt, test::kOwnedItemTrigger, test::kShelfItemTrigger,
              test::kMonsterTrigger});
  return found.size() == 1 && found[0] == static_cast<RecordOffset>(trigger);
}

// Tested alone as each is placed, so no match of another pattern (a player
// match before the player, above all) hides in a record's fields. An item's
// last 40 bytes, its empty enchantments, hold no trigger byte, so no match
// runs from it into the filler.
bool IsPlainCharacter(const CharacterRecord& record, std::uint8_t trigger) {
  test::SaveBuilder alone(kCharacterSpan);
  alone.Character(kCharacterSpanBefore, record, trigger);
  return HoldsOnlyItsOwnMatch(alone.Data(), kCharacterSpanBefore - 4);
}

bool IsPlainItem(const test::ItemFields& item, std::uint8_t trigger) {
  test::SaveBuilder alone(kItemSpan);
  alone.Item(4, item, trigger);
  return HoldsOnlyItsOwnMatch(alone.Data(), 0);
}

}  // namespace

const char* ScanFillerName(ScanFiller filler) { return filler == ScanFiller::kRandomBytes ? "random" : "dense"; }

ScanSave MakeScanSave(ScanFiller filler, std::size_t size, int items, int monsters) {
  ScanSave save;
  save.size = static_cast<std::int64_t>(size);
  if (size < 1024 * 1024 || items < 0 || monsters < 0) throw std::invalid_argument("MakeScanSave: too small");
  test::SaveBuilder builder(size);
  std::vector<std::uint8_t>& bytes = builder.Data();
  XorShift random{0x2545F4914F6CDD1Dull ^ size ^ (static_cast<std::uint64_t>(items) << 20) ^
                  static_cast<std::uint64_t>(monsters) ^ (filler == ScanFiller::kRandomBytes ? 0 : 0x5555)};
  if (filler == ScanFiller::kRandomBytes) {
    FillWithRandomBytes(bytes, random);
  } else {
    FillWithSmallNumbers(bytes, random);
  }

  std::vector<CharacterRecord> samples;
  for (std::uint32_t seed = 1; seed <= 64 && samples.size() < 16; ++seed) {
    CharacterRecord sample = test::MakeSampleCharacter(seed);
    if (IsPlainCharacter(sample, test::kMonsterTrigger)) samples.push_back(std::move(sample));
  }
  save.player = test::MakeSampleCharacter();
  if (samples.empty() || !IsPlainCharacter(save.player, test::kPlayerTrigger)) {
    throw std::logic_error("MakeScanSave: the sample characters hold patterns");
  }

  // The player 32 KiB before the bound, the others from 8 KiB to 65 KiB
  // before it, one slot each, the monsters spread evenly among the items.
  // The slots are all as wide while a monster fits in one; when it does not,
  // a monster's slot is as narrow as a monster allows and the items share
  // the rest, so that many items fit in a small save.
  const std::size_t bound = size - static_cast<std::size_t>(kPlayerPattern.endMargin);
  const std::size_t playerAnchor = bound - 32 * 1024;
  const std::size_t first = 8192;
  const std::size_t room = bound - 65 * 1024 - first;
  const std::int64_t slots = std::int64_t{items} + monsters;
  constexpr std::size_t kNarrowestMonsterSlot = kCharacterSpan + 64;
  constexpr std::size_t kNarrowestItemSlot = kItemSpan + 64;
  std::size_t itemSlot = slots == 0 ? 0 : room / static_cast<std::size_t>(slots);
  std::size_t monsterSlot = itemSlot;
  if (monsters > 0 && monsterSlot < kNarrowestMonsterSlot) {
    const std::size_t monsterRoom = static_cast<std::size_t>(monsters) * kNarrowestMonsterSlot;
    if (monsterRoom > room) throw std::invalid_argument("MakeScanSave: too many records");
    monsterSlot = kNarrowestMonsterSlot;
    itemSlot = items == 0 ? 0 : (room - monsterRoom) / static_cast<std::size_t>(items);
  }
  if (items > 0 && itemSlot < kNarrowestItemSlot) throw std::invalid_argument("MakeScanSave: too many records");
  std::vector<PlacedSpan> spans;
  int itemCount = 0;
  std::size_t start = first;
  for (std::int64_t i = 0; i < slots; ++i) {
    const bool monsterHere = (i + 1) * monsters / slots > i * monsters / slots;
    if (monsterHere) {
      const std::size_t anchor = start + kCharacterSpanBefore;
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(start), kCharacterSpan, std::uint8_t{0});
      const CharacterRecord& monster = samples[random.Next() % samples.size()];
      builder.Character(anchor, monster, test::kMonsterTrigger);
      save.monsterAnchors.push_back(static_cast<RecordOffset>(anchor));
      save.monsters.push_back(monster);
      spans.push_back({start, start + kCharacterSpan - 1, anchor});
    } else {
      const std::size_t anchor = start + 4;
      const std::uint8_t trigger = itemCount++ % 10 == 9 ? test::kShelfItemTrigger : test::kOwnedItemTrigger;
      test::ItemFields item = MakePlainItem(random);
      while (!IsPlainItem(item, trigger)) item = MakePlainItem(random);
      builder.Item(anchor, item, trigger);
      save.itemAnchors.push_back(static_cast<RecordOffset>(anchor));
      save.items.push_back(test::ItemRecordOf(item, trigger));
      spans.push_back({start, start + kItemSpan - 1, anchor});
    }
    start += monsterHere ? monsterSlot : itemSlot;
  }
  const std::size_t playerStart = playerAnchor - kCharacterSpanBefore;
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(playerStart), kCharacterSpan, std::uint8_t{0});
  builder.Character(playerAnchor, save.player, test::kPlayerTrigger);
  save.playerAnchor = static_cast<RecordOffset>(playerAnchor);
  spans.push_back({playerStart, playerStart + kCharacterSpan - 1, playerAnchor});

  save.brokenMatches = BreakChanceMatches(bytes,
                                          {test::kPlayerTrigger, test::kPlayerTriggerAlt, test::kOwnedItemTrigger,
                                           test::kShelfItemTrigger, test::kMonsterTrigger},
                                          spans);
  save.playerCandidates = CountCandidates(bytes, kPlayerPattern);
  save.itemCandidates = CountCandidates(bytes, kItemPattern);
  save.monsterCandidates = CountCandidates(bytes, kMonsterPattern);
  save.bytes = std::move(bytes);
  return save;
}

const ScanSave& CachedScanSave(ScanFiller filler, std::size_t size, int items, int monsters) {
  static std::map<std::tuple<ScanFiller, std::size_t, int, int>, ScanSave> cache;
  const auto key = std::make_tuple(filler, size, items, monsters);
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  ScanSave save = MakeScanSave(filler, size, items, monsters);
  save.path = WriteBenchFile(std::string("scan-") + ScanFillerName(filler) + "-" + std::to_string(size) + "-" +
                                 std::to_string(items) + "-" + std::to_string(monsters) + "/SAVETREE.DAT",
                             save.bytes);
  save.bytes = {};
  return cache.emplace(key, std::move(save)).first->second;
}

}  // namespace brimlo::bench
