#include "savefile/host_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "base/runtime_error.h"
#include "savefile/save_file.h"

namespace brimlo {
namespace {


// A failure that means nothing has the name: a missing entry, or a file
// where a directory on the way should be.
bool NamesNothing(int error) { return error == ENOENT || error == ENOTDIR; }

[[noreturn]] void FailGameDirectory(int code, const std::string& directory, int error) {
  FailRuntime(code, "Open of the game directory \"" + PrintableText(directory) + "\" (" + HostErrorText(error) + ")");
}

// The status of what path names, or false when nothing has that name; any
// other failure ends the run.
bool StatusOfPath(const Host& host, const std::string& path, FileStatus& status) {
  if (Retried([&] { return host.stat(path.c_str(), status); }) == 0) return true;
  const int error = errno;
  if (NamesNothing(error)) return false;
  FailAtFile(HostErrorCode(HostOperation::kOpen, error), "Open", path, 0, HostErrorText(error));
}

// Closes the descriptor when it goes, also as a runtime error unwinds.
struct ClosedOnExit {
  const Host& host;
  int fd;
  ~ClosedOnExit() { host.close(fd); }
};

}  // namespace

// Folds only A to Z, whatever the locale; bytes above 0x7F must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string ReadSaveName(const Host& host, const std::string& path) {
  FileStatus st;
  const ClosedOnExit closer{host, OpenRegularFile(host, path, OpenFor::kReading, st)};
  std::string name;
  char buffer[4096];
  for (;;) {
    const ssize_t got = Retried([&] {
      return host.pread(closer.fd, buffer, sizeof buffer, static_cast<std::int64_t>(name.size()));
    });
    if (got < 0) {
      const int error = errno;
      FailAtFile(HostErrorCode(HostOperation::kRead, error), "ReadByte", path, static_cast<std::int64_t>(name.size()),
                 HostErrorText(error));
    }
    if (got == 0) return name;
    const char* end = static_cast<const char*>(std::memchr(buffer, 0, static_cast<std::size_t>(got)));
    if (end != nullptr) return name.append(buffer, static_cast<std::size_t>(end - buffer));
    name.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string GivenGameDirectory(const Host& host, const std::string& argument) {
  // A relative directory stays relative, so the paths opened below it work
  // however long the current directory's own path is.
  std::string directory = argument;
  FileStatus st;
  if (Retried([&] { return host.stat(directory.c_str(), st); }) != 0) {
    const int error = errno;
    FailGameDirectory(NamesNothing(error) ? kPathNotFound : HostErrorCode(HostOperation::kOpen, error), directory,
                      error);
  }
  if (st.kind != FileKind::kDirectory) FailGameDirectory(kPathNotFound, directory, ENOTDIR);
#if defined(_WIN32)
  // "C:\Games\DAGGER\" ends in a separator too.
  const bool endsInSeparator = directory.back() == '/' || directory.back() == '\\';
#else
  const bool endsInSeparator = directory.back() == '/';
#endif
  if (!endsInSeparator) directory += '/';
  return directory;
}

std::vector<std::string> DirectoryNames(const Host& host, const std::string& directory) {
  const std::string listed = directory.empty() ? "." : directory;
  std::vector<std::string> names;
  if (Retried([&] { return host.readDirectory(listed.c_str(), names); }) != 0) {
    const int error = errno;
    // No such directory: its entries keep their own names, and are missing too.
    if (!NamesNothing(error)) {
      FailAtFile(HostErrorCode(HostOperation::kOpen, error), "ReadDirectory", listed, 0, HostErrorText(error));
    }
    names.clear();
  }
  return names;
}

std::string EntryNamed(const std::vector<std::string>& names, std::string_view name) {
  std::string found;
  for (const std::string& entryName : names) {
    if (!SameIgnoringCase(entryName, name)) continue;
    if (entryName == name) return entryName;
    if (found.empty() || entryName < found) found = entryName;
  }
  return found.empty() ? std::string(name) : found;
}

std::string ResolveEntry(const Host& host, const std::string& directory, std::string_view name) {
  return directory + EntryNamed(DirectoryNames(host, directory), name);
}

std::string SlotFilePath(const Host& host, const std::string& gameDirectory, int slot, std::string_view fileName) {
  const std::string slotDirectory = ResolveEntry(host, gameDirectory, "save" + std::to_string(slot)) + "/";
  return ResolveEntry(host, slotDirectory, fileName);
}

bool FileExists(const Host& host, const std::string& path) {
  FileStatus st;
  return StatusOfPath(host, path, st);
}

SaveFileCheck CheckSaveFile(const Host& host, const std::string& path) {
  FileStatus st;
  if (!StatusOfPath(host, path, st) || st.kind != FileKind::kRegular) return SaveFileCheck::kMissing;
  if (st.size > std::numeric_limits<std::int32_t>::max()) return SaveFileCheck::kTooLarge;
  return SaveFileCheck::kUsable;
}

}  // namespace brimlo
