// The host of Windows: the file calls made as Win32 calls on handles, which
// the host numbers as small descriptors of its own, with every path in
// UTF-16 at the call. Files are opened shared for reading, writing and
// deleting: the save's identity check, not a lock, guards against another
// program's writes, and a program that holds the save without sharing it
// makes the open fail as "in use by another program" (EBUSY).
#include "savefile/host.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/wide_text.h"

namespace brimlo {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The errno of a Win32 error, as the program's messages and codes read it.
// A missing directory gives ENOENT as on a POSIX system: the program tells
// a missing path from a missing file by the status of the parent.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PIPE_BUSY:
      return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
      return EINVAL;
    default:
      return EIO;
  }
}

int Failed(DWORD error) {
  errno = ErrnoOf(error);
  return -1;
}

int FailedWith(int error) {
  errno = error;
  return -1;
}

int LastFailed() { return Failed(GetLastError()); }

// One open descriptor: its handle; for a directory, the path the names
// made, renamed and removed in it are joined to; and whether it was written
// since its last write time was set (see SetWriteTime).
struct Slot {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool directory = false;
  bool writable = false;
  bool written = false;
  std::wstring path;
};

// The host's descriptors: the slots by number, a closed one reused by the
// next open.
class Descriptors {
 public:
  // A descriptor for the handle, or -1 and EMFILE (the handle is closed).
  int Add(Slot slot) {
    auto free = std::find_if(slots_.begin(), slots_.end(),
                             [](const Slot& s) { return s.handle == INVALID_HANDLE_VALUE; });
    if (free != slots_.end()) {
      *free = std::move(slot);
      return static_cast<int>(free - slots_.begin());
    }
    if (slots_.size() >= static_cast<std::size_t>(INT_MAX)) {
      CloseHandle(slot.handle);
      return FailedWith(EMFILE);
    }
    slots_.push_back(std::move(slot));
    return static_cast<int>(slots_.size() - 1);
  }

  // Runs use(slot) on the descriptor's open slot; false (and nothing run)
  // for a descriptor that is not open.
  template <typename Use>
  bool With(int fd, Use use) {
    if (fd < 0 || static_cast<std::size_t>(fd) >= slots_.size()) return false;
    Slot& slot = slots_[static_cast<std::size_t>(fd)];
    if (slot.handle == INVALID_HANDLE_VALUE) return false;
    use(slot);
    return true;
  }

  // Takes the descriptor's slot out of the table, freeing its number.
  bool Remove(int fd, Slot& out) {
    return With(fd, [&](Slot& slot) {
      out = std::move(slot);
      slot = Slot{};
    });
  }

 private:
  std::vector<Slot> slots_;
};

// Never destroyed: a descriptor may still be closed while the program ends.
Descriptors& Table() {
  static Descriptors* table = new Descriptors;
  return *table;
}

HANDLE HandleOf(int fd) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  Table().With(fd, [&](const Slot& slot) { handle = slot.handle; });
  return handle;
}

// The path of a directory descriptor, or false with errno set.
bool DirectoryPath(int fd, std::wstring& path) {
  bool directory = false;
  if (!Table().With(fd, [&](const Slot& slot) {
        directory = slot.directory;
        path = slot.path;
      })) {
    errno = EBADF;
    return false;
  }
  if (!directory) errno = ENOTDIR;
  return directory;
}

// name in the directory at path ("C:" names a drive's current directory,
// which takes no separator).
std::wstring InDirectory(std::wstring path, std::string_view name) {
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/' && path.back() != L':') path += L'\\';
  return path + WideFromUtf8(name);
}

// The file system sets a file's last write time when it likes: FAT and NTFS
// set it again when a handle that wrote it is closed, after the program has
// read the time for the save's identity, which would make its own store
// look like another program's on the next. A time set through a handle
// stops the file system from setting it for that handle, so the host sets
// it itself: to the present on the first status or the close after writes.
void SetWriteTimeIfWritten(int fd, HANDLE handle) {
  bool written = false;
  Table().With(fd, [&](Slot& slot) {
    written = slot.written;
    slot.written = false;
  });
  if (!written) return;
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  // A file system that refuses keeps its own times; the identity is still read from it.
  SetFileTime(handle, nullptr, nullptr, &now);
}

void NoteWritten(int fd) {
  Table().With(fd, [](Slot& slot) { slot.written = true; });
}

// What one ReadFile or WriteFile call moves at most; a larger count is a
// short read or write, which the callers continue.
DWORD ChunkOf(size_t count) { return static_cast<DWORD>(std::min<size_t>(count, size_t{1} << 30)); }

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  const auto bits = static_cast<std::uint64_t>(offset);
  at.Offset = static_cast<DWORD>(bits & 0xFFFFFFFFU);
  at.OffsetHigh = static_cast<DWORD>(bits >> 32);
  return at;
}

// The end of the file, or of a pipe whose writer is gone, reads as 0 bytes.
ssize_t ReadAt(int fd, void* buffer, size_t count, std::int64_t offset) {
  if (offset < 0) return FailedWith(EINVAL);
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return FailedWith(EBADF);
  OVERLAPPED at = At(offset);
  DWORD got = 0;
  if (!ReadFile(handle, buffer, ChunkOf(count), &got, &at)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    return Failed(error);
  }
  return static_cast<ssize_t>(got);
}

ssize_t WriteAt(int fd, const void* buffer, size_t count, std::int64_t offset) {
  if (offset < 0) return FailedWith(EINVAL);
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return FailedWith(EBADF);
  OVERLAPPED at = At(offset);
  DWORD put = 0;
  const BOOL whole = WriteFile(handle, buffer, ChunkOf(count), &put, &at);
  const DWORD error = GetLastError();
  if (put > 0) NoteWritten(fd);
  // Bytes that went before the disk filled up count; the next call fails.
  if (!whole && put == 0) return Failed(error);
  return static_cast<ssize_t>(put);
}

// A FILETIME (100 ns ticks since 1601) as Unix seconds and nanoseconds.
void SetModified(const FILETIME& time, FileStatus& status) {
  constexpr std::int64_t kTicksPerSecond = 10'000'000;
  constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;  // 1970-01-01 in ticks since 1601
  const std::uint64_t bits = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  const std::int64_t ticks = static_cast<std::int64_t>(bits) - kUnixEpochTicks;
  std::int64_t seconds = ticks / kTicksPerSecond;
  std::int64_t rest = ticks % kTicksPerSecond;
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
  status.modifiedSeconds = seconds;
  status.modifiedNanoseconds = rest * 100;
}

int StatusOfHandle(HANDLE handle, FileStatus& status) {
  const DWORD type = GetFileType(handle);
  if (type != FILE_TYPE_DISK) {
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return LastFailed();
    // A pipe, the console or another device: no file of the disk.
    status = FileStatus{};
    status.kind = FileKind::kOther;
    status.permissions = 0666;
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return LastFailed();
  FileStatus got;
  const bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  got.kind = directory ? FileKind::kDirectory : FileKind::kRegular;
  got.size = static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  // Windows keeps a directory's read-only attribute for the shell and lets
  // anyone make names in it; a file with it may be written by nobody, not
  // even an administrator.
  got.readOnly = !directory && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  got.permissions = got.readOnly ? 0444 : 0666;
  got.device = info.dwVolumeSerialNumber;
  got.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  SetModified(info.ftLastWriteTime, got);
  status = got;
  return 0;
}

int Open(const char* path, OpenFor purpose) {
  Slot slot;
  DWORD access = 0;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  switch (purpose) {
    case OpenFor::kReading:
      access = GENERIC_READ;
      break;
    case OpenFor::kReadingAndWriting:
      access = GENERIC_READ | GENERIC_WRITE;
      slot.writable = true;
      break;
    case OpenFor::kDirectory:
      // Only a handle with backup semantics opens a directory.
      access = FILE_READ_ATTRIBUTES;
      flags = FILE_FLAG_BACKUP_SEMANTICS;
      slot.directory = true;
      slot.path = WideFromUtf8(path);
      break;
  }
  slot.handle = CreateFileW(WideFromUtf8(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  if (slot.handle == INVALID_HANDLE_VALUE) return LastFailed();
  if (slot.directory) {
    FileStatus status;
    const int got = StatusOfHandle(slot.handle, status);
    const int error = got != 0 ? errno : ENOTDIR;
    if (got != 0 || status.kind != FileKind::kDirectory) {
      CloseHandle(slot.handle);
      return FailedWith(error);
    }
  }
  return Table().Add(std::move(slot));
}

int Fstat(int fd, FileStatus& status) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return FailedWith(EBADF);
  SetWriteTimeIfWritten(fd, handle);
  return StatusOfHandle(handle, status);
}

// Opens the path for its attributes only, which a program that holds the
// file without sharing it still allows, and which opens a directory too.
int Stat(const char* path, FileStatus& status) {
  // As on a POSIX system: an empty path names nothing.
  if (*path == '\0') return FailedWith(ENOENT);
  const HANDLE handle = CreateFileW(WideFromUtf8(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastFailed();
  const int got = StatusOfHandle(handle, status);
  CloseHandle(handle);
  return got;
}

// Windows cannot flush a directory: the names made in one are on the disk
// when the rename that made them returns (MOVEFILE_WRITE_THROUGH). A file
// opened for reading has nothing of the program's to flush.
int Fsync(int fd) {
  Slot found;
  if (!Table().With(fd, [&](const Slot& slot) {
        found.handle = slot.handle;
        found.directory = slot.directory;
        found.writable = slot.writable;
      })) {
    return FailedWith(EBADF);
  }
  if (found.directory || !found.writable) return 0;
  if (!FlushFileBuffers(found.handle)) return LastFailed();
  return 0;
}

int Close(int fd) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return FailedWith(EBADF);
  SetWriteTimeIfWritten(fd, handle);
  Slot slot;
  if (!Table().Remove(fd, slot)) return FailedWith(EBADF);
  if (!CloseHandle(slot.handle)) return LastFailed();
  return 0;
}

int Rename(int fromDirectory, const char* from, int toDirectory, const char* to) {
  std::wstring fromPath;
  std::wstring toPath;
  if (!DirectoryPath(fromDirectory, fromPath) || !DirectoryPath(toDirectory, toPath)) return -1;
  // The C runtime's rename does not replace an existing file.
  if (!MoveFileExW(InDirectory(fromPath, from).c_str(), InDirectory(toPath, to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastFailed();
  }
  return 0;
}

int MakeTemporaryAt(int directory, std::string& name) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::size_t kUnique = 6;
  if (name.size() < kUnique || name.compare(name.size() - kUnique, kUnique, "XXXXXX") != 0) {
    return FailedWith(EINVAL);
  }
  std::wstring path;
  if (!DirectoryPath(directory, path)) return -1;
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = name.size() - kUnique; i < name.size(); ++i) name[i] = kLetters[letter(random)];
    Slot slot;
    slot.writable = true;
    slot.handle = CreateFileW(InDirectory(path, name).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (slot.handle != INVALID_HANDLE_VALUE) return Table().Add(std::move(slot));
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return Failed(error);
  }
  return FailedWith(EEXIST);
}

int Unlink(int directory, const char* name) {
  std::wstring path;
  if (!DirectoryPath(directory, path)) return -1;
  if (!DeleteFileW(InDirectory(path, name).c_str())) return LastFailed();
  return 0;
}

int ReadDirectory(const char* path, std::vector<std::string>& names) {
  if (*path == '\0') return FailedWith(ENOENT);
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW(InDirectory(WideFromUtf8(path), "*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // The root of an empty drive lists nothing, not even "." and "..".
    if (error == ERROR_FILE_NOT_FOUND) {
      names.clear();
      return 0;
    }
    return Failed(error);
  }
  std::vector<std::string> found;
  do {
    found.push_back(Utf8FromWide(entry.cFileName));
  } while (FindNextFileW(find, &entry));
  const DWORD error = GetLastError();
  FindClose(find);
  if (error != ERROR_NO_MORE_FILES) return Failed(error);
  names = std::move(found);
  return 0;
}

}  // namespace

const Host& SystemHost() {
  static const Host host{
      .open = Open,
      .fstat = Fstat,
      .stat = Stat,
      .pread = ReadAt,
      .pwrite = WriteAt,
      .fsync = Fsync,
      .close = Close,
      .renameat = Rename,
      .mkstempat = MakeTemporaryAt,
      .fchmod = [](int fd, std::uint32_t) { return HandleOf(fd) == INVALID_HANDLE_VALUE ? FailedWith(EBADF) : 0; },
      .unlinkat = Unlink,
      .readDirectory = ReadDirectory,
  };
  return host;
}

}  // namespace brimlo
