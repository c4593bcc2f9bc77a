#pragma once
// What the fuzz targets share: the trap that reports a broken promise, and
// one scratch file per process that a target rewrites for every input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace brimlo::fuzz {

[[noreturn]] inline void Violation() { __builtin_trap(); }
inline void Require(bool holds) {
  if (!holds) Violation();
}

/// The same, saying which promise broke.
[[noreturn]] inline void Violated(const char* what) {
  std::fprintf(stderr, "broken: %s\n", what);
  __builtin_trap();
}

#define FUZZ_CHECK(condition, what)                 \
  do {                                              \
    if (!(condition)) ::brimlo::fuzz::Violated(what); \
  } while (false)

/// A file of the process's own, made on the first call. libFuzzer ends a run
/// without exit handlers, so the file is unlinked at once and named through
/// /proc/self/fd where there is one; elsewhere it keeps its name (from stem)
/// and is removed at a normal exit.
inline std::string MakeScratchFile(const std::string& stem) {
  std::string name = "/tmp/" + stem + "_XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) std::abort();
  const std::string open = "/proc/self/fd/" + std::to_string(fd);
  if (access(open.c_str(), R_OK | W_OK) == 0) {
    unlink(name.c_str());
    return open;  // the descriptor stays open for the whole process
  }
  close(fd);
  static std::vector<std::string> made;
  if (made.empty()) std::atexit([] {
    for (const std::string& path : made) unlink(path.c_str());
  });
  made.push_back(name);
  return name;
}

/// Replaces the file's contents with bytes.
inline void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

inline std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) std::abort();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  return bytes;
}

}  // namespace brimlo::fuzz
