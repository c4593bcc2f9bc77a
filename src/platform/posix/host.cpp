// The host of a POSIX system: its file calls.
#include "savefile/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace brimlo {
namespace {

// Works as mkstemp does, but relative to a directory descriptor: the six X's are replaced in
// place, so on success name is the file that was created. Once a try has been made, name no longer
// holds the pattern, and another call needs a fresh one.
int MakeTemporaryAt(int directory, std::string& name) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::size_t kUnique = 6;
  if (name.size() < kUnique || name.compare(name.size() - kUnique, kUnique, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  std::random_device seed;
  std::mt19937 random(seed());
  // The bounds are inclusive and sizeof counts the closing null: 62 letters make sizeof 63, so the
  // index runs from 0 to 61.
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = name.size() - kUnique; i < name.size(); ++i) name[i] = kLetters[letter(random)];
    // O_EXCL turns a name already taken into EEXIST instead of opening that file, and 0600 keeps
    // the new file to its owner.
    const int fd = ::openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Only a taken name is worth another try; any other error goes back at once with the errno of
    // openat.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Opens without blocking, so that a FIFO or device under the name cannot
// hang the open, then makes the descriptor's reads and writes block again.
int Open(const char* path, OpenFor purpose) {
  int flags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  switch (purpose) {
    case OpenFor::kReading: flags |= O_RDONLY; break;
    case OpenFor::kReadingAndWriting: flags |= O_RDWR; break;
    case OpenFor::kDirectory: flags |= O_RDONLY | O_DIRECTORY; break;
  }
  const int fd = ::open(path, flags);
  if (fd < 0) return fd;
  const int now = ::fcntl(fd, F_GETFL);
  if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
  return fd;
}

FileStatus StatusOf(const struct stat& st) {
  FileStatus status;
  status.kind = S_ISREG(st.st_mode) ? FileKind::kRegular : S_ISDIR(st.st_mode) ? FileKind::kDirectory : FileKind::kOther;
  status.size = st.st_size;
  // Set when nobody has a write bit: 0444 counts as read-only, 0464 does not. Whether this process
  // may write is not asked.
  status.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  // The mask drops the file type and keeps the set-ID and sticky bits: 0100644 becomes 0644.
  status.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
  // Device and inode number together tell whether two paths or descriptors lead to the same file.
  status.device = static_cast<std::uint64_t>(st.st_dev);
  status.file = static_cast<std::uint64_t>(st.st_ino);
#if defined(__APPLE__)
  const struct timespec& modified = st.st_mtimespec;
#else
  const struct timespec& modified = st.st_mtim;
#endif
  status.modifiedSeconds = modified.tv_sec;
  status.modifiedNanoseconds = modified.tv_nsec;
  return status;
}

int Fstat(int fd, FileStatus& status) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  status = StatusOf(st);
  return 0;
}

int Stat(const char* path, FileStatus& status) {
  struct stat st {};
  // Follows symbolic links, so the status is that of the target. On failure status keeps its old
  // content.
  if (::stat(path, &st) != 0) return -1;
  status = StatusOf(st);
  return 0;
}

int ReadDirectory(const char* path, std::vector<std::string>& names) {
  DIR* dir = ::opendir(path);
  if (dir == nullptr) return -1;
  // Cleared only once the directory is open: a failed open leaves names alone, a failed read
  // leaves the entries gathered so far.
  names.clear();
  // readdir ends the listing with a null and errno unchanged, and fails with
  // a null and errno set.
  for (;;) {
    // Reset on each round, since storing a name may itself change errno.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    // Entries come in the system's order, with "." and ".." among them where it lists them.
    names.emplace_back(entry->d_name);
  }
  // Saved first because closedir may overwrite it.
  const int error = errno;
  ::closedir(dir);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

}  // namespace

const Host& SystemHost() {
  // Built on the first call and shared by every caller until the program ends.
  static const Host host{
      .open = Open,
      .fstat = Fstat,
      .stat = Stat,
      .pread = [](int fd, void* buffer, size_t count, std::int64_t offset) { return ::pread(fd, buffer, count, offset); },
      .pwrite = [](int fd, const void* buffer, size_t count,
                   std::int64_t offset) { return ::pwrite(fd, buffer, count, offset); },
      .fsync = [](int fd) { return ::fsync(fd); },
      .close = [](int fd) { return ::close(fd); },
      .renameat = [](int fromDirectory, const char* from, int toDirectory,
                     const char* to) { return ::renameat(fromDirectory, from, toDirectory, to); },
      .mkstempat = MakeTemporaryAt,
      .fchmod = [](int fd, std::uint32_t permissions) { return ::fchmod(fd, static_cast<mode_t>(permissions)); },
      .unlinkat = [](int directory, const char* name) { return ::unlinkat(directory, name, 0); },
      .readDirectory = ReadDirectory,
  };
  return host;
}

}  // namespace brimlo
