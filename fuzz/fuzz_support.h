#pragma once
// What the fuzz targets share: the trap that reports a broken promise, and
// the count of open files a run must leave as it found it.
#include <dirent.h>

#include <cstdio>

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

/// The descriptors the process has open (-1 where it cannot tell): a run
/// must close every file it opened, also when it ends with a runtime error.
inline int OpenDescriptorCount() {
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  int count = 0;
  while (::readdir(fds) != nullptr) ++count;
  ::closedir(fds);
  return count;
}

}  // namespace brimlo::fuzz
