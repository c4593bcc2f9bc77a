#include "platform/windows/handle_writes.h"

#include <algorithm>
#include <cerrno>

namespace brimlo {

int WriteAllBytes(HANDLE handle, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 20));
    if (!WriteFile(handle, bytes.data() + done, want, &written, nullptr) || written == 0) {
      const DWORD error = GetLastError();
      if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return ENOSPC;
      if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED) return EPIPE;
      if (error == ERROR_INVALID_HANDLE) return EBADF;
      return EIO;
    }
    done += written;
  }
  return 0;
}

}  // namespace brimlo
