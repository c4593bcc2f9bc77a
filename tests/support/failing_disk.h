#pragma once
// FailingDisk: the host's file calls with one fault put in, for the tests of
// what the program leaves in a save when the disk fails under it.
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "savefile/host.h"

namespace brimlo::test {

/// The host calls a fault can hit, one per member of Host.
enum class HostCall : int {
  kOpen, kFstat, kPread, kPwrite, kFsync, kClose,
  kStat, kRenameat, kMkstempat, kFchmod, kUnlinkat, kReadDirectory,
  kCount
};

/// For HostFault::count: every call from the nth on fails, as on a disk gone bad.
inline constexpr int kEveryCallOn = INT_MAX;

/// Which calls fail and how. The calls of kind `call` are numbered from 1 in
/// the order they are made; calls nth to nth + count - 1
/// fail with error and touch nothing. With shortWrite (pwrite), call nth
/// instead writes half its bytes (at least one) and returns that count,
/// and the count calls after it fail. nth 0: nothing fails.
struct HostFault {
  HostCall call = HostCall::kPread;
  int nth = 0;
  int error = EIO;
  int count = 1;
  bool shortWrite = false;
};

/// The bytes one pwrite put into the file: count bytes at offset.
struct WrittenRun {
  std::int64_t offset;
  std::int64_t count;
};

/// One pread: where it read, and how many pwrites had put bytes into the
/// file before it.
struct ReadCall {
  std::int64_t offset;
  std::size_t writesBefore;
};

/// A host of the POSIX calls with the fault put in, which counts and
/// records the calls.
class FailingDisk {
 public:
  explicit FailingDisk(HostFault fault = {}) : fault_(fault), host_(Calls()) {}
  FailingDisk(const FailingDisk&) = delete;
  FailingDisk& operator=(const FailingDisk&) = delete;

  /// The host to hand to what is tested; it lives as long as the disk.
  const Host& host() const { return host_; }
  /// Puts another fault in and counts the calls from 1 again (not while a
  /// scan runs).
  void Arm(HostFault fault) {
    fault_ = fault;
    for (auto& count : counts_) count = 0;
  }
  /// Runs action right before the nth call of the kind (from 1 since the
  /// last Arm), once: another program at work between two of our calls.
  void Before(HostCall call, int nth, std::function<void()> action) {
    beforeCall_ = call;
    beforeNth_ = nth;
    before_ = std::move(action);
  }

  /// How many calls of the kind were made (failed ones included).
  int Count(HostCall call) const { return static_cast<int>(counts_[Index(call)].load()); }
  /// The pwrites that put bytes into a file the host opened (the save), in
  /// order; those into a file mkstempat made (a backup's copy) are not listed.
  std::vector<WrittenRun> Written() const {
    std::lock_guard<std::mutex> hold(lock_);
    return written_;
  }
  /// Every pread made, failed ones included, in call order.
  std::vector<ReadCall> Reads() const {
    std::lock_guard<std::mutex> hold(lock_);
    return reads_;
  }
  /// The file offsets of the preads and pwrites that failed, in call order.
  std::vector<std::int64_t> FailedOffsets() const {
    std::lock_guard<std::mutex> hold(lock_);
    return failedOffsets_;
  }

 private:
  enum class Verdict { kPass, kShort, kFail };

  static std::size_t Index(HostCall call) { return static_cast<std::size_t>(call); }

  // Numbers the call and tells what becomes of it; a failure sets errno.
  Verdict Judge(HostCall call) {
    const std::int64_t n = ++counts_[Index(call)];
    if (before_ && call == beforeCall_ && n == beforeNth_) std::exchange(before_, nullptr)();
    if (call != fault_.call || fault_.nth <= 0) return Verdict::kPass;
    const std::int64_t firstFailing = fault_.shortWrite ? std::int64_t{fault_.nth} + 1 : fault_.nth;
    if (fault_.shortWrite && n == fault_.nth) return Verdict::kShort;
    if (n < firstFailing || n >= firstFailing + fault_.count) return Verdict::kPass;
    errno = fault_.error;
    return Verdict::kFail;
  }

  void NoteFailedAt(std::int64_t offset) {
    std::lock_guard<std::mutex> hold(lock_);
    failedOffsets_.push_back(offset);
  }

  static size_t ShortCount(size_t count) { return std::max<size_t>(1, count / 2); }

  Host Calls() {
    const Host* const posix = &SystemHost();
    Host calls;
    calls.open = [this, posix](const char* path, OpenFor purpose) {
      return Judge(HostCall::kOpen) == Verdict::kFail ? -1 : posix->open(path, purpose);
    };
    calls.fstat = [this, posix](int fd, FileStatus& st) {
      return Judge(HostCall::kFstat) == Verdict::kFail ? -1 : posix->fstat(fd, st);
    };
    calls.pread = [this, posix](int fd, void* buffer, size_t count, std::int64_t offset) -> ssize_t {
      const Verdict verdict = Judge(HostCall::kPread);
      {
        const int error = errno;
        std::lock_guard<std::mutex> hold(lock_);
        reads_.push_back({offset, written_.size()});
        errno = error;
      }
      if (verdict == Verdict::kFail) {
        const int error = errno;
        NoteFailedAt(offset);
        errno = error;
        return -1;
      }
      return posix->pread(fd, buffer, count, offset);
    };
    calls.pwrite = [this, posix](int fd, const void* buffer, size_t count, std::int64_t offset) -> ssize_t {
      const Verdict verdict = Judge(HostCall::kPwrite);
      if (verdict == Verdict::kFail) {
        const int error = errno;
        NoteFailedAt(offset);
        errno = error;
        return -1;
      }
      const ssize_t put = posix->pwrite(fd, buffer, verdict == Verdict::kShort ? ShortCount(count) : count, offset);
      if (put > 0) {
        std::lock_guard<std::mutex> hold(lock_);
        if (!copies_.contains(fd)) written_.push_back({offset, put});
      }
      return put;
    };
    calls.fsync = [this, posix](int fd) { return Judge(HostCall::kFsync) == Verdict::kFail ? -1 : posix->fsync(fd); };
    calls.close = [this, posix](int fd) {
      // A failing close still closes, as the host's does: the descriptor is gone either way.
      const bool fails = Judge(HostCall::kClose) == Verdict::kFail;
      const int error = errno;
      {
        std::lock_guard<std::mutex> hold(lock_);
        copies_.erase(fd);
      }
      const int closed = posix->close(fd);
      if (!fails) return closed;
      errno = error;
      return -1;
    };
    calls.stat = [this, posix](const char* path, FileStatus& st) {
      return Judge(HostCall::kStat) == Verdict::kFail ? -1 : posix->stat(path, st);
    };
    calls.renameat = [this, posix](int fromDirectory, const char* from, int toDirectory, const char* to) {
      return Judge(HostCall::kRenameat) == Verdict::kFail ? -1 : posix->renameat(fromDirectory, from, toDirectory, to);
    };
    calls.mkstempat = [this, posix](int directory, std::string& name) {
      if (Judge(HostCall::kMkstempat) == Verdict::kFail) return -1;
      const int fd = posix->mkstempat(directory, name);
      if (fd >= 0) {
        std::lock_guard<std::mutex> hold(lock_);
        copies_.insert(fd);
      }
      return fd;
    };
    calls.fchmod = [this, posix](int fd, std::uint32_t permissions) {
      return Judge(HostCall::kFchmod) == Verdict::kFail ? -1 : posix->fchmod(fd, permissions);
    };
    calls.unlinkat = [this, posix](int directory, const char* name) {
      return Judge(HostCall::kUnlinkat) == Verdict::kFail ? -1 : posix->unlinkat(directory, name);
    };
    calls.readDirectory = [this, posix](const char* path, std::vector<std::string>& names) {
      return Judge(HostCall::kReadDirectory) == Verdict::kFail ? -1 : posix->readDirectory(path, names);
    };
    return calls;
  }

  HostFault fault_;
  std::array<std::atomic<std::int64_t>, static_cast<std::size_t>(HostCall::kCount)> counts_{};
  mutable std::mutex lock_;
  std::vector<WrittenRun> written_;
  std::set<int> copies_;  // the open descriptors mkstempat made
  std::vector<ReadCall> reads_;
  std::vector<std::int64_t> failedOffsets_;
  HostCall beforeCall_ = HostCall::kOpen;
  int beforeNth_ = 0;
  std::function<void()> before_;
  const Host host_;  // last: its calls use all of the above
};

}  // namespace brimlo::test
