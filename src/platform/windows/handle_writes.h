#pragma once
// Bytes written whole to a Win32 handle (a file, a pipe, a console), and a
// failure told in the words a POSIX system has for it.
#include <windows.h>

#include <string_view>

namespace brimlo {

/// Writes every byte to `handle`, a piece at a time. Returns 0, or why the
/// system did not take them as an errno value: ENOSPC for a full disk,
/// EPIPE for a pipe that nobody reads any more, EBADF for a handle that is
/// not open, else EIO.
int WriteAllBytes(HANDLE handle, std::string_view bytes);

}  // namespace brimlo
