#include "savefile/host_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "base/runtime_error.h"

namespace brimlo {
namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string CurrentGameDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      FailRuntime(kPathNotFound, std::string("finding the current directory (") + std::strerror(errno) + ")");
    }
    buffer.resize(buffer.size() * 2);
  }
  std::string directory(buffer.data());
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

std::string GivenGameDirectory(const std::string& argument) {
  std::string directory = argument.starts_with('/') ? argument : CurrentGameDirectory() + argument;
  struct stat st {};
  if (::stat(directory.c_str(), &st) != 0) {
    FailRuntime(kPathNotFound, "Open of the game directory \"" + PrintableText(directory) + "\" (" +
                                   std::strerror(errno) + ")");
  }
  if (!S_ISDIR(st.st_mode)) {
    FailRuntime(kPathNotFound, "Open of the game directory \"" + PrintableText(directory) + "\" (" +
                                   std::strerror(ENOTDIR) + ")");
  }
  if (directory.back() != '/') directory += '/';
  return directory;
}

std::string ResolveEntry(const std::string& directory, std::string_view name) {
  std::string found;
  if (DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view entryName = entry->d_name;
      if (!SameIgnoringCase(entryName, name)) continue;
      if (entryName == name) {
        found = entryName;
        break;
      }
      if (found.empty() || entryName < found) found = entryName;
    }
    ::closedir(dir);
  }
  return directory + (found.empty() ? std::string(name) : found);
}

std::string SlotFilePath(const std::string& gameDirectory, int slot, std::string_view fileName) {
  const std::string slotDirectory = ResolveEntry(gameDirectory, "save" + std::to_string(slot)) + "/";
  return ResolveEntry(slotDirectory, fileName);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

SaveFileCheck CheckSaveFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return SaveFileCheck::kMissing;
  if (st.st_size > std::numeric_limits<std::int32_t>::max()) return SaveFileCheck::kTooLarge;
  return SaveFileCheck::kUsable;
}

}  // namespace brimlo
