#include "savefile/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "base/runtime_error.h"

namespace brimlo {
namespace {

constexpr RecordOffset kWindowSize = 64 * 1024;
constexpr RecordOffset kWindowLead = 8 * 1024;  // room before a position, for fields before an anchor

std::string ParentDirectory(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

// Every open channel, so that a write through one is seen by reads through
// another on the same file: before a channel writes, the others flush and
// forget their buffered windows; before a channel reads from the file, the
// others flush. At most one channel on a file holds unwritten bytes.
struct SaveFileRegistry {
  static std::vector<SaveFile*>& Open() {
    static std::vector<SaveFile*> files;
    return files;
  }
  static void Add(SaveFile* file) { Open().push_back(file); }
  static void Remove(SaveFile* file) { std::erase(Open(), file); }
  static void FlushOthers(const SaveFile& self, std::string_view operation) {
    for (SaveFile* other : Open()) {
      if (other != &self && other->device_ == self.device_ && other->inode_ == self.inode_) {
        other->Flush(operation);
      }
    }
  }
  static void InvalidateOthers(const SaveFile& self, std::string_view operation) {
    for (SaveFile* other : Open()) {
      if (other != &self && other->device_ == self.device_ && other->inode_ == self.inode_) {
        other->Flush(operation);
        other->DropWindow();
        other->size_ = std::max(other->size_, self.size_);
      }
    }
  }
};

SaveFile::~SaveFile() {
  if (fd_ < 0) return;
  // A channel destroyed while a runtime error unwinds writes nothing more:
  // what it still buffers is dropped, as the failure ends the run.
  SaveFileRegistry::Remove(this);
  ::close(fd_);
}

void SaveFile::Fail(int code, std::string_view operation, RecordOffset at) const {
  FailRuntime(code, std::string(operation) + " of \"" + PrintableText(path_) + "\", byte " +
                        std::to_string(at));
}

void SaveFile::FailErrno(int error, bool forWrite, std::string_view operation,
                         RecordOffset at) const {
  FailRuntime(DosCodeForErrno(error, forWrite),
              std::string(operation) + " of \"" + PrintableText(path_) + "\", byte " +
                  std::to_string(at) + " (" + std::strerror(error) + ")");
}

void SaveFile::RequireOpen(std::string_view operation) const {
  if (fd_ < 0) FailRuntime(103, std::string(operation) + " of a file that is not open");
}

void SaveFile::Open(const std::string& path) {
  if (fd_ >= 0) Close();
  path_ = path;
  position_ = 0;
  windowLength_ = 0;
  dirtyFrom_ = dirtyTo_ = 0;
  // Non-blocking, so that a FIFO or device under a save's name cannot hang
  // the open; anything but a regular file is refused below.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) {
      struct stat parent {};
      if (::stat(ParentDirectory(path).c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) {
        FailRuntime(kPathNotFound, "Open of \"" + PrintableText(path) + "\", byte 0 (" +
                                       std::strerror(error) + ")");
      }
    }
    FailRuntime(DosCodeForErrno(error, false),
                "Open of \"" + PrintableText(path) + "\", byte 0 (" + std::strerror(error) + ")");
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    FailRuntime(DosCodeForErrno(error, false),
                "Open of \"" + PrintableText(path) + "\", byte 0 (" + std::strerror(error) + ")");
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    FailRuntime(kAccessDenied, "Open of \"" + PrintableText(path) + "\", byte 0 (not a regular file)");
  }
  // A file nobody may write is read-only, also for a user (root) whom the
  // system would let write it anyway: the save stays as its owner marked it.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    ::close(fd);
    FailRuntime(kAccessDenied, "Open of \"" + PrintableText(path) + "\", byte 0 (read-only file)");
  }
  if (st.st_size > std::numeric_limits<RecordOffset>::max()) {
    ::close(fd);
    FailRuntime(kAccessDenied, "Open of \"" + PrintableText(path) + "\", byte 0 (file of 2 GiB or more)");
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  device_ = static_cast<std::uint64_t>(st.st_dev);
  inode_ = static_cast<std::uint64_t>(st.st_ino);
  size_ = static_cast<RecordOffset>(st.st_size);
  SaveFileRegistry::Add(this);
}

void SaveFile::Close() {
  RequireOpen("Close");
  Flush("Close");
  SaveFileRegistry::Remove(this);
  const int fd = fd_;
  fd_ = -1;
  windowLength_ = 0;
  if (::close(fd) != 0 && errno != EINTR) FailErrno(errno, true, "Close", position_);
}

void SaveFile::Seek(RecordOffset position) {
  RequireOpen("Seek");
  if (position < 0) Fail(kReadPastEnd, "Seek before the start", position);
  position_ = position;
}

void SaveFile::Flush(std::string_view operation) {
  if (dirtyFrom_ >= dirtyTo_) return;
  const RecordOffset from = dirtyFrom_;
  const RecordOffset to = dirtyTo_;
  dirtyFrom_ = dirtyTo_ = 0;
  const std::uint8_t* data = window_.data() + (from - windowStart_);
  RecordOffset done = 0;
  while (done < to - from) {
    const ssize_t n = ::pwrite(fd_, data + done, static_cast<size_t>(to - from - done), from + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno(errno, true, operation, from + done);
    }
    if (n == 0) Fail(kWriteNotTaken, operation, from + done);
    done += static_cast<RecordOffset>(n);
  }
}

void SaveFile::LoadWindow(RecordOffset position, std::string_view operation) {
  Flush(operation);
  SaveFileRegistry::FlushOthers(*this, operation);
  window_.resize(kWindowSize);
  RecordOffset start = std::max<RecordOffset>(0, position - kWindowLead);
  start -= start % 4096;
  RecordOffset got = 0;
  while (got < kWindowSize) {
    const ssize_t n = ::pread(fd_, window_.data() + got, static_cast<size_t>(kWindowSize - got),
                              static_cast<off_t>(start) + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno(errno, false, operation, start + got);
    }
    if (n == 0) break;
    got += static_cast<RecordOffset>(n);
  }
  windowStart_ = start;
  windowLength_ = got;
}

std::uint8_t SaveFile::ReadByte() {
  RequireOpen("ReadByte");
  if (position_ >= size_) Fail(kReadPastEnd, "ReadByte past the end", position_);
  if (position_ < windowStart_ || position_ >= windowStart_ + windowLength_) {
    LoadWindow(position_, "ReadByte");
    if (position_ >= windowStart_ + windowLength_) Fail(kReadPastEnd, "ReadByte past the end", position_);
  }
  const std::uint8_t value = window_[static_cast<size_t>(position_ - windowStart_)];
  ++position_;
  return value;
}

std::uint16_t SaveFile::ReadWord() {
  const std::uint16_t low = ReadByte();
  const std::uint16_t high = ReadByte();
  return static_cast<std::uint16_t>(low | (high << 8));
}

std::int32_t SaveFile::ReadLong() {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(ReadByte()) << (8 * i);
  return static_cast<std::int32_t>(value);
}

std::string SaveFile::ReadText() {
  std::string text(1, static_cast<char>(ReadByte()));
  for (std::uint8_t b = ReadByte(); b != 0; b = ReadByte()) {
    if (text.size() < 255) text += static_cast<char>(b);
  }
  return text;
}

std::uint8_t* SaveFile::WritableByteAt(RecordOffset position, std::string_view operation) {
  SaveFileRegistry::InvalidateOthers(*this, operation);
  const bool inWindow = position >= windowStart_ && position < windowStart_ + windowLength_;
  const bool extendsWindow = windowLength_ > 0 && position == windowStart_ + windowLength_ &&
                             windowLength_ < kWindowSize;
  if (!inWindow && !extendsWindow) {
    LoadWindow(position, operation);
    if (position > windowStart_ + windowLength_ || position - windowStart_ >= kWindowSize) {
      // Past the end of the file: write what is buffered, then start a window here.
      Flush(operation);
      windowStart_ = position;
      windowLength_ = 0;
    }
  }
  const RecordOffset index = position - windowStart_;
  if (index == windowLength_) ++windowLength_;
  if (dirtyFrom_ >= dirtyTo_) {
    dirtyFrom_ = position;
    dirtyTo_ = position + 1;
  } else {
    dirtyFrom_ = std::min(dirtyFrom_, position);
    dirtyTo_ = std::max(dirtyTo_, position + 1);
  }
  size_ = std::max(size_, position + 1);
  return window_.data() + index;
}

void SaveFile::WriteByte(std::uint8_t value) {
  RequireOpen("WriteByte");
  *WritableByteAt(position_, "WriteByte") = value;
  ++position_;
}

void SaveFile::WriteWord(std::uint16_t value) {
  WriteByte(static_cast<std::uint8_t>(value & 0xFF));
  WriteByte(static_cast<std::uint8_t>(value >> 8));
}

void SaveFile::WriteLong(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) WriteByte(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void SaveFile::WriteText(std::string_view text, int width) {
  for (char c : text) WriteByte(static_cast<std::uint8_t>(c));
  for (auto n = static_cast<int>(text.size()); n < width + 1; ++n) WriteByte(0);
}

std::int32_t SaveFile::ReadBlock(RecordOffset position, std::uint8_t* out, std::int32_t count) {
  RequireOpen("ReadBlock");
  Flush("ReadBlock");
  SaveFileRegistry::FlushOthers(*this, "ReadBlock");
  std::int32_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd_, out + got, static_cast<size_t>(count - got),
                              static_cast<off_t>(position) + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno(errno, false, "ReadBlock", position + got);
    }
    if (n == 0) break;
    got += static_cast<std::int32_t>(n);
  }
  return got;
}

}  // namespace brimlo
