// The host of a POSIX system: its file calls, and batches of many reads or
// writes through one shared mapping of the file.
#include "savefile/host.h"

#include "platform/posix/mapped_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace brimlo {
namespace {

// Where a copy through a mapping jumps back to when the file gives way
// under it: another program cut it shorter, or the disk failed. The copy
// runs on the thread that stores, so the place is the thread's own. Only the
// fault handler reads it, which the compiler cannot see: volatile keeps every
// store to it, and the signal fences in CopyMapped keep the copy between them.
thread_local sigjmp_buf* volatile tMappedCopy = nullptr;

extern "C" void OnMappedCopyFault(int) {
  if (tMappedCopy != nullptr) siglongjmp(*tMappedCopy, 1);
  // Not a copy of ours: the fault takes its default course when the
  // instruction runs again.
  ::signal(SIGBUS, SIG_DFL);
}

}  // namespace

std::size_t CopyMapped(std::uint8_t* mapping, off_t mapStart, const FileSpan* spans, std::size_t count,
                       Direction direction) {
  struct sigaction guard {};
  struct sigaction previous {};
  guard.sa_handler = OnMappedCopyFault;
  sigemptyset(&guard.sa_mask);
  sigjmp_buf back;
  volatile std::size_t copied = 0;
  ::sigaction(SIGBUS, &guard, &previous);
  if (sigsetjmp(back, 1) == 0) {
    tMappedCopy = &back;
    // The fences keep the copy after the guard is set, and each span's bytes
    // before the count that says they were copied (so before the reset too).
    std::atomic_signal_fence(std::memory_order_seq_cst);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint8_t* inFile = mapping + (spans[i].offset - mapStart);
      if (direction == Direction::kWrite) {
        std::memcpy(inFile, spans[i].bytes, spans[i].count);
      } else {
        std::memcpy(spans[i].bytes, inFile, spans[i].count);
      }
      std::atomic_signal_fence(std::memory_order_seq_cst);
      copied = i + 1;
    }
  }
  tMappedCopy = nullptr;
  ::sigaction(SIGBUS, &previous, nullptr);
  return copied;
}

namespace {

// A batch through one shared mapping of the stretch of the file the spans
// lie in: one call for the lot instead of one for each span, and writes
// that still put exactly the spans' bytes into the file. Spans that reach
// past the end of the file, or a file that cannot be mapped, go one by one.
SpansDone MappedSpans(int fd, const FileSpan* spans, std::size_t count, Direction direction) {
  const SingleCall single = [direction](int f, std::uint8_t* bytes, size_t n, std::int64_t at) -> ssize_t {
    return direction == Direction::kWrite ? ::pwrite(f, bytes, n, at) : ::pread(f, bytes, n, at);
  };
  off_t first = spans[0].offset;
  off_t end = first;
  for (std::size_t i = 0; i < count; ++i) {
    first = std::min<off_t>(first, spans[i].offset);
    end = std::max<off_t>(end, spans[i].offset + static_cast<off_t>(spans[i].count));
  }
  struct stat st {};
  const long page = ::sysconf(_SC_PAGESIZE);
  if (::fstat(fd, &st) != 0 || end > st.st_size || page <= 0 || first < 0) {
    return EachSpan(single, fd, spans, count);
  }
  const off_t mapStart = first - first % page;
  const auto length = static_cast<std::size_t>(end - mapStart);
  if (length == 0) return SpansDone{count, 0, 0};
  const int protection = direction == Direction::kWrite ? PROT_READ | PROT_WRITE : PROT_READ;
  void* mapping = ::mmap(nullptr, length, protection, MAP_SHARED, fd, mapStart);
  if (mapping == MAP_FAILED) return EachSpan(single, fd, spans, count);
  const std::size_t copied = CopyMapped(static_cast<std::uint8_t*>(mapping), mapStart, spans, count, direction);
  ::munmap(mapping, length);
  if (copied == count) return SpansDone{count, 0, 0};
  return SpansDone{copied, 0, EIO};
}

int MakeTemporaryAt(int directory, std::string& name) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::size_t kUnique = 6;
  if (name.size() < kUnique || name.compare(name.size() - kUnique, kUnique, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = name.size() - kUnique; i < name.size(); ++i) name[i] = kLetters[letter(random)];
    const int fd = ::openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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
  status.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  status.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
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
  if (::stat(path, &st) != 0) return -1;
  status = StatusOf(st);
  return 0;
}

// copy_file_range where the system has it (Linux 4.5 on, FreeBSD 13 on).
ssize_t CopyRange(int from, std::int64_t fromOffset, int to, std::size_t count) {
#if defined(__linux__) || defined(__FreeBSD__)
  off_t offset = static_cast<off_t>(fromOffset);
  return ::copy_file_range(from, &offset, to, nullptr, count, 0);
#else
  (void)from, (void)fromOffset, (void)to, (void)count;
  errno = ENOSYS;
  return -1;
#endif
}

int ReadDirectory(const char* path, std::vector<std::string>& names) {
  DIR* dir = ::opendir(path);
  if (dir == nullptr) return -1;
  names.clear();
  // readdir ends the listing with a null and errno unchanged, and fails with
  // a null and errno set.
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    names.emplace_back(entry->d_name);
  }
  const int error = errno;
  ::closedir(dir);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

}  // namespace

const Host& SystemHost() {
  static const Host host{
      .open = Open,
      .fstat = Fstat,
      .stat = Stat,
      .pread = [](int fd, void* buffer, size_t count, std::int64_t offset) { return ::pread(fd, buffer, count, offset); },
      .pwrite = [](int fd, const void* buffer, size_t count,
                   std::int64_t offset) { return ::pwrite(fd, buffer, count, offset); },
      .read = [](int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); },
      .write = [](int fd, const void* buffer, size_t count) { return ::write(fd, buffer, count); },
      .fsync = [](int fd) { return ::fsync(fd); },
      .close = [](int fd) { return ::close(fd); },
      .renameat = [](int fromDirectory, const char* from, int toDirectory,
                     const char* to) { return ::renameat(fromDirectory, from, toDirectory, to); },
      .mkstempat = MakeTemporaryAt,
      .fchmod = [](int fd, std::uint32_t permissions) { return ::fchmod(fd, static_cast<mode_t>(permissions)); },
      .unlinkat = [](int directory, const char* name) { return ::unlinkat(directory, name, 0); },
      .readDirectory = ReadDirectory,
      .preadSpans = [](int fd, const FileSpan* spans,
                       std::size_t count) { return MappedSpans(fd, spans, count, Direction::kRead); },
      .pwriteSpans = [](int fd, const FileSpan* spans,
                        std::size_t count) { return MappedSpans(fd, spans, count, Direction::kWrite); },
      .copyRange = CopyRange,
  };
  return host;
}

}  // namespace brimlo
