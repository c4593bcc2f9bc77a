#pragma once
// Host: every call the program makes to the operating system about files,
// as one value handed to what reads and writes them, so that a test can
// hand in a host that fails any one of them.

// MinGW-w64's <sys/stat.h> with 64-bit file offsets renames stat and fstat
// to _stat64 and _fstat64 by macros, the members below too: included here,
// it gives them the same names in every file that uses them.
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brimlo {

/// What a file is opened for: reading it, reading and writing it (the
/// save), or naming the directory the backup is made in. A file is opened
/// so that a FIFO or device under its name cannot hang the open; what it
/// is, is for the caller to check with fstat.
enum class OpenFor { kReading, kReadingAndWriting, kDirectory };

enum class FileKind { kRegular, kDirectory, kOther };

/// What fstat and stat tell of a file: its kind and size; whether nobody
/// may write it (no write permission bit, or the read-only attribute),
/// which makes it read-only for the program even where the system would
/// let this user write it; its permission bits, for a copy of it; and its
/// identity, which changes when another file takes its name or it is
/// written: the device and file number (a volume's serial and the file's
/// index on Windows) and the time of its last write.
struct FileStatus {
  FileKind kind = FileKind::kOther;
  std::int64_t size = 0;
  bool readOnly = false;
  std::uint32_t permissions = 0;
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
};

/// The calls, with the POSIX functions' meanings and results (-1 and errno
/// on failure), on descriptors the host numbers.
struct Host {
  std::function<int(const char* path, OpenFor purpose)> open;
  std::function<int(int fd, FileStatus& status)> fstat;
  std::function<int(const char* path, FileStatus& status)> stat;
  std::function<ssize_t(int fd, void* buffer, size_t count, std::int64_t offset)> pread;
  std::function<ssize_t(int fd, const void* buffer, size_t count, std::int64_t offset)> pwrite;
  /// Flushes a file's writes to the disk; for a directory, the names made
  /// and renamed in it (where the host can: a no-op success where not).
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  /// Renames a file of a directory over another of its names, replacing it.
  std::function<int(int fromDirectory, const char* from, int toDirectory, const char* to)> renameat;
  /// mkstemp in a directory: name ends in "XXXXXX", which becomes six of
  /// the letters A-Z, a-z and digits, the name's unique end; the new file
  /// is created there, read-write for its owner only, and its descriptor
  /// returned.
  std::function<int(int directory, std::string& name)> mkstempat;
  /// Gives a file the permission bits of another (a no-op where the host has none).
  std::function<int(int fd, std::uint32_t permissions)> fchmod;
  std::function<int(int directory, const char* name)> unlinkat;
  /// The names of the entries of the directory at path, "." and ".." among
  /// them, in the order the host lists them; 0, or -1 and errno.
  std::function<int(const char* path, std::vector<std::string>& names)> readDirectory;
};

/// A host call made again while a signal interrupts it (it fails with
/// EINTR): its first other result, with errno as that call left it. The
/// terminal's resize and the job signals are never held back, not even
/// during a store, so any call may be interrupted.
template <typename Call>
auto Retried(Call call) -> decltype(call()) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

/// The calls of the system the program is built for (see platform/).
const Host& SystemHost();

}  // namespace brimlo
