// The fast record scans against a byte-by-byte test: every kernel on runs of
// bytes in memory, and the threaded scans through a real file with blocks
// and ranges small enough to put hundreds of edges under test; then what the
// scans promise besides their hits (progress, a stop, a file that shrinks,
// no thread left behind, Ctrl-C).
#include "savefile/record_scan.h"

#if defined(_WIN32)
#include <windows.h>
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#endif
#include <unistd.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/runtime_error.h"
#include "generated_save.h"
#include "posix_calls.h"
#include "temp_game_directory.h"
#include "scan_for_records.h"

namespace brimlo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Positions = std::vector<RecordOffset>;

constexpr std::size_t kPatternBytes = 24;
const RecordPattern kPatterns[] = {kPlayerPattern, kItemPattern, kMonsterPattern};

std::string PatternName(const RecordPattern& pattern) {
  return "pattern with trigger " + std::to_string(pattern.triggers[0]) + " and end margin " +
         std::to_string(pattern.endMargin);
}

// The byte-by-byte test at positions 0 to last.
Positions ReferenceHits(const Bytes& bytes, const RecordPattern& pattern, std::size_t last) {
  return pattern.triggerCount == 2 ? FindPatternTriggers(bytes, {pattern.triggers[0], pattern.triggers[1]}, last)
                                   : FindPatternTriggers(bytes, {pattern.triggers[0]}, last);
}

// ---------------------------------------------------------------------------
// Corpora: stretches of the kinds that make a scanner go wrong, one after
// another.

struct CorpusMix {
  int chains;      // trigger and three zeros over and over: a hit every 4 bytes
  int nearMisses;  // a whole pattern with one of its 24 bytes made wrong
  int noise;       // zeros, triggers, the edges of the printable range
  int sparse;      // small 32-bit numbers: candidates that are not hits
};

class CorpusWriter {
 public:
  CorpusWriter(const RecordPattern& pattern, std::uint32_t seed) : pattern_(pattern), random_(seed) {}

  Bytes Make(std::size_t size, const CorpusMix& mix) {
    bytes_.clear();
    Chain();  // a hit at position 0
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
  std::uint8_t AnyTrigger() { return pattern_.triggers[random_() % static_cast<std::uint32_t>(pattern_.triggerCount)]; }
  std::uint8_t Printable() { return static_cast<std::uint8_t>(0x20 + random_() % 0x5F); }
  std::uint8_t NameByte() { return random_() % 4 == 0 ? 0 : Printable(); }
  template <std::size_t N>
  std::uint8_t OneOf(const std::uint8_t (&values)[N]) { return values[random_() % N]; }

  void Pattern() {
    bytes_.insert(bytes_.end(), {AnyTrigger(), 0, 0, 0, Printable()});
    for (std::size_t i = 5; i < kPatternBytes; ++i) bytes_.push_back(NameByte());
  }

  // 2 to 41 links of trigger and three zeros (0x04 of the player's pattern
  // is not printable, and breaks the chain where it stands), then the name
  // bytes that make the last link whole, or fall short of it.
  void Chain() {
    const std::uint32_t links = 2 + random_() % 40;
    for (std::uint32_t i = 0; i < links; ++i) bytes_.insert(bytes_.end(), {AnyTrigger(), 0, 0, 0});
    const std::uint32_t tail = 1 + random_() % 24;
    bytes_.push_back(Printable());
    for (std::uint32_t i = 1; i < tail; ++i) bytes_.push_back(NameByte());
  }

  // A pattern with byte `wrong` (the next of the 24 in turn) made wrong.
  void NearMiss() {
    static constexpr std::uint8_t kNotTrigger[] = {0x00, 0x01, 0x03, 0x05, 0x2A, 0x2C, 0x2E, 0x30, 0x33,
                                                   0x35, 0x69, 0x6B, 0x04, 0x34, 0x2B, 0x2F, 0x6A, 0x84};
    static constexpr std::uint8_t kNotZero[] = {0x01, 0x20, 0x80, 0xFF, 0x34, 0x2F};
    static constexpr std::uint8_t kNotPrintable[] = {0x00, 0x01, 0x1F, 0x7F, 0x80, 0xFF};
    static constexpr std::uint8_t kNotNameByte[] = {0x01, 0x0A, 0x1F, 0x7F, 0x80, 0xFF};
    const std::size_t at = bytes_.size();
    Pattern();
    const std::size_t wrong = nextWrong_++ % kPatternBytes;
    std::uint8_t& b = bytes_[at + wrong];
    if (wrong == 0) {
      do b = OneOf(kNotTrigger);
      while (b == pattern_.triggers[0] || b == pattern_.triggers[pattern_.triggerCount - 1]);
    } else if (wrong < 4) {
      b = OneOf(kNotZero);
    } else if (wrong == 4) {
      b = OneOf(kNotPrintable);
    } else {
      b = OneOf(kNotNameByte);
    }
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

  const RecordPattern& pattern_;
  std::mt19937 random_;
  std::size_t nextWrong_ = 0;
  Bytes bytes_;
};

// A whole pattern with its trigger at p.
void PlantPattern(Bytes& bytes, std::size_t p, std::uint8_t trigger) {
  if (p + kPatternBytes > bytes.size()) return;
  bytes[p] = trigger;
  bytes[p + 1] = bytes[p + 2] = bytes[p + 3] = 0;
  for (std::size_t i = 4; i < kPatternBytes; ++i) bytes[p + i] = i % 6 == 0 ? 0 : static_cast<std::uint8_t>('A' + i);
}

// A chain over each multiple of 4096 (the larger blocks' edges), ending a
// different 0 to 3 bytes before or after it from one edge to the next.
void PlantChainsOverEdges(Bytes& bytes, const RecordPattern& pattern) {
  for (std::size_t edge = 4096, n = 0; edge + 64 < bytes.size(); edge += 4096, ++n) {
    const std::size_t first = edge - 40 - n % 4;
    for (std::size_t p = first; p < edge + 40; p += 4) {
      bytes[p] = pattern.triggers[(p / 4) % static_cast<std::size_t>(pattern.triggerCount)];
      bytes[p + 1] = bytes[p + 2] = bytes[p + 3] = 0;
    }
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(edge + 40), bytes.begin() + static_cast<std::ptrdiff_t>(edge + 64),
              'x');
  }
}

// ---------------------------------------------------------------------------
// The kernels on runs of bytes in memory.

// Every kernel, from starts across a run of 64 and over runs of every
// length up to two runs of 64 and more, finds exactly the positions the
// byte-by-byte test finds; it reads no more than the kKernelOverread bytes
// past the run (each run is copied to a buffer that ends there, for the
// address sanitizer) and what lies there changes nothing it finds.
TEST(ScanEquivalenceTest, EveryKernelFindsWhatAByteByByteTestFinds) {
  const CorpusMix mixes[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {4, 3, 2, 1}};
  std::vector<std::size_t> counts;
  for (std::size_t count = 0; count <= 136; ++count) counts.push_back(count);
  for (std::size_t count : {191, 192, 193, 255, 256, 257, 1000, 2047, 2500}) counts.push_back(count);
  const std::size_t starts[] = {0, 1, 13, 63};
  std::uint32_t seed = 100;
  for (const RecordPattern& pattern : kPatterns) {
    for (const CorpusMix& mix : mixes) {
      const Bytes corpus = CorpusWriter(pattern, seed++).Make(3000, mix);
      for (ScanKernel kernel : AvailableScanKernels()) {
        for (std::size_t start : starts) {
          for (std::size_t count : counts) {
            if (start + count + kKernelOverread > corpus.size()) continue;
            const std::string what = std::string(ScanKernelName(kernel)) + ", " + PatternName(pattern) +
                                     ", start " + std::to_string(start) + ", count " + std::to_string(count) +
                                     ", corpus seed " + std::to_string(seed - 1);
            // The buffer starts at the run: a read before it is a fault too.
            const Bytes run(corpus.begin() + static_cast<std::ptrdiff_t>(start),
                            corpus.begin() + static_cast<std::ptrdiff_t>(start + count + kKernelOverread));
            const Positions expected = count == 0 ? Positions{} : ReferenceHits(run, pattern, count - 1);
            std::vector<std::uint32_t> out(count / 4 + 1);
            const std::size_t found = FindPatternPositions(kernel, pattern, run.data(), count, out.data());
            ASSERT_LE(found, out.size()) << what;
            ASSERT_EQ(Positions(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(found)), expected) << what;
          }
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The scans through a file.

struct TakenHit {
  RecordOffset trigger;
  std::uint8_t triggerByte;
  bool fromFile;
  bool operator==(const TakenHit&) const = default;
};

// What the prepare step makes of a hit, by its position: most are loaded,
// some passed over, some left for the file.
HitLoad LoadFor(RecordOffset trigger) {
  switch (trigger % 7) {
    case 3: return HitLoad::kPassOver;
    case 5: return HitLoad::kLoadFromFile;
    default: return HitLoad::kLoaded;
  }
}

// The progress calls of a scan, each with how many hits were taken before it.
struct ProgressCall {
  RecordOffset figure;
  std::size_t takenBefore;
};

// Checks the progress of a scan that examined positions up to last and
// took hits from expected (in order): 0 first, ProgressFigure(last) last,
// multiples of 256 that never go down, each after every hit at or before it
// (but the first, which the scan gives before it examines anything).
void CheckProgress(const std::vector<ProgressCall>& calls, RecordOffset last, const Positions& expected,
                   const std::string& what) {
  ASSERT_GE(calls.size(), 2u) << what;
  EXPECT_EQ(calls.front().figure, 0) << what;
  EXPECT_EQ(calls.back().figure, ProgressFigure(last)) << what;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const ProgressCall& call = calls[i];
    EXPECT_EQ(call.figure % 256, 0) << what << ", call " << i;
    if (i > 0) {
      EXPECT_GE(call.figure, calls[i - 1].figure) << what << ", call " << i;
    }
    if (i == 0) continue;
    const auto hitsUpTo = static_cast<std::size_t>(
        std::upper_bound(expected.begin(), expected.end(), call.figure) - expected.begin());
    EXPECT_GE(call.takenBefore, hitsUpTo) << what << ": figure " << call.figure << " before its hits";
  }
}

struct OptionsCase {
  const char* what;
  ScanOptions options;
};

// Threads 1 to 4 with blocks of 64 (one run of the vector kernels), 100 (an
// odd size) and 4096 bytes, 1 to 3 blocks a range; and the defaults.
std::vector<OptionsCase> SmallBlockOptions() {
  std::vector<OptionsCase> cases = {
      {"1 thread, 64 x 1", {.threads = 1, .blockSize = 64, .blocksPerRange = 1}},
      {"1 thread, 100 x 3", {.threads = 1, .blockSize = 100, .blocksPerRange = 3}},
      {"2 threads, 64 x 1", {.threads = 2, .blockSize = 64, .blocksPerRange = 1}},
      {"2 threads, 100 x 2", {.threads = 2, .blockSize = 100, .blocksPerRange = 2}},
      {"3 threads, 64 x 3", {.threads = 3, .blockSize = 64, .blocksPerRange = 3}},
      {"3 threads, 100 x 1", {.threads = 3, .blockSize = 100, .blocksPerRange = 1}},
      {"4 threads, 64 x 2", {.threads = 4, .blockSize = 64, .blocksPerRange = 2}},
      {"4 threads, 100 x 3", {.threads = 4, .blockSize = 100, .blocksPerRange = 3}},
      {"4 threads, 4096 x 1", {.threads = 4, .blockSize = 4096, .blocksPerRange = 1}},
      {"2 threads, 4096 x 3", {.threads = 2, .blockSize = 4096, .blocksPerRange = 3}},
      {"threads per processor, 4096 x 2", {.threads = 0, .blockSize = 4096, .blocksPerRange = 2}},
  };
  // Each case with one kernel, in turn.
  const std::vector<ScanKernel>& kernels = AvailableScanKernels();
  for (std::size_t i = 0; i < cases.size(); ++i) cases[i].options.kernel = kernels[i % kernels.size()];
  cases.push_back({"the defaults", ScanOptions{}});
  return cases;
}

// Scans the file at path with ScanAndLoad and checks the hits, their views
// and the progress against the byte-by-byte test of bytes (the file's).
void CheckScanOfFile(const std::string& path, const Bytes& bytes, const RecordPattern& pattern,
                     const OptionsCase& options, const std::string& about) {
  const std::string what = about + ", " + options.what + ", " + ScanKernelName(options.options.kernel);
  const auto size = static_cast<RecordOffset>(bytes.size());
  const RecordOffset bound = size - pattern.endMargin;
  const Positions all = bound > 0 ? ReferenceHits(bytes, pattern, static_cast<std::size_t>(bound)) : Positions{};
  std::vector<TakenHit> expected;
  for (RecordOffset p : all) {
    const HitLoad load = LoadFor(p);
    if (load != HitLoad::kPassOver) expected.push_back({p, bytes[static_cast<std::size_t>(p)], load == HitLoad::kLoadFromFile});
  }

  // The view is checked on the scan's threads, the outcome taken in order.
  struct ViewCheck {
    bool holds = false;
  };
  std::vector<TakenHit> taken;
  Positions badViews;
  std::vector<ProgressCall> progress;
  SaveFile file{SystemHost()};
  file.Open(path);
  const RecordOffset last = ScanAndLoad<ViewCheck>(
      file, pattern,
      [&](RecordOffset trigger, std::uint8_t, const FileBytes& view, ViewCheck& check) {
        const std::int64_t first = std::max<std::int64_t>(0, std::int64_t{trigger} - kScanViewLead);
        const std::int64_t end = std::min<std::int64_t>(size, std::int64_t{trigger} + kScanViewReach);
        check.holds = view.first == first && static_cast<std::int64_t>(view.bytes.size()) == end - first &&
                      std::equal(view.bytes.begin(), view.bytes.end(), bytes.begin() + first);
        return LoadFor(trigger);
      },
      [&](RecordOffset trigger, const PatternBytes& patternBytes, ViewCheck* check) {
        taken.push_back({trigger, patternBytes[0], check == nullptr});
        const bool patternHolds = std::equal(patternBytes.begin(), patternBytes.end(), bytes.begin() + trigger);
        if ((check != nullptr && !check->holds) || !patternHolds) badViews.push_back(trigger);
        return false;
      },
      [&](RecordOffset figure) { progress.push_back({figure, taken.size()}); }, options.options);
  file.Close();
  EXPECT_EQ(last, bound > 0 ? bound : -1) << what;
  EXPECT_EQ(taken, expected) << what;
  EXPECT_EQ(badViews, Positions{}) << what << ": views that are not the file's bytes";
  if (bound > 0) {
    Positions takenTriggers;
    for (const TakenHit& hit : expected) takenTriggers.push_back(hit.trigger);
    CheckProgress(progress, last, takenTriggers, what);
  } else {
    EXPECT_TRUE(progress.empty()) << what << ": progress of a scan that examined nothing";
  }
}

// For every pattern, on files whose bound falls at 0 and 1, around a run of
// 64, and a pattern at the bound, one byte before and one byte past it,
// every set of options finds what the byte-by-byte test finds.
TEST(ScanEquivalenceTest, TheScansFindWhatAByteByByteTestFindsWithAnyOptions) {
  TempGameDirectory dir;
  const std::string path = dir.Path() + "SAVETREE.DAT";
  const std::vector<OptionsCase> optionCases = SmallBlockOptions();
  std::uint32_t seed = 200;
  for (const RecordPattern& pattern : kPatterns) {
    const auto margin = static_cast<std::size_t>(pattern.endMargin);
    // Sizes whose bound is 0 or 1 or lies beside a multiple of 64; then each
    // of two sizes S + 1 with a pattern at S - margin, and its prefixes of
    // S and S - 1 bytes: the pattern one before the bound, at it, past it.
    struct FileCase {
      std::size_t size;
      std::size_t patternAt;  // SIZE_MAX: none planted
    };
    std::vector<FileCase> files;
    for (std::size_t over : {0, 1, 63, 5001}) files.push_back({margin + over, SIZE_MAX});
    for (std::size_t over : {64, 20000}) {
      for (std::size_t less : {0, 1, 2}) files.push_back({margin + over + 1 - less, over});
    }
    const Bytes corpus = CorpusWriter(pattern, seed++).Make(margin + 20001, {4, 3, 2, 1});
    for (const FileCase& fileCase : files) {
      Bytes bytes(corpus.begin(), corpus.begin() + static_cast<std::ptrdiff_t>(fileCase.size));
      PlantChainsOverEdges(bytes, pattern);
      if (fileCase.patternAt != SIZE_MAX) {
        PlantPattern(bytes, fileCase.patternAt, pattern.triggers[pattern.triggerCount - 1]);
      }
      dir.WriteFile("SAVETREE.DAT", bytes);
      const std::string about = PatternName(pattern) + ", " + std::to_string(bytes.size()) + " bytes";
      for (const OptionsCase& options : optionCases) CheckScanOfFile(path, bytes, pattern, options, about);
    }
  }
}

// With the default options, a file of more than one range (kScanBlockSize
// x kScanBlocksPerRange) is scanned by several threads.
TEST(ScanEquivalenceTest, TheDefaultScanOfAFileOfSeveralRangesFindsWhatAByteByByteTestFinds) {
  const std::size_t size = std::size_t{kScanBlockSize} * kScanBlocksPerRange + 300 * 1024 + 7;
  Bytes bytes = CorpusWriter(kItemPattern, 300).Make(size, {1, 1, 2, 40});
  PlantChainsOverEdges(bytes, kItemPattern);
  TempGameDirectory dir;
  dir.WriteFile("SAVETREE.DAT", bytes);
  CheckScanOfFile(dir.Path() + "SAVETREE.DAT", bytes, kItemPattern, {"the defaults", ScanOptions{}},
                  "items, two ranges");
}

// ---------------------------------------------------------------------------
// Stops, slow hits, shrinking files, threads, Ctrl-C.

// The threads of this process, or -1 when the system does not tell.
int CountThreads() {
#if defined(_WIN32)
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
#else
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(tasks);
  return count;
#endif
}

// The thread count once the threads of a scan that ended have left the
// process: a joined thread may still be listed for a moment, so this waits
// up to a second for the count to come down to `before`.
int ThreadsAfterScan(int before) {
  int count = CountThreads();
  for (int i = 0; i < 200 && count > before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    count = CountThreads();
  }
  return count;
}

class ScanEquivalenceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = CorpusWriter(kItemPattern, 400).Make(64 * 1024 + 3, {3, 2, 2, 3});
    dir_.WriteFile("SAVETREE.DAT", bytes_);
    all_ = ReferenceHits(bytes_, kItemPattern, bytes_.size() - kItemPattern.endMargin);
  }
  std::string Path() const { return dir_.Path() + "SAVETREE.DAT"; }

  TempGameDirectory dir_;
  Bytes bytes_;
  Positions all_;
};

// A hit that ends the scan, in any range, while the other threads have run
// ahead into later ones: no later hit is taken, the scan returns its
// position, the progress ends on its figure, and no thread is left.
TEST_F(ScanEquivalenceFileTest, AHitThatStopsTheScanEndsItThereWhateverTheThreadsScannedAhead) {
  ASSERT_GT(all_.size(), 1000u);
  const int threadsBefore = CountThreads();
  for (int threads : {1, 2, 4}) {
    for (std::size_t stopAt : {std::size_t{0}, std::size_t{1}, all_.size() / 3, all_.size() - 2, all_.size() - 1}) {
      const std::string what = std::to_string(threads) + " threads, stop at hit " + std::to_string(stopAt) + " (" +
                               std::to_string(all_[stopAt]) + ")";
      SaveFile file{SystemHost()};
      file.Open(Path());
      Positions found;
      std::vector<ProgressCall> progress;
      const RecordOffset last = ScanForRecords(
          file, kItemPattern,
          [&](RecordOffset trigger, std::uint8_t) {
            found.push_back(trigger);
            return found.size() == stopAt + 1;
          },
          [&](RecordOffset figure) { progress.push_back({figure, found.size()}); },
          ScanOptions{.threads = threads, .blockSize = 64, .blocksPerRange = 1});
      file.Close();
      EXPECT_EQ(found, Positions(all_.begin(), all_.begin() + static_cast<std::ptrdiff_t>(stopAt) + 1)) << what;
      EXPECT_EQ(last, all_[stopAt]) << what;
      CheckProgress(progress, last, Positions(all_.begin(), all_.begin() + static_cast<std::ptrdiff_t>(stopAt) + 1),
                    what);
      EXPECT_EQ(ThreadsAfterScan(threadsBefore), threadsBefore) << what << ": threads left after the scan";
    }
  }
}

// A scan whose hits take their time shows its progress on the way, every
// figure after the hits at or before it; the threads, run out of free
// slots, wait for the hits to be taken.
TEST_F(ScanEquivalenceFileTest, ProgressOnTheWayComesAfterTheHitsItCovers) {
  const int threadsBefore = CountThreads();
  SaveFile file{SystemHost()};
  file.Open(Path());
  Positions found;
  std::vector<ProgressCall> progress;
  const std::size_t slowEvery = all_.size() / 5;
  const RecordOffset last = ScanForRecords(
      file, kItemPattern,
      [&](RecordOffset trigger, std::uint8_t) {
        found.push_back(trigger);
        // Longer than the pause between two progress figures.
        if (found.size() % slowEvery == 0) std::this_thread::sleep_for(std::chrono::milliseconds(45));
        return false;
      },
      [&](RecordOffset figure) { progress.push_back({figure, found.size()}); },
      ScanOptions{.threads = 3, .blockSize = 100, .blocksPerRange = 2});
  file.Close();
  EXPECT_EQ(found, all_);
  EXPECT_EQ(last, static_cast<RecordOffset>(bytes_.size()) - kItemPattern.endMargin);
  EXPECT_GE(progress.size(), 5u) << "figures on the way";
  CheckProgress(progress, last, all_, "slow hits");
  EXPECT_EQ(ThreadsAfterScan(threadsBefore), threadsBefore);
}

// A file cut short after Open fails the scan with a runtime error when the
// first range that needs bytes past the new end comes to be delivered: the
// hits of every range before it are taken, none after; no thread is left.
TEST_F(ScanEquivalenceFileTest, AFileCutShortUnderTheScanFailsItAtTheFirstRangeThatMeetsTheEnd) {
  const int threadsBefore = CountThreads();
  const RecordOffset bound = static_cast<RecordOffset>(bytes_.size()) - kItemPattern.endMargin;
  for (int threads : {1, 2, 4}) {
    for (const std::int32_t blockSize : {64, 100}) {
      const std::int32_t blocksPerRange = 2;
      const std::int64_t span = std::int64_t{blockSize} * blocksPerRange;
      // Cut to nothing, inside a range, just where a range's last position
      // keeps its 24 bytes, and a little past a range's end, in the bytes
      // its last positions' patterns need.
      for (const std::int64_t newSize : std::initializer_list<std::int64_t>{0, 20000, 30 * span + 23, 41 * span + 10}) {
        const std::string what = std::to_string(threads) + " threads, blocks of " + std::to_string(blockSize) +
                                 ", cut to " + std::to_string(newSize);
        dir_.WriteFile("SAVETREE.DAT", bytes_);
        SaveFile file{SystemHost()};
        file.Open(Path());
        ASSERT_EQ(truncate(Path().c_str(), static_cast<off_t>(newSize)), 0);
        std::int64_t failingRange = 0;
        while (std::min<std::int64_t>(bound, (failingRange + 1) * span - 1) + std::int64_t{kPatternBytes} <= newSize) {
          ++failingRange;
        }
        Positions expected;
        for (RecordOffset p : all_) {
          if (p < failingRange * span) expected.push_back(p);
        }
        Positions found;
        bool failed = false;
        try {
          ScanForRecords(
              file, kItemPattern,
              [&](RecordOffset trigger, std::uint8_t) {
                found.push_back(trigger);
                return false;
              },
              nullptr, ScanOptions{.threads = threads, .blockSize = blockSize, .blocksPerRange = blocksPerRange});
        } catch (const RuntimeError& error) {
          failed = true;
          EXPECT_EQ(error.code, kReadPastEnd) << what << ": " << error.place;
        }
        EXPECT_TRUE(failed) << what;
        EXPECT_EQ(found, expected) << what;
        EXPECT_EQ(ThreadsAfterScan(threadsBefore), threadsBefore) << what << ": threads left after the failure";
      }
    }
  }
}

// A whole scan leaves no thread behind either.
TEST_F(ScanEquivalenceFileTest, AWholeScanLeavesNoThreadBehind) {
  const int threadsBefore = CountThreads();
  ASSERT_GT(threadsBefore, 0);
  for (int threads : {2, 3, 4}) {
    SaveFile file{SystemHost()};
    file.Open(Path());
    std::size_t hits = 0;
    ScanForRecords(
        file, kItemPattern, [&](RecordOffset, std::uint8_t) { return ++hits, false; }, nullptr,
        ScanOptions{.threads = threads, .blockSize = 4096, .blocksPerRange = 1});
    file.Close();
    EXPECT_EQ(hits, all_.size());
    EXPECT_EQ(ThreadsAfterScan(threadsBefore), threadsBefore) << threads << " threads";
  }
}

#if defined(__linux__)  // the affinity mask as Linux sets it (taskset)
// A process that may run on one processor scans on the calling thread
// alone: more threads would only take turns on it.
TEST_F(ScanEquivalenceFileTest, AProcessPinnedToOneProcessorScansOnOneThread) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  std::mutex lock;
  std::set<std::thread::id> scanners;
  SaveFile file{SystemHost()};
  file.Open(Path());
  ScanForRecords(
      file, kItemPattern,
      [&](RecordOffset, std::uint8_t) {
        const std::lock_guard<std::mutex> hold(lock);
        scanners.insert(std::this_thread::get_id());
        return false;
      },
      nullptr, ScanOptions{.blockSize = 4096, .blocksPerRange = 1});
  file.Close();
  sched_setaffinity(0, sizeof before, &before);
  EXPECT_EQ(scanners, std::set<std::thread::id>{std::this_thread::get_id()});
}
#endif

#if !defined(_WIN32)  // POSIX-only: signals sent to a child process
// The program's way with an ending signal: put the default action back and
// end by the signal itself.
void EndBySignal(int signal) {
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// Ctrl-C during a long scan on several threads ends the program at once, by
// the signal: the scan's threads never take it, and the thread that runs
// the scan does. A child process scans a large file over and over; the
// parent interrupts it once it is scanning.
TEST(ScanEquivalenceTest, CtrlCDuringAScanEndsTheProgramAtOnce) {
  Bytes bytes = CorpusWriter(kMonsterPattern, 500).Make(64 * 1024, {1, 1, 2, 8});
  const Bytes block = bytes;
  for (int i = 1; i < 64; ++i) bytes.insert(bytes.end(), block.begin(), block.end());  // 4 MiB
  TempGameDirectory dir;
  dir.WriteFile("SAVETREE.DAT", bytes);
  const std::string path = dir.Path() + "SAVETREE.DAT";
  int scanning[2];
  ASSERT_EQ(pipe(scanning), 0);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(scanning[0]);
    struct sigaction ending {};
    ending.sa_handler = EndBySignal;
    sigemptyset(&ending.sa_mask);
    sigaction(SIGINT, &ending, nullptr);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
    try {
      SaveFile file{SystemHost()};
      file.Open(path);
      const auto started = std::chrono::steady_clock::now();
      bool told = false;
      while (std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
        ScanForRecords(
            file, kMonsterPattern, [](RecordOffset, std::uint8_t) { return false; },
            [&](RecordOffset) {
              if (!told) told = write(scanning[1], "s", 1) == 1;
            },
            ScanOptions{.threads = 4, .blockSize = 16 * 1024, .blocksPerRange = 2});
      }
    } catch (...) {
      _exit(4);
    }
    _exit(3);  // never interrupted
  }

  close(scanning[1]);
  pollfd ready{scanning[0], POLLIN, 0};
  const bool started = poll(&ready, 1, 20000) == 1;
  close(scanning[0]);
  if (started) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(child, SIGINT), 0);
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() - sent < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the scanning process did not end within 5 s of Ctrl-C";
  }
  EXPECT_TRUE(started) << "the child never started scanning";
  ASSERT_EQ(ended, child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
      << "status " << status << (WIFEXITED(status) ? ", exit code " + std::to_string(WEXITSTATUS(status)) : "");
  EXPECT_LT(took.count(), 2000) << "ms from Ctrl-C to the end";
}
#endif

}  // namespace
}  // namespace brimlo::test
