#include "savefile/record_scan.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "base/runtime_error.h"
#include "base/system_edges.h"
#include "base/defer_interrupts.h"

namespace brimlo {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(40);

static_assert(kScanViewReach >= kRecordPatternLength - 1, "the pattern bytes of a block's last position lie in its reach");

// Scans ranges of the file into the slots of a ScanWork: each block of a
// range is read with the view's lead before it and its reach after it, so
// every hit's view lies in the buffer, and so do the pattern bytes of the
// block's last positions. The bound keeps every byte a position's test
// reads inside the file; the kernel's reads past them land in the reach or
// in the buffer's tail, whatever they hold.
class RangeScanner {
 public:
  RangeScanner(const SaveFile& file, std::span<const RecordPattern> patterns, ScanWork& work,
               const ScanOptions& options, RecordOffset size, RecordOffset bound)
      : file_(file), patterns_(patterns), work_(work), options_(options), size_(size), bound_(bound),
        buffer_(static_cast<std::size_t>(kScanViewLead) + static_cast<std::size_t>(options.blockSize) +
                static_cast<std::size_t>(kScanViewReach) + kKernelOverread),
        positions_(static_cast<std::size_t>(options.blockSize) / 4 + 1) {}

  void Scan(std::int64_t range, int slot) {
    const std::int64_t blockSize = options_.blockSize;
    const std::int64_t first = range * options_.blocksPerRange;
    for (std::int64_t block = first; block < first + options_.blocksPerRange; ++block) {
      const std::int64_t start = block * blockSize;
      if (start > bound_) break;
      ScanBlock(start, slot);
    }
  }

 private:
  void ScanBlock(std::int64_t start, int slot) {
    const std::int64_t bufferStart = std::max<std::int64_t>(0, start - kScanViewLead);
    const auto wanted = static_cast<std::int32_t>(
        std::min<std::int64_t>(start - bufferStart + options_.blockSize + kScanViewReach, size_ - bufferStart));
    const std::int32_t got =
        file_.ReadShared(static_cast<RecordOffset>(bufferStart), buffer_.data(), wanted);
    // Positions start .. end - 1 of this block are trigger positions to examine.
    const std::int64_t end = std::min<std::int64_t>(bound_, start + options_.blockSize - 1) + 1;
    if (got - (start - bufferStart) < end - start + kRecordPatternLength - 1) {
      FailRuntime(kReadPastEnd, "ReadBlock of \"" + PrintableText(file_.Path()) + "\", byte " +
                                    std::to_string(bufferStart + got) + " (file shrank during the scan)");
    }
    const std::uint8_t* const held = buffer_.data();
    const std::uint8_t* const heldEnd = held + got;
    const std::uint8_t* const base = held + (start - bufferStart);
    // Each pattern in turn over the block while it is in the cache, each up
    // to its own bound.
    const std::uint32_t finished = work_.finishedKinds.load(std::memory_order_relaxed);
    for (std::size_t kind = 0; kind < patterns_.size(); ++kind) {
      if ((finished >> kind) & 1U) continue;
      const std::int64_t kindEnd = std::min<std::int64_t>(BoundOf(patterns_[kind], static_cast<RecordOffset>(size_)), end - 1) + 1;
      if (kindEnd <= start) continue;
      const std::size_t count = FindPatternPositions(options_.kernel, patterns_[kind], base,
                                                     static_cast<std::size_t>(kindEnd - start), positions_.data());
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* at = base + positions_[i];
        const std::uint8_t* viewStart = at - std::min<std::ptrdiff_t>(at - held, kScanViewLead);
        const std::uint8_t* viewEnd = at + std::min<std::ptrdiff_t>(heldEnd - at, kScanViewReach);
        const FileBytes view{{viewStart, viewEnd}, static_cast<RecordOffset>(bufferStart + (viewStart - held))};
        work_.found(slot, static_cast<int>(kind), static_cast<RecordOffset>(start + positions_[i]), *at, view);
      }
    }
  }

  const SaveFile& file_;
  std::span<const RecordPattern> patterns_;
  ScanWork& work_;
  const ScanOptions& options_;
  const std::int64_t size_;
  const std::int64_t bound_;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint32_t> positions_;
};

// The ranges handed to the scan's threads and back, in order. A thread takes
// the next range once its slot is free (the range slotCount before it was
// delivered), so at most slotCount ranges are held at once.
struct RangeHandOff {
  std::mutex lock;
  std::condition_variable rangeFree;   // a worker may take a range, or must stop
  std::condition_variable rangeReady;  // a range was scanned
  std::int64_t nextRange = 0;
  std::int64_t delivered = 0;
  bool stop = false;
  std::vector<char> ready;                    // per slot
  std::vector<std::exception_ptr> failures;   // per slot, with ready
};

// The scan's threads (thread i scans with scanRange(i, range, slot)): started so that an interrupt
// (Ctrl-C) is taken by the thread that runs the scan, as without them; told
// to stop and joined on every way out of the scan.
class ScanThreads {
 public:
  ScanThreads(RangeHandOff& handOff, int count, std::int64_t ranges, int slotCount,
              const std::function<void(int, std::int64_t, int)>& scanRange)
      : handOff_(handOff) {
    try {
      StartThreadsWithoutInterrupts([&] {
        for (int i = 0; i < count; ++i) {
          threads_.emplace_back([&handOff, ranges, slotCount, &scanRange, i] {
            std::unique_lock<std::mutex> hold(handOff.lock);
            for (;;) {
              handOff.rangeFree.wait(hold, [&] {
                return handOff.stop || handOff.nextRange >= ranges || handOff.nextRange < handOff.delivered + slotCount;
              });
              if (handOff.stop || handOff.nextRange >= ranges) return;
              const std::int64_t range = handOff.nextRange++;
              const int slot = static_cast<int>(range % slotCount);
              hold.unlock();
              std::exception_ptr failure;
              try {
                scanRange(i, range, slot);
              } catch (...) {
                failure = std::current_exception();
              }
              hold.lock();
              handOff.failures[static_cast<std::size_t>(slot)] = failure;
              handOff.ready[static_cast<std::size_t>(slot)] = 1;
              handOff.rangeReady.notify_all();
            }
          });
        }
      });
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~ScanThreads() { Stop(); }
  ScanThreads(const ScanThreads&) = delete;
  ScanThreads& operator=(const ScanThreads&) = delete;

 private:
  void Stop() {
    {
      std::lock_guard<std::mutex> hold(handOff_.lock);
      handOff_.stop = true;
    }
    handOff_.rangeFree.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  RangeHandOff& handOff_;
  std::vector<std::thread> threads_;
};

int ThreadCount(const ScanOptions& options, std::int64_t ranges) {
  int threads = options.threads;
  if (threads <= 0) {
    threads = std::clamp(UsableProcessorCount(), 1, kScanMaxThreads);
  }
  return static_cast<int>(std::min<std::int64_t>(threads, ranges));
}

}  // namespace

RecordOffset RunRecordScan(SaveFile& file, std::span<const RecordPattern> patterns, ScanWork& work,
                           const ScanProgress& progress, const ScanOptions& options) {
  file.WriteBuffered();
  const RecordOffset size = file.Size();
  RecordOffset bound = 0;
  for (const RecordPattern& pattern : patterns) bound = std::max(bound, BoundOf(pattern, size));
  if (bound <= 0) return -1;
  const std::int64_t rangeSpan = std::int64_t{options.blockSize} * options.blocksPerRange;
  const std::int64_t ranges = bound / rangeSpan + 1;
  const int threads = ThreadCount(options, ranges);
  const int slotCount = threads == 1 ? 1 : 2 * threads;
  work.reserve(slotCount);

  auto lastShown = std::chrono::steady_clock::now();
  if (progress) progress(0);
  const auto showProgress = [&](std::int64_t range) {
    const std::int64_t rangeEnd = std::min<std::int64_t>(bound, (range + 1) * rangeSpan - 1) + 1;
    if (!progress || rangeEnd > bound) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastShown < kProgressInterval) return;
    lastShown = now;
    progress(ProgressFigure(static_cast<RecordOffset>(rangeEnd - 1)));
  };

  RecordOffset last = bound;
  if (threads == 1) {
    RangeScanner scanner(file, patterns, work, options, size, bound);
    for (std::int64_t range = 0; range < ranges; ++range) {
      scanner.Scan(range, 0);
      if (const RecordOffset stoppedAt = work.deliver(0); stoppedAt >= 0) {
        last = stoppedAt;
        break;
      }
      showProgress(range);
    }
  } else {
    RangeHandOff handOff;
    handOff.ready.assign(static_cast<std::size_t>(slotCount), 0);
    handOff.failures.resize(static_cast<std::size_t>(slotCount));
    // One scanner (and its buffer) per thread, made by the thread itself.
    std::vector<std::unique_ptr<RangeScanner>> scanners(static_cast<std::size_t>(threads));
    const std::function<void(int, std::int64_t, int)> scanRange = [&](int thread, std::int64_t range, int slot) {
      std::unique_ptr<RangeScanner>& scanner = scanners[static_cast<std::size_t>(thread)];
      if (!scanner) scanner = std::make_unique<RangeScanner>(file, patterns, work, options, size, bound);
      scanner->Scan(range, slot);
    };
    ScanThreads running(handOff, threads, ranges, slotCount, scanRange);
    for (std::int64_t range = 0; range < ranges; ++range) {
      const auto slot = static_cast<std::size_t>(range % slotCount);
      std::exception_ptr failure;
      {
        std::unique_lock<std::mutex> hold(handOff.lock);
        handOff.rangeReady.wait(hold, [&] { return handOff.ready[slot] != 0; });
        handOff.ready[slot] = 0;
        failure = std::exchange(handOff.failures[slot], nullptr);
      }
      if (failure) std::rethrow_exception(failure);
      if (const RecordOffset stoppedAt = work.deliver(static_cast<int>(slot)); stoppedAt >= 0) {
        last = stoppedAt;
        break;
      }
      {
        std::lock_guard<std::mutex> hold(handOff.lock);
        handOff.delivered = range + 1;
      }
      handOff.rangeFree.notify_all();
      showProgress(range);
    }
  }
  if (progress) progress(ProgressFigure(last));
  return last;
}

}  // namespace brimlo
