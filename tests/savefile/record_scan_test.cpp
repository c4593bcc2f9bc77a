// The record scan: the pattern finder against a plain look at every byte,
// and the one pass over a file, a block at a time, against a byte-by-byte
// test of the file; then what the scan promises besides its hits (the
// bytes around each, progress, a kind that stops, a file it cannot read on).
#include "savefile/record_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "failing_disk.h"
#include "generated_save.h"
#include "posix_calls.h"
#include "save_bytes.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Positions = std::vector<RecordOffset>;

constexpr RecordOffset kMiB = 1024 * 1024;
constexpr std::uint8_t kTriggers[] = {kPlayerTrigger, kPlayerTriggerAlt, kOwnedItemTrigger, kShelfItemTrigger,
                                      kMonsterTrigger};
constexpr RecordKind kKinds[] = {RecordKind::kPlayer, RecordKind::kItem, RecordKind::kMonster};

// ---------------------------------------------------------------------------
// Bytes that put a scanner to work.

// Stretches of the kinds that make a pattern finder go wrong, one after
// another, with the triggers of all three kinds.
class CorpusWriter {
 public:
  struct Mix {
    int chains;      // trigger and three zeros over and over: a hit every 4 bytes
    int nearMisses;  // a whole pattern with one of its 24 bytes made wrong
    int noise;       // zeros, triggers, the edges of the printable range
    int sparse;      // small 32-bit numbers: candidates that are not hits
  };

  explicit CorpusWriter(std::uint32_t seed) : random_(seed) {}

  Bytes Make(std::size_t size, const Mix& mix) {
    bytes_.clear();
    Chain();
    const int total = mix.chains + mix.nearMisses + mix.noise + mix.sparse;
    while (bytes_.size() < size) {
      int pick = static_cast<int>(random_() % static_cast<std::uint32_t>(total));
      if ((pick -= mix.chains) < 0) {
        Chain();
      } else if ((pick -= mix.nearMisses) < 0) {
        NearMiss();
      } else if ((pick -= mix.noise) < 0) {
        Noise(1 + random_() % 200);
      } else {
        Sparse(64 + random_() % 2000);
      }
    }
    bytes_.resize(size);
    return bytes_;
  }

 private:
  template <std::size_t N>
  std::uint8_t OneOf(const std::uint8_t (&values)[N]) {
    return values[random_() % N];
  }
  std::uint8_t Printable() { return static_cast<std::uint8_t>(0x20 + random_() % 0x5F); }
  std::uint8_t NameByte() { return random_() % 4 == 0 ? 0 : Printable(); }

  void Pattern() {
    bytes_.insert(bytes_.end(), {OneOf(kTriggers), 0, 0, 0, Printable()});
    for (int i = 5; i < kRecordPatternLength; ++i) bytes_.push_back(NameByte());
  }

  // 2 to 41 links of trigger and three zeros (0x04 is not printable, and
  // breaks the chain where it stands), then name bytes that make the last
  // link whole, or fall short of it.
  void Chain() {
    const std::uint32_t links = 2 + random_() % 40;
    for (std::uint32_t i = 0; i < links; ++i) bytes_.insert(bytes_.end(), {OneOf(kTriggers), 0, 0, 0});
    const std::uint32_t tail = 1 + random_() % 24;
    bytes_.push_back(Printable());
    for (std::uint32_t i = 1; i < tail; ++i) bytes_.push_back(NameByte());
  }

  // A pattern with one byte (the next of the 24 in turn) made wrong.
  void NearMiss() {
    static constexpr std::uint8_t kNotTrigger[] = {0x00, 0x01, 0x03, 0x05, 0x2A, 0x2C, 0x2E, 0x30,
                                                   0x33, 0x35, 0x69, 0x6B, 0x84, 0xAB, 0xEA, 0xFF};
    static constexpr std::uint8_t kNotZero[] = {0x01, 0x20, 0x80, 0xFF, 0x34, 0x2F};
    static constexpr std::uint8_t kNotPrintable[] = {0x00, 0x01, 0x1F, 0x7F, 0x80, 0xFF};
    static constexpr std::uint8_t kNotNameByte[] = {0x01, 0x0A, 0x1F, 0x7F, 0x80, 0xFF};
    const std::size_t at = bytes_.size();
    Pattern();
    const std::size_t wrong = nextWrong_++ % kRecordPatternLength;
    std::uint8_t& b = bytes_[at + wrong];
    b = wrong == 0 ? OneOf(kNotTrigger) : wrong < 4 ? OneOf(kNotZero) : wrong == 4 ? OneOf(kNotPrintable)
                                                                                    : OneOf(kNotNameByte);
  }

  void Noise(std::size_t count) {
    static constexpr std::uint8_t kAlphabet[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x41,
                                                 0x7E, 0x34, 0x2B, 0x2F, 0x6A, 0x04, 0x1F, 0x7F, 0x80, 0xFF};
    for (std::size_t i = 0; i < count; ++i) bytes_.push_back(OneOf(kAlphabet));
  }

  void Sparse(std::size_t count) {
    for (std::size_t i = 0; i < count / 4; ++i) {
      const std::uint32_t value = random_() % 16 == 0 ? random_() : random_() % 128;
      for (int k = 0; k < 4; ++k) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    }
  }

  std::mt19937 random_;
  std::size_t nextWrong_ = 0;
  Bytes bytes_;
};

Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// A whole pattern with its trigger at p, where it fits.
void PlantPattern(Bytes& bytes, std::int64_t p, std::uint8_t trigger) {
  if (p < 0 || p + kRecordPatternLength > static_cast<std::int64_t>(bytes.size())) return;
  const auto at = static_cast<std::size_t>(p);
  bytes[at] = trigger;
  bytes[at + 1] = bytes[at + 2] = bytes[at + 3] = 0;
  bytes[at + 4] = 'N';
  for (std::size_t i = 5; i < kRecordPatternLength; ++i) bytes[at + i] = i % 7 == 0 ? 0 : static_cast<std::uint8_t>('a' + i);
}

// Patterns of every trigger, in turn, across each block edge of the scan
// (each multiple of 1 MiB), each edge with one of four sets of offsets
// whose patterns do not overlap, and at each kind's bound, 30 bytes before
// it and 30 bytes after it.
void PlantPatternsAtEdges(Bytes& bytes) {
  static const std::vector<std::vector<std::int64_t>> kOffsets = {
      {-70, -40, -1, 30, 63}, {-48, -24, 0, 24, 48}, {-47, -23, 1, 25}, {-2, 22, 46}};
  const auto size = static_cast<std::int64_t>(bytes.size());
  std::size_t next = 0;
  for (std::int64_t edge = kMiB, i = 0; edge < size; edge += kMiB, ++i) {
    for (std::int64_t d : kOffsets[static_cast<std::size_t>(i) % kOffsets.size()]) {
      PlantPattern(bytes, edge + d, kTriggers[next++ % std::size(kTriggers)]);
    }
  }
  for (const RecordKind kind : kKinds) {
    const RecordPattern& pattern = PatternOf(kind);
    for (std::int64_t d : {-30, 0, 30}) {
      PlantPattern(bytes, size - pattern.endMargin + d, pattern.triggers[next++ % pattern.triggerCount]);
    }
  }
}

// ---------------------------------------------------------------------------
// The pattern finder.

// The positions of [0, count) at which one of the three kinds' patterns
// lies, by a plain look at each.
Positions PlainLook(const std::uint8_t* base, std::size_t count) {
  Positions found;
  for (std::size_t p = 0; p < count; ++p) {
    if (MatchesRecordPattern(kPlayerPattern, base + p) || MatchesRecordPattern(kItemPattern, base + p) ||
        MatchesRecordPattern(kMonsterPattern, base + p)) {
      found.push_back(static_cast<RecordOffset>(p));
    }
  }
  return found;
}

// Both finders, over runs of every length up to two vector widths and
// more, from starts across a run of 64 bytes and at every alignment in
// memory, find exactly what a plain look finds: patterns reaching into the
// bytes after the run count, positions past it do not. Each run lies in a
// buffer that ends kPatternOverread bytes after it, and the finders write
// no more positions than the room a run of its length is promised.
TEST(PatternFinderTest, BothFindersFindWhatAPlainLookFinds) {
  std::vector<Bytes> corpora;
  std::uint32_t seed = 100;
  for (const CorpusWriter::Mix& mix : {CorpusWriter::Mix{1, 0, 0, 0}, CorpusWriter::Mix{0, 1, 0, 0},
                                       CorpusWriter::Mix{0, 0, 1, 0}, CorpusWriter::Mix{0, 0, 0, 1},
                                       CorpusWriter::Mix{4, 3, 2, 1}}) {
    corpora.push_back(CorpusWriter(seed++).Make(3000, mix));
  }
  corpora.push_back(RandomBytes(3000, seed++));
  std::vector<std::size_t> counts;
  for (std::size_t count = 0; count <= 136; ++count) counts.push_back(count);
  for (std::size_t count : {191, 192, 193, 255, 256, 257, 1000, 2047, 2500}) counts.push_back(count);
  std::size_t hits = 0;
  for (std::size_t c = 0; c < corpora.size(); ++c) {
    const Bytes& corpus = corpora[c];
    for (std::size_t start = 0; start < 64; ++start) {
      const std::size_t shift = start % 16;  // the run's alignment in memory
      for (std::size_t count : counts) {
        if (start + count + kPatternOverread > corpus.size()) continue;
        Bytes buffer(shift + count + kPatternOverread);
        std::copy_n(corpus.begin() + static_cast<std::ptrdiff_t>(start), count + kPatternOverread,
                    buffer.begin() + static_cast<std::ptrdiff_t>(shift));
        const std::uint8_t* base = buffer.data() + shift;
        const Positions expected = PlainLook(base, count);
        hits += expected.size();
        std::vector<std::uint32_t> out(count / 4 + 1);
        const std::size_t fast = FindPatternPositions(base, count, out.data());
        ASSERT_EQ(Positions(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(fast)), expected)
            << "corpus " << c << ", start " << start << ", count " << count;
        std::vector<std::uint32_t> portableOut(count / 4 + 1);
        const std::size_t portable = FindPatternPositionsPortable(base, count, portableOut.data());
        ASSERT_EQ(Positions(portableOut.begin(), portableOut.begin() + static_cast<std::ptrdiff_t>(portable)), expected)
            << "corpus " << c << ", start " << start << ", count " << count << ", a byte at a time";
      }
    }
  }
  EXPECT_GT(hits, 10000u);  // the corpora hold patterns to find
}

// ---------------------------------------------------------------------------
// The scan of a file.

struct Hit {
  RecordKind kind;
  RecordOffset trigger;
  bool operator==(const Hit&) const = default;
};

void PrintTo(const Hit& hit, std::ostream* out) {
  *out << "{kind " << static_cast<int>(hit.kind) << " at " << hit.trigger << "}";
}

// The matches of each kind asked for up to its bound, by the byte-by-byte
// test, in file order; none of a kind whose bound is 0 or less.
std::vector<Hit> ExpectedHits(const Bytes& bytes, ScanKinds kinds) {
  std::vector<Hit> hits;
  const auto add = [&](RecordKind kind, std::initializer_list<std::uint8_t> triggers) {
    const RecordOffset bound = BoundOf(PatternOf(kind), static_cast<RecordOffset>(bytes.size()));
    if (bound <= 0) return;
    for (RecordOffset p : FindPatternTriggers(bytes, triggers, static_cast<std::size_t>(bound))) hits.push_back({kind, p});
  };
  if (kinds.player) add(RecordKind::kPlayer, {kPlayerTrigger, kPlayerTriggerAlt});
  if (kinds.items) add(RecordKind::kItem, {kOwnedItemTrigger, kShelfItemTrigger});
  if (kinds.monsters) add(RecordKind::kMonster, {kMonsterTrigger});
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.trigger < b.trigger; });
  return hits;
}

// The largest bound of the kinds asked for.
RecordOffset LargestBound(RecordOffset size, ScanKinds kinds) {
  RecordOffset bound = std::numeric_limits<RecordOffset>::min();
  if (kinds.player) bound = std::max(bound, BoundOf(kPlayerPattern, size));
  if (kinds.items) bound = std::max(bound, BoundOf(kItemPattern, size));
  if (kinds.monsters) bound = std::max(bound, BoundOf(kMonsterPattern, size));
  return bound;
}

// One call of the progress, with how many hits came before it.
struct ProgressCall {
  RecordOffset figure;
  std::size_t hitsBefore;
};

// Checks the progress of a scan that ended on `last` and gave `hits`: 0
// first, ProgressFigure(last) last, multiples of 256 that never go down,
// each after every hit at or before it (but the first, told before anything
// is examined).
void CheckProgress(const std::vector<ProgressCall>& calls, RecordOffset last, const std::vector<Hit>& hits,
                   const std::string& what) {
  ASSERT_GE(calls.size(), 2u) << what;
  EXPECT_EQ(calls.front().figure, 0) << what;
  EXPECT_EQ(calls.back().figure, ProgressFigure(last)) << what;
  for (std::size_t i = 1; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].figure % 256, 0) << what << ", call " << i;
    EXPECT_GE(calls[i].figure, calls[i - 1].figure) << what << ", call " << i;
    const auto covered = static_cast<std::size_t>(
        std::count_if(hits.begin(), hits.end(), [&](const Hit& hit) { return hit.trigger <= calls[i].figure; }));
    EXPECT_GE(calls[i].hitsBefore, covered) << what << ": figure " << calls[i].figure;
  }
}

// The scan, for each set of kinds, on every filler and on files whose
// bounds fall beside a block edge, finds what a byte-by-byte test finds up
// to each kind's bound, across the block edges, and hands each hit the
// file's bytes around it: from 1 KiB before the trigger (or the start of the
// file) to 4 KiB after it (or the end of the file).
TEST(RecordScanTest, FindsWhatAByteByByteTestFindsAndHandsEachHitItsBytes) {
  struct Filler {
    const char* what;
    Bytes (*make)(std::size_t, std::uint32_t);
  };
  const Filler fillers[] = {
      {"near misses", [](std::size_t size, std::uint32_t seed) { return CorpusWriter(seed).Make(size, {1, 3, 3, 1}); }},
      {"small numbers", [](std::size_t size, std::uint32_t seed) { return CorpusWriter(seed).Make(size, {0, 0, 0, 1}); }},
      {"random", RandomBytes},
  };
  const ScanKinds kindSets[] = {{.player = true}, {.items = true}, {.monsters = true},
                                {.player = true, .items = true, .monsters = true}};
  // Bounds that end a block's last position, the position after it, one
  // within the last vector width, 0 and 1, and a file of several blocks.
  const std::size_t sizes[] = {4 * kMiB + 5000, kMiB + 700, kMiB + 701, kMiB + 3000, kMiB + 3001,
                                    2 * kMiB + 699 + 16, 700 + 64 * 300, 3001, 724, 701, 700, 23, 0};
  TempGameDirectory dir;
  const std::string path = dir.Path() + "SAVETREE.DAT";
  std::uint32_t seed = 1;
  for (const Filler& filler : fillers) {
    for (std::size_t size : sizes) {
      Bytes bytes = filler.make(size, seed++);
      PlantPatternsAtEdges(bytes);
      dir.WriteFile("SAVETREE.DAT", bytes);
      for (const ScanKinds& kinds : kindSets) {
        const std::string what = std::string(filler.what) + ", " + std::to_string(size) + " bytes, kinds " +
                                 std::to_string(kinds.player) + std::to_string(kinds.items) +
                                 std::to_string(kinds.monsters);
        const std::vector<Hit> expected = ExpectedHits(bytes, kinds);
        std::vector<Hit> found;
        std::vector<ProgressCall> progress;
        Positions badBytes;
        SaveFile file(SystemHost(), path);
        file.Open();
        ScanRecords(
            file, kinds,
            [&](const PatternHit& hit) {
              found.push_back({hit.kind, hit.trigger});
              const std::int64_t from = std::max<std::int64_t>(0, std::int64_t{hit.trigger} - 1024);
              const std::int64_t to = std::min<std::int64_t>(static_cast<std::int64_t>(size), hit.trigger + 4096);
              const std::int64_t end = hit.bytes.first + static_cast<std::int64_t>(hit.bytes.bytes.size());
              const bool holds = hit.bytes.first <= from && end >= to && end <= static_cast<std::int64_t>(size) &&
                                 hit.bytes.toEnd == (end == static_cast<std::int64_t>(size)) &&
                                 std::equal(bytes.begin() + from, bytes.begin() + to,
                                            hit.bytes.bytes.begin() + (from - hit.bytes.first));
              if (!holds) badBytes.push_back(hit.trigger);
              return true;
            },
            [&](RecordOffset figure) { progress.push_back({figure, found.size()}); });
        file.Close();
        EXPECT_EQ(found, expected) << what;
        EXPECT_EQ(badBytes, Positions{}) << what << ": hits whose bytes are not the file's";
        const RecordOffset bound = LargestBound(static_cast<RecordOffset>(size), kinds);
        if (bound > 0) {
          CheckProgress(progress, bound, expected, what);
        } else {
          EXPECT_TRUE(progress.empty()) << what << ": progress of a scan that examined nothing";
        }
        if (size > 4 * static_cast<std::size_t>(kMiB)) {
          EXPECT_GE(expected.size(), 5u) << what;  // the test has hits to compare
        }
      }
    }
  }
}

// A kind whose hit says it wants no more gets none, while the scan goes on
// for the other kinds; once no kind wants more, the scan reads no further.
TEST(RecordScanTest, AKindThatWantsNoMoreGetsNoMore) {
  Bytes bytes = CorpusWriter(77).Make(2 * kMiB + 8000, {0, 0, 0, 1});
  PlantPatternsAtEdges(bytes);
  TempGameDirectory dir;
  dir.WriteFile("SAVETREE.DAT", bytes);
  const ScanKinds all{.player = true, .items = true, .monsters = true};
  const std::vector<Hit> every = ExpectedHits(bytes, all);
  const std::vector<Hit> items = ExpectedHits(bytes, {.items = true});
  ASSERT_GT(items.size(), 100u);
  const std::size_t atEdge =
      static_cast<std::size_t>(std::find_if(items.begin(), items.end(), [](const Hit& h) { return h.trigger >= kMiB; }) -
                               items.begin());
  const RecordOffset bound = LargestBound(static_cast<RecordOffset>(bytes.size()), all);
  for (const std::size_t stopAt : {std::size_t{0}, atEdge - 1, atEdge, items.size() - 1}) {
    SCOPED_TRACE("items stop at their hit " + std::to_string(stopAt));
    std::vector<Hit> expected;
    std::size_t itemHits = 0;
    for (const Hit& hit : every) {
      if (hit.kind != RecordKind::kItem || itemHits++ <= stopAt) expected.push_back(hit);
    }
    SaveFile file(SystemHost(), dir.Path() + "SAVETREE.DAT");
    file.Open();
    std::vector<Hit> found;
    std::size_t itemsFound = 0;
    std::vector<RecordOffset> figures;
    ScanRecords(
        file, all,
        [&](const PatternHit& hit) {
          found.push_back({hit.kind, hit.trigger});
          return hit.kind != RecordKind::kItem || itemsFound++ < stopAt;
        },
        [&](RecordOffset figure) { figures.push_back(figure); });
    file.Close();
    EXPECT_EQ(found, expected);
    ASSERT_FALSE(figures.empty());
    EXPECT_EQ(figures.back(), ProgressFigure(bound));

    // Items alone: the scan ends in the block of the last hit taken.
    FailingDisk disk;
    SaveFile only(disk.host(), dir.Path() + "SAVETREE.DAT");
    only.Open();
    std::size_t taken = 0;
    ScanRecords(only, {.items = true}, [&](const PatternHit&) { return taken++ < stopAt; }, nullptr);
    only.Close();
    EXPECT_EQ(taken, stopAt + 1);
    EXPECT_EQ(disk.Count(HostCall::kPread), static_cast<int>(items[stopAt].trigger / kMiB) + 1);
  }
}

// A file that shrinks under the scan ends it with error 100 at the block
// that can no longer be read whole, "file shrank during the scan"; the hits
// of the blocks before it are given, none after. A read that fails ends it
// at the block's first byte.
TEST(RecordScanTest, AFileTheScanCannotReadOnEndsItAtTheBlock) {
  Bytes bytes = CorpusWriter(400).Make(3 * kMiB + 5000, {1, 2, 2, 3});
  PlantPatternsAtEdges(bytes);
  const std::vector<Hit> all = ExpectedHits(bytes, {.items = true});
  TempGameDirectory dir;
  const std::string path = dir.Path() + "SAVETREE.DAT";
  struct Case {
    const char* what;
    std::int64_t cutTo;  // -1: not cut
    int failingRead;     // 0: none
    RecordOffset blockStart;  // of the block the scan fails in
    std::string why;
    RecordOffset byte;  // the place's
  };
  const std::string eio = HostErrorText(EIO);
  const std::vector<Case> cases = {
      {"cut to nothing", 0, 0, 0, "file shrank during the scan", 0},
      {"cut just short of the first block's patterns", kMiB + 22, 0, 0, "file shrank during the scan", kMiB + 22},
      {"cut just after them", kMiB + 23, 0, kMiB, "file shrank during the scan", kMiB + 23},
      {"cut inside the third block", 2 * kMiB + 500, 0, 2 * kMiB, "file shrank during the scan", 2 * kMiB + 500},
      {"the second block's read fails", -1, 2, kMiB, eio, kMiB - 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.WriteFile("SAVETREE.DAT", bytes);
    FailingDisk disk({.call = HostCall::kPread, .nth = c.failingRead});
    SaveFile file(disk.host(), path);
    file.Open();
    if (c.cutTo >= 0) {
      ASSERT_EQ(truncate(path.c_str(), c.cutTo), 0);
    }
    std::vector<Hit> found;
    RuntimeError error{0, ""};
    try {
      ScanRecords(
          file, {.items = true},
          [&](const PatternHit& hit) {
            found.push_back({hit.kind, hit.trigger});
            return true;
          },
          nullptr);
    } catch (const RuntimeError& e) {
      error = e;
    }
    file.Close();
    EXPECT_EQ(error.code, kReadPastEnd);
    EXPECT_EQ(error.place, FilePlace("ReadBlock", path, c.byte) + " (" + c.why + ")");
    std::vector<Hit> expected;
    for (const Hit& hit : all) {
      if (hit.trigger < c.blockStart) expected.push_back(hit);
    }
    EXPECT_EQ(found, expected);
  }
}

// A hit can ask whether a zero byte lies at or after any position of the
// file, for a text that runs past the bytes it was given, in any order of
// questions; the answer is a plain look's.
TEST(RecordScanTest, AHitTellsWhetherAZeroLiesFurtherOn) {
  // Zeros on either side of 4096-byte boundaries, and at the last byte.
  constexpr RecordOffset kSize = 13000;
  Bytes withLastZero(kSize, 'x');
  for (RecordOffset zero : {10, 4095, 4096, 4097, 8191, 9000, kSize - 1}) withLastZero[static_cast<std::size_t>(zero)] = 0;
  Bytes withoutLastZero = withLastZero;
  withoutLastZero[kSize - 1] = 'x';
  TempGameDirectory dir;
  for (Bytes bytes : {withLastZero, withoutLastZero}) {
    PlantPattern(bytes, 100, kOwnedItemTrigger);
    dir.WriteFile("SAVETREE.DAT", bytes);
    const auto plain = [&](RecordOffset at) {
      return std::find(bytes.begin() + std::min(at, kSize), bytes.end(), 0) != bytes.end();
    };
    Positions ascending;
    for (RecordOffset at = 0; at < kSize + 2; ++at) ascending.push_back(at);
    Positions shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(4));
    Positions descending(ascending.rbegin(), ascending.rend());
    for (const Positions& questions : {ascending, shuffled, descending}) {
      SaveFile file(SystemHost(), dir.Path() + "SAVETREE.DAT");
      file.Open();
      int hits = 0;
      ScanRecords(
          file, {.items = true},
          [&](const PatternHit& hit) {
            ++hits;
            for (RecordOffset at : questions) {
              if (hit.zeroFrom(at) != plain(at)) {
                ADD_FAILURE() << "zero from " << at << " (last byte " << int{bytes.back()} << ")";
                return false;
              }
            }
            return false;
          },
          nullptr);
      file.Close();
      EXPECT_EQ(hits, 1);
    }
  }
}

}  // namespace
}  // namespace brimlo::test
