/*
 * Routes file calls through a table of functions that can be swapped at run time. HostFiles()
 * hands out the table gInUse points at, or the POSIX one while that is null; a ScopedHostFileCalls
 * sets the pointer and puts it back.
 */
#include "savefile/host_files.h"

#include <fcntl.h>
#include <unistd.h>

namespace brimlo {
namespace {

const HostFileCalls& Posix() {
  static const HostFileCalls calls = PosixFileCalls();
  return calls;
}

const HostFileCalls* gInUse = nullptr;

}  // namespace

HostFileCalls PosixFileCalls() {
  return HostFileCalls{
      [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
      [](int fd, struct stat* st) { return ::fstat(fd, st); },
      [](int fd, void* buffer, size_t count, off_t offset) { return ::pread(fd, buffer, count, offset); },
      [](int fd, const void* buffer, size_t count, off_t offset) { return ::pwrite(fd, buffer, count, offset); },
      [](int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); },
      [](int fd, const void* buffer, size_t count) { return ::write(fd, buffer, count); },
      [](int fd) { return ::fsync(fd); },
      [](int fd) { return ::close(fd); },
  };
}

const HostFileCalls& HostFiles() { return gInUse != nullptr ? *gInUse : Posix(); }

// Scopes nest like a stack: previous_ keeps the pointer found here, so they must end in reverse
// order, or gInUse points into a destroyed object.
ScopedHostFileCalls::ScopedHostFileCalls(HostFileCalls calls) : calls_(std::move(calls)), previous_(gInUse) {
  gInUse = &calls_;
}

ScopedHostFileCalls::~ScopedHostFileCalls() { gInUse = previous_; }

}  // namespace brimlo
