/*
 * Carries out the save's opening, reading, writing and closing through the host's calls, and turns
 * each failure into a runtime error naming the operation, path and byte. Open keeps a descriptor
 * only once the file has passed each check, and reading, writing and closing need that descriptor.
 * ReadAt and WriteAt work at explicit offsets and leave in position_ the byte that a failure in
 * Identity or Close names. wrote_ decides whether a failed close counts as a write's failure or a
 * read's.
 */
#include "savefile/save_file.h"

#include <cerrno>
#include <limits>

#include "base/runtime_error.h"

namespace brimlo {

std::string FilePlace(std::string_view operation, const std::string& path, std::int64_t at) {
  return std::string(operation) + " of \"" + PrintableText(path) + "\", byte " + std::to_string(at);
}

void FailAtFile(int code, std::string_view operation, const std::string& path, std::int64_t at,
                const std::string& why) {
  FailRuntime(code, FilePlace(operation, path, at) + " (" + why + ")");
}

std::string ParentDirectory(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // For "/X" the cut below would give an empty string, not the root.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int OpenRegularFile(const Host& host, const std::string& path, OpenFor purpose, FileStatus& status) {
  // Anything but a regular file is refused below.
  const int fd = Retried([&] { return host.open(path.c_str(), purpose); });
  if (fd < 0) {
    // Copied at once: the host calls that follow may overwrite errno.
    const int error = errno;
    if (error == ENOENT) {
      // ENOENT comes for a missing file and a missing directory alike. For "a/b" this looks at
      // "a": if it is no directory the code is kPathNotFound, otherwise the error keeps its own
      // code.
      FileStatus parent;
      if (Retried([&] { return host.stat(ParentDirectory(path).c_str(), parent); }) != 0 ||
          parent.kind != FileKind::kDirectory) {
        FailAtFile(kPathNotFound, "Open", path, 0, HostErrorText(error));
      }
    }
    FailAtFile(HostErrorCode(HostOperation::kOpen, error), "Open", path, 0, HostErrorText(error));
  }
  // Asked of the descriptor, so the status is that of the file opened even if the path is renamed
  // meanwhile.
  if (Retried([&] { return host.fstat(fd, status); }) != 0) {
    const int error = errno;
    host.close(fd);
    FailAtFile(HostErrorCode(HostOperation::kRead, error), "Open", path, 0, HostErrorText(error));
  }
  if (status.kind != FileKind::kRegular) {
    host.close(fd);
    FailAtFile(kAccessDenied, "Open", path, 0, "not a regular file");
  }
  return fd;
}

void SaveFile::Open() {
  FileStatus st;
  const int fd = OpenRegularFile(host_, path_, OpenFor::kReadingAndWriting, st);
  // A file nobody may write is read-only, also for a user (root) whom the
  // system would let write it anyway: the save stays as its owner marked it.
  if (st.readOnly) {
    host_.close(fd);
    FailAtFile(kAccessDenied, "Open", path_, 0, "read-only file");
  }
  // A size of 2147483647 still passes, so the narrowing cast below loses nothing.
  if (st.size > std::numeric_limits<RecordOffset>::max()) {
    host_.close(fd);
    FailAtFile(kAccessDenied, "Open", path_, 0, "file of 2 GiB or more");
  }
  // Set only after the last check: a refused file, closed above, never reaches Discard.
  fd_ = fd;
  size_ = static_cast<RecordOffset>(st.size);
  permissions_ = st.permissions;
  position_ = 0;
  wrote_ = false;
}

FileIdentity SaveFile::Identity(std::string_view operation) const {
  FileStatus st;
  if (Retried([&] { return host_.fstat(fd_, st); }) != 0) {
    const int error = errno;
    FailAtFile(HostErrorCode(HostOperation::kRead, error), operation, path_, position_, HostErrorText(error));
  }
  return FileIdentity{st.device, st.file, st.size, st.modifiedSeconds, st.modifiedNanoseconds};
}

std::int32_t SaveFile::ReadAt(RecordOffset at, std::uint8_t* out, std::int32_t count, std::string_view operation) {
  std::int32_t got = 0;
  // One call may give fewer bytes than asked: of 10, a first read of 6 leaves 4 to fetch at at +
  // 6.
  while (got < count) {
    const ssize_t n = Retried([&] {
      return host_.pread(fd_, out + got, static_cast<size_t>(count - got), std::int64_t{at} + got);
    });
    if (n < 0) {
      const int error = errno;
      FailAtFile(HostErrorCode(HostOperation::kRead, error), operation, path_, std::int64_t{at} + got,
                 HostErrorText(error));
    }
    // The end of the file is no failure; the caller sees it as a short count.
    if (n == 0) break;
    got += static_cast<std::int32_t>(n);
  }
  position_ = std::int64_t{at} + got;
  return got;
}

void SaveFile::WriteAt(RecordOffset at, const std::uint8_t* bytes, std::int32_t count) {
  // The byte after the last would lie at 2 GiB, which no position can name.
  constexpr RecordOffset kLast = std::numeric_limits<RecordOffset>::max();
  // Subtracting avoids overflow: at 2147483640 there is room for 7 bytes, so a count of 8 is
  // refused before any byte is sent.
  if (count > kLast - at) FailRuntime(kWriteNotTaken, FilePlace("WriteByte at 2 GiB", path_, kLast));
  // Set before the first call, so that a write that fails still counts as sent.
  wrote_ = true;
  std::int32_t done = 0;
  while (done < count) {
    const ssize_t n = Retried([&] {
      return host_.pwrite(fd_, bytes + done, static_cast<size_t>(count - done), std::int64_t{at} + done);
    });
    if (n < 0) {
      const int error = errno;
      FailAtFile(HostErrorCode(HostOperation::kWrite, error), "Write", path_, std::int64_t{at} + done,
                 HostErrorText(error));
    }
    // Without this, a host that takes no bytes would keep the loop running forever.
    if (n == 0) FailRuntime(kWriteNotTaken, FilePlace("Write", path_, std::int64_t{at} + done));
    done += static_cast<std::int32_t>(n);
  }
  position_ = std::int64_t{at} + count;
}

void SaveFile::Close() {
  const int fd = fd_;
  // Cleared first: if Close throws, the destructor must not close the same number again, which may
  // by then belong to another file.
  fd_ = -1;
  // An interrupted close has closed the file all the same.
  if (host_.close(fd) != 0 && errno != EINTR) {
    const int error = errno;
    FailAtFile(HostErrorCode(wrote_ ? HostOperation::kWrite : HostOperation::kRead, error), "Close", path_,
               position_, HostErrorText(error));
  }
}

void SaveFile::Discard() {
  if (fd_ < 0) return;
  host_.close(fd_);
  fd_ = -1;
}

}  // namespace brimlo
