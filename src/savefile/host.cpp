#include "savefile/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace brimlo {
namespace {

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

int ReadDirectory(const char* path, std::vector<std::string>& names) {
  DIR* dir = ::opendir(path);
  if (dir == nullptr) return -1;
  names.clear();
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return 0;
}

}  // namespace

const Host& PosixHost() {
  static const Host host{
      [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
      [](int directory, const char* name, int flags, mode_t mode) { return ::openat(directory, name, flags, mode); },
      [](int fd, struct stat* st) { return ::fstat(fd, st); },
      [](const char* path, struct stat* st) { return ::stat(path, st); },
      [](int fd, void* buffer, size_t count, off_t offset) { return ::pread(fd, buffer, count, offset); },
      [](int fd, const void* buffer, size_t count, off_t offset) { return ::pwrite(fd, buffer, count, offset); },
      [](int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); },
      [](int fd, const void* buffer, size_t count) { return ::write(fd, buffer, count); },
      [](int fd) { return ::fsync(fd); },
      [](int fd) { return ::close(fd); },
      [](int fromDirectory, const char* from, int toDirectory, const char* to) {
        return ::renameat(fromDirectory, from, toDirectory, to);
      },
      MakeTemporaryAt,
      [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
      [](int directory, const char* name, int flags) { return ::unlinkat(directory, name, flags); },
      ReadDirectory,
  };
  return host;
}

}  // namespace brimlo
