#pragma once
// The host's file calls the save channel and the backup make, in one place,
// so that a test can put a failing disk under them.
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <utility>

namespace brimlo {

/// The calls, with the POSIX functions' meanings and results (-1 and errno
/// on failure). pread may be called from the scan's threads at once.
struct HostFileCalls {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<int(int fd, struct stat* st)> fstat;
  std::function<ssize_t(int fd, void* buffer, size_t count, off_t offset)> pread;
  std::function<ssize_t(int fd, const void* buffer, size_t count, off_t offset)> pwrite;
  std::function<ssize_t(int fd, void* buffer, size_t count)> read;
  std::function<ssize_t(int fd, const void* buffer, size_t count)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
};

/// The POSIX calls themselves.
HostFileCalls PosixFileCalls();

/// The calls in use: PosixFileCalls() unless a test put others in place.
const HostFileCalls& HostFiles();

/// Puts calls in place for as long as it lives (a test's failing disk), then
/// the ones before it again. Not for use while a scan runs.
class ScopedHostFileCalls {
 public:
  explicit ScopedHostFileCalls(HostFileCalls calls);
  ~ScopedHostFileCalls();
  ScopedHostFileCalls(const ScopedHostFileCalls&) = delete;
  ScopedHostFileCalls& operator=(const ScopedHostFileCalls&) = delete;

 private:
  HostFileCalls calls_;
  const HostFileCalls* previous_;
};

}  // namespace brimlo
