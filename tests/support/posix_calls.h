#pragma once
// The POSIX file calls the tests make, as another program would, that
// Windows' C runtime lacks, made of its own calls there; elsewhere the
// system's own are used.
#if defined(_WIN32)
#include <io.h>
#include <stdio.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

// pwrite as a seek and a write: a test's descriptor is its own, so the
// moved position troubles nobody.
inline ssize_t pwrite(int fd, const void* buffer, std::size_t count, std::int64_t offset) {
  if (_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  return _write(fd, buffer, static_cast<unsigned>(count));
}

// truncate with a 64-bit size, as 64-bit file offsets give it elsewhere:
// MinGW-w64's own truncate takes a 32-bit one.
#define truncate truncate64
#endif
