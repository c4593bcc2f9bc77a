/*
 * Turns a game directory and a slot number into host paths, and tests or reads the files there,
 * all through the Host passed in. GivenGameDirectory supplies the trailing separator that
 * ResolveEntry needs, since it joins by plain concatenation. SlotFilePath calls ResolveEntry
 * twice, for the slot directory and then for the file in it. A lookup without a match is no error
 * here; it shows when the path is used.
 */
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

// Folds only A to Z, whatever the locale; bytes above 0x7F must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

[[noreturn]] void FailNameFile(int code, const std::string& path, const char* operation, long long at,
                               const std::string& why) {
  FailRuntime(code, FilePlace(operation, path, at) + " (" + why + ")");
}

// Closes the descriptor when it goes, also as a runtime error unwinds.
struct ClosedOnExit {
  const Host& host;
  int fd;
  ~ClosedOnExit() { host.close(fd); }
};

}  // namespace

std::string ReadSaveName(const Host& host, const std::string& path) {
  // Anything but a regular file is refused below.
  int fd;
  do {
    fd = host.open(path.c_str(), OpenFor::kReading);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Saved first, since the stat below may overwrite errno.
    const int error = errno;
    FileStatus parent;
    // ENOENT alone does not tell a missing file from a missing directory, so the parent decides.
    if (error == ENOENT && (host.stat(ParentDirectory(path).c_str(), parent) != 0 || parent.kind != FileKind::kDirectory)) {
      FailNameFile(kPathNotFound, path, "Open", 0, HostErrorText(error));
    }
    FailNameFile(HostErrorCode(HostOperation::kOpen, error), path, "Open", 0, HostErrorText(error));
  }
  const ClosedOnExit closer{host, fd};
  FileStatus st;
  if (host.fstat(fd, st) != 0) FailNameFile(HostErrorCode(HostOperation::kRead, errno), path, "Open", 0, HostErrorText(errno));
  // Tested on the open descriptor, not the path, so the answer holds for the very file read below.
  if (st.kind != FileKind::kRegular) FailNameFile(kAccessDenied, path, "Open", 0, "not a regular file");

  std::string name;
  char buffer[4096];
  for (;;) {
    const ssize_t got = host.read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      // No zero byte has turned up yet, so the name's length is also the file position of the
      // failed read: 4096 after one full buffer.
      FailNameFile(HostErrorCode(HostOperation::kRead, errno), path, "ReadByte", static_cast<long long>(name.size()),
                   HostErrorText(errno));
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
  if (host.stat(directory.c_str(), st) != 0) {
    FailRuntime(kPathNotFound, "Open of the game directory \"" + PrintableText(directory) + "\" (" +
                                   HostErrorText(errno) + ")");
  }
  if (st.kind != FileKind::kDirectory) {
    FailRuntime(kPathNotFound, "Open of the game directory \"" + PrintableText(directory) + "\" (" +
                                   HostErrorText(ENOTDIR) + ")");
  }
#if defined(_WIN32)
  // "C:\Games\DAGGER\" ends in a separator too.
  const bool endsInSeparator = directory.back() == '/' || directory.back() == '\\';
#else
  const bool endsInSeparator = directory.back() == '/';
#endif
  if (!endsInSeparator) directory += '/';
  return directory;
}

std::string ResolveEntry(const Host& host, const std::string& directory, std::string_view name) {
  std::string found;
  std::vector<std::string> names;
  // An empty directory is listed as "." but adds no prefix to the result. A failed listing counts
  // as no match.
  if (host.readDirectory(directory.empty() ? "." : directory.c_str(), names) == 0) {
    for (const std::string& entryName : names) {
      if (!SameIgnoringCase(entryName, name)) continue;
      if (entryName == name) {
        found = entryName;
        break;
      }
      // Listing order is not fixed, so the smallest match is kept: of "Save2" and "SAVE2", the
      // latter, as 'A' sorts before 'a'. The loop goes on because an exact match may still come.
      if (found.empty() || entryName < found) found = entryName;
    }
  }
  return directory + (found.empty() ? std::string(name) : found);
}

std::string SlotFilePath(const Host& host, const std::string& gameDirectory, int slot, std::string_view fileName) {
  const std::string slotDirectory = ResolveEntry(host, gameDirectory, "save" + std::to_string(slot)) + "/";
  return ResolveEntry(host, slotDirectory, fileName);
}

bool FileExists(const Host& host, const std::string& path) {
  FileStatus st;
  // Any stat failure counts as absent, not just ENOENT.
  return host.stat(path.c_str(), st) == 0;
}

SaveFileCheck CheckSaveFile(const Host& host, const std::string& path) {
  FileStatus st;
  if (host.stat(path.c_str(), st) != 0 || st.kind != FileKind::kRegular) return SaveFileCheck::kMissing;
  // The limit itself passes: 2147483647 bytes are usable, 2147483648 too large.
  if (st.size > std::numeric_limits<std::int32_t>::max()) return SaveFileCheck::kTooLarge;
  return SaveFileCheck::kUsable;
}

}  // namespace brimlo
