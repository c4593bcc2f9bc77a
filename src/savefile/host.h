#pragma once
// Host: every call the program makes to the operating system about files,
// as one value handed to what reads and writes them, so that a test can
// hand in a host that fails any one of them.
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace brimlo {

/// The calls, with the POSIX functions' meanings and results (-1 and errno
/// on failure). pread may be called from the scan's threads at once.
struct Host {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<int(int directory, const char* name, int flags, mode_t mode)> openat;
  std::function<int(int fd, struct stat* st)> fstat;
  std::function<int(const char* path, struct stat* st)> stat;
  std::function<ssize_t(int fd, void* buffer, size_t count, off_t offset)> pread;
  std::function<ssize_t(int fd, const void* buffer, size_t count, off_t offset)> pwrite;
  std::function<ssize_t(int fd, void* buffer, size_t count)> read;
  std::function<ssize_t(int fd, const void* buffer, size_t count)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  std::function<int(int fromDirectory, const char* from, int toDirectory, const char* to)> renameat;
  /// mkstemp in a directory: name ends in "XXXXXX", which becomes the
  /// name's unique end; the new file is created there, read-write for its
  /// owner only, and its descriptor returned.
  std::function<int(int directory, std::string& name)> mkstempat;
  std::function<int(int fd, mode_t mode)> fchmod;
  std::function<int(int directory, const char* name, int flags)> unlinkat;
  /// The names of the entries of the directory at path, "." and ".." among
  /// them, in the order the host lists them; 0, or -1 and errno.
  std::function<int(const char* path, std::vector<std::string>& names)> readDirectory;
};

/// The POSIX calls themselves.
const Host& PosixHost();

}  // namespace brimlo
