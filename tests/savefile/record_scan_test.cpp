#include "savefile/record_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "generated_save.h"
#include "save_bytes.h"
#include "savefile/character_record.h"
#include "temp_game_directory.h"
#include "scan_for_records.h"

namespace brimlo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fillers that put the scan's tests to work. Near misses: mostly zeros and
// trigger bytes, and the bytes at the edges of the printable range, so that
// every part of the pattern fails somewhere and whole patterns turn up by
// chance.
Bytes NearMissFiller(std::size_t size, std::uint32_t seed) {
  static constexpr std::uint8_t kAlphabet[] = {
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // zeros
      0x20, 0x41, 0x61, 0x7E, 0x34, 0x2B, 0x2F, 0x6A, 0x20, 0x41, 0x61, 0x7E, 0x34, 0x2B, 0x2F, 0x6A,  // printable
      0x04, 0x04, 0x1F, 0x7F, 0x80, 0xFF, 0x01, 0x0A};  // neither
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = kAlphabet[random() % std::size(kAlphabet)];
  return bytes;
}

// Small little-endian 32-bit numbers, as much of a save holds: a trigger
// byte followed by three zeros every couple of hundred bytes.
Bytes SmallNumberFiller(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (std::size_t at = 0; at + 4 <= size; at += 4) {
    const std::uint32_t value = random() % 16 == 0 ? random() : random() % 128;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  return bytes;
}

Bytes RandomFiller(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// A whole pattern with trigger at p (name "N" and 19 more bytes, some zero),
// where it fits.
void PlantPattern(Bytes& bytes, std::int64_t p, std::uint8_t trigger) {
  if (p < 0 || p + 24 > static_cast<std::int64_t>(bytes.size())) return;
  const auto at = static_cast<std::size_t>(p);
  bytes[at] = trigger;
  bytes[at + 1] = bytes[at + 2] = bytes[at + 3] = 0;
  bytes[at + 4] = 'N';
  for (std::size_t i = 5; i < 24; ++i) bytes[at + i] = i % 7 == 0 ? 0 : static_cast<std::uint8_t>('a' + i);
}

// Patterns of the pattern's triggers (in turn) across the block edges and
// the edges of the runs the scan tests at once, each edge with one of four
// sets of offsets whose patterns do not overlap (a pattern that ends a
// block and one that starts the next cannot both be whole), and at the
// scan's bound, 30 bytes before it and 30 bytes after it.
void PlantPatternsAtEdges(Bytes& bytes, const RecordPattern& pattern) {
  static const std::vector<std::vector<std::int64_t>> kOffsets = {
      {-70, -40, -1, 30, 63}, {-48, -24, 0, 24, 48}, {-47, -23, 1, 25}, {-2, 22, 46}};
  const auto size = static_cast<std::int64_t>(bytes.size());
  std::vector<std::int64_t> edges = {128, 4096, 2 * 4096 + 64, 3 * 4096};
  for (std::int64_t edge = kScanBlockSize; edge < size; edge += kScanBlockSize) edges.push_back(edge);
  int next = 0;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    for (std::int64_t d : kOffsets[i % kOffsets.size()]) {
      PlantPattern(bytes, edges[i] + d, pattern.triggers[next++ % pattern.triggerCount]);
    }
  }
  const std::int64_t bound = size - pattern.endMargin;
  for (std::int64_t d : {-30, 0, 30}) PlantPattern(bytes, bound + d, pattern.triggers[next++ % pattern.triggerCount]);
}

struct ScanHit {
  RecordOffset trigger;
  std::uint8_t triggerByte;
  bool operator==(const ScanHit&) const = default;
};

// The scan, on every filler and pattern, finds exactly the trigger
// positions a byte-by-byte test finds up to its bound, and hands each hit
// the file's bytes around it: from kScanViewLead before the trigger to
// kScanViewReach after it, clipped to the file.
TEST(RecordScanTest, FindsWhatAByteByByteTestFindsAndHandsEachHitItsBytes) {
  struct Filler {
    const char* what;
    Bytes (*make)(std::size_t, std::uint32_t);
  };
  const Filler fillers[] = {{"near misses", NearMissFiller}, {"small numbers", SmallNumberFiller},
                            {"random", RandomFiller}};
  // The small sizes put the bound of one scan or another on a multiple of
  // 64, where a run of one position ends the scan, and below 0.
  const std::size_t sizes[] = {4 * static_cast<std::size_t>(kScanBlockSize) + 5000, 700 + 64 * 300, 3000 + 64 * 50, 724};
  TempGameDirectory dir;
  const std::string path = dir.Path() + "SAVETREE.DAT";
  std::uint32_t seed = 1;
  for (const Filler& filler : fillers) {
    for (std::size_t size : sizes) {
      const Bytes filled = filler.make(size, seed++);
      for (const RecordPattern& pattern : {kPlayerPattern, kItemPattern, kMonsterPattern}) {
        Bytes bytes = filled;
        PlantPatternsAtEdges(bytes, pattern);
        dir.WriteFile("SAVETREE.DAT", bytes);
        const std::string what = std::string(filler.what) + ", " + std::to_string(size) + " bytes, end margin " +
                                 std::to_string(pattern.endMargin) + ", trigger " + std::to_string(pattern.triggers[0]);
        const RecordOffset bound = static_cast<RecordOffset>(size) - pattern.endMargin;
        std::vector<ScanHit> expected;
        if (bound > 0) {
          const std::vector<RecordOffset> positions =
              pattern.triggerCount == 2
                  ? FindPatternTriggers(bytes, {pattern.triggers[0], pattern.triggers[1]}, static_cast<std::size_t>(bound))
                  : FindPatternTriggers(bytes, {pattern.triggers[0]}, static_cast<std::size_t>(bound));
          for (RecordOffset p : positions) expected.push_back({p, bytes[static_cast<std::size_t>(p)]});
        }
        SaveFile file{SystemHost()};
        file.Open(path);
        std::vector<ScanHit> found;
        std::vector<RecordOffset> badViews;
        // The view is checked on the scan's threads, the outcome taken in order.
        struct ViewCheck {
          bool holds = false;
        };
        const RecordOffset last = ScanAndLoad<ViewCheck>(
            file, pattern,
            [&](RecordOffset trigger, std::uint8_t, const FileBytes& view, ViewCheck& check) {
              const std::int64_t first = std::max<std::int64_t>(0, std::int64_t{trigger} - kScanViewLead);
              const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(size),
                                                              std::int64_t{trigger} + kScanViewReach);
              check.holds = view.first == first && static_cast<std::int64_t>(view.bytes.size()) == end - first &&
                            std::equal(view.bytes.begin(), view.bytes.end(), bytes.begin() + first);
              return HitLoad::kLoaded;
            },
            [&](RecordOffset trigger, const PatternBytes& patternBytes, ViewCheck* check) {
              found.push_back({trigger, patternBytes[0]});
              const bool patternHolds =
                  std::equal(patternBytes.begin(), patternBytes.end(), bytes.begin() + trigger);
              if (check == nullptr || !check->holds || !patternHolds) badViews.push_back(trigger);
              return false;
            },
            nullptr);
        EXPECT_EQ(badViews, std::vector<RecordOffset>{}) << what << ": views that are not the file's bytes";
        file.Close();
        EXPECT_EQ(last, bound > 0 ? bound : -1) << what;
        EXPECT_EQ(found, expected) << what;
        if (size > static_cast<std::size_t>(kScanBlockSize)) {
          EXPECT_GE(expected.size(), 5u) << what;  // the test has hits to compare
        }
      }
    }
  }
}

// A hit that ends the scan ends it there, wherever it lies in its block:
// no later hit is called, the scan returns its position, and the progress
// ends on its figure.
TEST(RecordScanTest, AHitThatStopsTheScanEndsItThere) {
  Bytes bytes = SmallNumberFiller(2 * static_cast<std::size_t>(kScanBlockSize) + 8000, 77);
  PlantPatternsAtEdges(bytes, kItemPattern);
  TempGameDirectory dir;
  dir.WriteFile("SAVETREE.DAT", bytes);
  const std::vector<RecordOffset> all =
      FindPatternTriggers(bytes, {kOwnedItemTrigger, kShelfItemTrigger}, bytes.size() - kItemPattern.endMargin);
  ASSERT_GT(all.size(), 100u);
  // The first hit, the last, and those on either side of the first block edge.
  const auto edge = std::lower_bound(all.begin(), all.end(), kScanBlockSize) - all.begin();
  for (std::size_t stopAt : {std::size_t{0}, static_cast<std::size_t>(edge - 1), static_cast<std::size_t>(edge),
                             all.size() - 1}) {
    SaveFile file{SystemHost()};
    file.Open(dir.Path() + "SAVETREE.DAT");
    std::vector<RecordOffset> found;
    std::vector<RecordOffset> figures;
    const RecordOffset last = ScanForRecords(
        file, kItemPattern,
        [&](RecordOffset trigger, std::uint8_t) {
          found.push_back(trigger);
          return found.size() == stopAt + 1;
        },
        [&](RecordOffset figure) { figures.push_back(figure); });
    file.Close();
    EXPECT_EQ(found, std::vector<RecordOffset>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(stopAt) + 1))
        << stopAt;
    EXPECT_EQ(last, all[stopAt]) << stopAt;
    ASSERT_FALSE(figures.empty());
    EXPECT_EQ(figures.back(), ProgressFigure(all[stopAt])) << stopAt;
  }
}

// A scan and the loads at its hits share one open file: the loads move the
// channel's position and window while the scan's threads read on; bytes the
// channel buffered before the scan are written out first, so the scan sees
// them.
TEST(RecordScanTest, HitsLoadTheirRecordsThroughTheScanningFile) {
  const GeneratedSave save = GenerateSave(SaveRecipe{.seed = 5, .targetSize = (1 << 21) + 5000, .monsters = 60});
  ASSERT_EQ(save.monsterAnchors.size(), 60u);
  ASSERT_GT(save.monsterAnchors.back(), 1 << 20);
  TempGameDirectory dir;
  // The first monster's trigger is buffered, not yet in the file, when the scan starts.
  std::vector<std::uint8_t> onDisk = save.bytes;
  onDisk[static_cast<std::size_t>(save.monsterAnchors[0] - 4)] = 0x01;
  dir.WriteFile("SAVETREE.DAT", onDisk);
  const std::string path = dir.Path() + "SAVETREE.DAT";

  SaveFile file{SystemHost()};
  file.Open(path);
  file.Seek(save.monsterAnchors[0] - 4);
  file.WriteByte(kMonsterTrigger);
  std::vector<RecordOffset> anchors;
  std::vector<CharacterRecord> loaded;
  const RecordOffset last = ScanForRecords(
      file, kMonsterPattern,
      [&](RecordOffset trigger, std::uint8_t triggerByte) {
        EXPECT_EQ(triggerByte, kMonsterTrigger);
        anchors.push_back(trigger + 4);
        loaded.push_back(LoadCharacterRecord(file, trigger + 4));
        return false;
      },
      nullptr, ScanOptions{.threads = 4, .blockSize = 64 * 1024, .blocksPerRange = 2});
  EXPECT_EQ(last, static_cast<RecordOffset>(save.bytes.size()) - kMonsterPattern.endMargin);
  file.Close();
  EXPECT_EQ(anchors, save.monsterAnchors);
  EXPECT_EQ(loaded, save.monsters);
  EXPECT_EQ(dir.ReadFile("SAVETREE.DAT"), save.bytes);
}

}  // namespace
}  // namespace brimlo::test
