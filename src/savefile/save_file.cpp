#include "savefile/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "base/runtime_error.h"

namespace brimlo {
namespace {

// The window starts here for a position outside it; see save_file.h.
constexpr RecordOffset WindowStartFor(RecordOffset position) {
  const RecordOffset start = position > kSaveWindowLead ? position - kSaveWindowLead : 0;
  return start - start % kSaveWindowAlignment;
}

// The window for a position outside it holds the position, at least the
// lead before it (all bytes before it nearer the start of the file), and at
// least the reach from it on. The start repeats with the alignment, so the
// positions up to the lead and a few aligned blocks after it, and the last
// positions a RecordOffset can hold, cover every case.
constexpr bool WindowFits(RecordOffset position) {
  const RecordOffset start = WindowStartFor(position);
  const RecordOffset before = position - start;
  const RecordOffset lead = position < kSaveWindowLead ? position : kSaveWindowLead;
  return start >= 0 && start % kSaveWindowAlignment == 0 && before >= lead &&
         before < kSaveWindowSize && kSaveWindowSize - before >= kSaveWindowReach;
}

constexpr bool WindowFitsEveryPosition() {
  for (RecordOffset p = 0; p <= kSaveWindowLead + 3 * kSaveWindowAlignment; ++p) {
    if (!WindowFits(p)) return false;
  }
  constexpr RecordOffset last = std::numeric_limits<RecordOffset>::max();
  for (RecordOffset p = last - 3 * kSaveWindowAlignment; p < last; ++p) {
    if (!WindowFits(p)) return false;
  }
  return WindowFits(last);
}

static_assert(WindowFitsEveryPosition(), "every position lies inside the window it loads");

}  // namespace

std::string ParentDirectory(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A channel destroyed while a runtime error unwinds writes nothing more:
// what it still buffers is dropped, as the failure ends the run.
SaveFile::~SaveFile() { Discard(); }

std::string FilePlace(std::string_view operation, const std::string& path, std::int64_t at) {
  return std::string(operation) + " of \"" + PrintableText(path) + "\", byte " + std::to_string(at);
}

void SaveFile::Fail(int code, std::string_view operation, RecordOffset at) const {
  FailRuntime(code, FilePlace(operation, path_, at));
}

void SaveFile::FailErrno(int error, HostOperation kind, std::string_view operation,
                         std::int64_t at) const {
  FailRuntime(HostErrorCode(kind, error), FilePlace(operation, path_, at) + " (" + std::strerror(error) + ")");
}

void SaveFile::RequireOpen(std::string_view operation) const {
  if (fd_ < 0) FailRuntime(103, std::string(operation) + " of a file that is not open");
}

void SaveFile::Open(const std::string& path) {
  if (fd_ >= 0) Close();
  path_ = path;
  position_ = 0;
  DropWritten();
  windowLength_ = 0;
  wrote_ = false;
  const Host& host = *host_;
  // Non-blocking, so that a FIFO or device under a save's name cannot hang
  // the open; anything but a regular file is refused below.
  int fd;
  do {
    fd = host.open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) {
      struct stat parent {};
      if (host.stat(ParentDirectory(path).c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) {
        FailRuntime(kPathNotFound, FilePlace("Open", path, 0) + " (" +
                                       std::strerror(error) + ")");
      }
    }
    FailRuntime(HostErrorCode(HostOperation::kOpen, error),
                FilePlace("Open", path, 0) + " (" + std::strerror(error) + ")");
  }
  struct stat st {};
  if (host.fstat(fd, &st) != 0) {
    const int error = errno;
    host.close(fd);
    FailRuntime(HostErrorCode(HostOperation::kRead, error),
                FilePlace("Open", path, 0) + " (" + std::strerror(error) + ")");
  }
  if (!S_ISREG(st.st_mode)) {
    host.close(fd);
    FailRuntime(kAccessDenied, FilePlace("Open", path, 0) + " (not a regular file)");
  }
  // A file nobody may write is read-only, also for a user (root) whom the
  // system would let write it anyway: the save stays as its owner marked it.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    host.close(fd);
    FailRuntime(kAccessDenied, FilePlace("Open", path, 0) + " (read-only file)");
  }
  if (st.st_size > std::numeric_limits<RecordOffset>::max()) {
    host.close(fd);
    FailRuntime(kAccessDenied, FilePlace("Open", path, 0) + " (file of 2 GiB or more)");
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  mode_ = st.st_mode;
  size_ = static_cast<RecordOffset>(st.st_size);
}

void SaveFile::Close() {
  RequireOpen("Close");
  Flush();
  const int fd = fd_;
  fd_ = -1;
  windowLength_ = 0;
  // A close that fails after writes may have lost them; after reads only, it
  // failed to finish reading.
  if (host_->close(fd) != 0 && errno != EINTR) {
    FailErrno(errno, wrote_ ? HostOperation::kWrite : HostOperation::kRead, "Close", position_);
  }
}

void SaveFile::Discard() {
  if (fd_ < 0) return;
  host_->close(fd_);
  fd_ = -1;
  DropWritten();
  windowLength_ = 0;
}

void SaveFile::Seek(RecordOffset position) {
  RequireOpen("Seek");
  if (position < 0) Fail(kReadPastEnd, "Seek before the start", position);
  position_ = position;
}

// The first bit from `bit` on, before `last`, that is set (written) or clear
// (not written), a word of 64 bits at a time; `last` when there is none.
std::size_t SaveFile::NextBit(std::size_t bit, std::size_t last, bool written) const {
  while (bit < last) {
    const std::uint64_t word = written ? written_[bit / 64] : ~written_[bit / 64];
    const std::uint64_t ahead = word >> (bit % 64);
    if (ahead != 0) return std::min(last, bit + static_cast<std::size_t>(std::countr_zero(ahead)));
    bit = (bit / 64 + 1) * 64;
  }
  return last;
}

// Sends each run of adjacent written bytes to the file, first to last. What
// is written is forgotten once sent, also when a write fails (the failure
// ends the run; nothing of it is sent again).
void SaveFile::Flush() {
  if (dirtyFrom_ >= dirtyTo_) return;
  wrote_ = true;
  try {
    const auto last = static_cast<std::size_t>(dirtyTo_ - windowStart_);
    std::size_t bit = static_cast<std::size_t>(dirtyFrom_ - windowStart_);
    while (bit < last) {
      bit = NextBit(bit, last, true);
      if (bit >= last) break;
      const std::size_t end = NextBit(bit, last, false);
      WriteRun(windowStart_ + static_cast<RecordOffset>(bit), windowStart_ + static_cast<RecordOffset>(end));
      bit = end;
    }
  } catch (...) {
    DropWritten();
    throw;
  }
  DropWritten();
}

void SaveFile::ClearWritten(RecordOffset from, RecordOffset to) {
  if (from >= to) return;
  const auto firstWord = static_cast<std::size_t>(from - windowStart_) / 64;
  const auto lastWord = static_cast<std::size_t>(to - 1 - windowStart_) / 64;
  std::fill(written_.get() + firstWord, written_.get() + lastWord + 1, std::uint64_t{0});
}

void SaveFile::DropWritten() {
  ClearWritten(dirtyFrom_, dirtyTo_);
  dirtyFrom_ = dirtyTo_ = 0;
}

void SaveFile::WriteRun(RecordOffset from, RecordOffset to) {
  const std::uint8_t* data = window_.get() + (from - windowStart_);
  RecordOffset done = 0;
  while (done < to - from) {
    const ssize_t n =
        host_->pwrite(fd_, data + done, static_cast<size_t>(to - from - done), off_t{from} + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno(errno, HostOperation::kWrite, "Write", std::int64_t{from} + done);
    }
    if (n == 0) Fail(kWriteNotTaken, "Write", from + done);
    done += static_cast<RecordOffset>(n);
  }
}

// Writes what is buffered, then reads the window for position from the file;
// a read that fails is reported as the operation's, at its position.
void SaveFile::LoadWindow(RecordOffset position, std::string_view operation) {
  Flush();
  // Its bytes are read before they are used: it needs no zeros, which cost
  // as much as the read for a channel opened for one record.
  if (!window_) {
    window_ = std::make_unique_for_overwrite<std::uint8_t[]>(kSaveWindowSize);
    written_ = std::make_unique<std::uint64_t[]>(kSaveWindowSize / 64);
  }
  const RecordOffset start = WindowStartFor(position);
  windowLength_ = 0;  // no window should the read fail
  RecordOffset got = 0;
  while (got < kSaveWindowSize) {
    const ssize_t n = host_->pread(fd_, window_.get() + got, static_cast<size_t>(kSaveWindowSize - got),
                                        static_cast<off_t>(start) + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno(errno, HostOperation::kRead, operation, position);
    }
    if (n == 0) break;
    got += static_cast<RecordOffset>(n);
  }
  windowStart_ = start;
  // Bytes the file holds past the size this channel knows are not its own.
  windowLength_ = std::clamp<RecordOffset>(size_ - start, 0, got);
}

std::uint8_t SaveFile::ReadByte() {
  RequireOpen("ReadByte");
  if (position_ >= size_) Fail(kReadPastEnd, "ReadByte past the end", position_);
  if (!InWindow(position_)) {
    LoadWindow(position_, "ReadByte");
    // The file is shorter than this channel knows: someone else cut it.
    if (!InWindow(position_)) Fail(kReadPastEnd, "ReadByte past the end", position_);
  }
  const std::uint8_t value = window_[static_cast<size_t>(position_ - windowStart_)];
  ++position_;
  return value;
}

// The fast paths below take bytes the window holds whole and give exactly
// what the byte-by-byte forms give; anything else goes byte by byte, which
// loads windows and fails where it must.

const std::uint8_t* SaveFile::WindowBytesAtPosition(RecordOffset count) const {
  if (position_ < windowStart_ || position_ - windowStart_ > windowLength_ - count) return nullptr;
  return window_.get() + (position_ - windowStart_);
}

std::uint16_t SaveFile::ReadWord() {
  if (const std::uint8_t* bytes = WindowBytesAtPosition(2)) {
    position_ += 2;
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  }
  const std::uint16_t low = ReadByte();
  const std::uint16_t high = ReadByte();
  return static_cast<std::uint16_t>(low | (high << 8));
}

std::int32_t SaveFile::ReadLong() {
  std::uint32_t value = 0;
  if (const std::uint8_t* bytes = WindowBytesAtPosition(4)) {
    position_ += 4;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return static_cast<std::int32_t>(value);
  }
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(ReadByte()) << (8 * i);
  return static_cast<std::int32_t>(value);
}

std::string SaveFile::ReadText() {
  if (const std::uint8_t* first = WindowBytesAtPosition(2)) {
    const auto* end = window_.get() + windowLength_;
    if (const void* zero = std::memchr(first + 1, 0, static_cast<size_t>(end - first - 1))) {
      const auto* terminator = static_cast<const std::uint8_t*>(zero);
      const auto length = std::min<std::ptrdiff_t>(terminator - first, 255);
      position_ += static_cast<RecordOffset>(terminator - first + 1);
      return std::string(reinterpret_cast<const char*>(first), static_cast<size_t>(length));
    }
  }
  std::string text(1, static_cast<char>(ReadByte()));
  for (std::uint8_t b = ReadByte(); b != 0; b = ReadByte()) {
    if (text.size() < 255) text += static_cast<char>(b);
  }
  return text;
}

std::uint8_t* SaveFile::WritableByteAt(RecordOffset position, std::string_view operation) {
  // The byte after it would lie at 2 GiB, which no position can name.
  if (position == std::numeric_limits<RecordOffset>::max()) {
    Fail(kWriteNotTaken, std::string(operation) + " at 2 GiB", position);
  }
  // A window that ends short ends at the end of the file, so a write just
  // after it may grow it while it has room.
  const auto growsWindow = [&] {
    return windowLength_ > 0 && position - windowStart_ == windowLength_ && windowLength_ < kSaveWindowSize;
  };
  if (!InWindow(position) && !growsWindow()) {
    // The window a write lands in is read first: a failure there is a read's.
    LoadWindow(position, "Read");
    if (!InWindow(position) && !growsWindow()) {
      // Past the end of the file (LoadWindow wrote what was buffered): a
      // window of its own starts at the position.
      windowStart_ = position;
      windowLength_ = 0;
    }
  }
  const RecordOffset index = position - windowStart_;
  if (index == windowLength_) ++windowLength_;
  MarkWritten(position, position + 1);
  size_ = std::max(size_, position + 1);
  return window_.get() + index;
}

void SaveFile::WriteByte(std::uint8_t value) {
  RequireOpen("WriteByte");
  *WritableByteAt(position_, "WriteByte") = value;
  ++position_;
}

std::uint8_t* SaveFile::WindowBytesToWrite(RecordOffset count) {
  if (position_ < windowStart_ || position_ - windowStart_ > windowLength_ - count) return nullptr;
  MarkWritten(position_, position_ + count);
  return window_.get() + (position_ - windowStart_);
}

void SaveFile::MarkWritten(RecordOffset from, RecordOffset to) {
  for (auto bit = static_cast<std::size_t>(from - windowStart_); bit < static_cast<std::size_t>(to - windowStart_);
       ++bit) {
    written_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  if (dirtyFrom_ >= dirtyTo_) {
    dirtyFrom_ = from;
    dirtyTo_ = to;
  } else {
    dirtyFrom_ = std::min(dirtyFrom_, from);
    dirtyTo_ = std::max(dirtyTo_, to);
  }
}

void SaveFile::WriteWord(std::uint16_t value) {
  if (std::uint8_t* bytes = WindowBytesToWrite(2)) {
    bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    position_ += 2;
    return;
  }
  WriteByte(static_cast<std::uint8_t>(value & 0xFF));
  WriteByte(static_cast<std::uint8_t>(value >> 8));
}

void SaveFile::WriteLong(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  if (std::uint8_t* bytes = WindowBytesToWrite(4)) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    position_ += 4;
    return;
  }
  for (int i = 0; i < 4; ++i) WriteByte(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void SaveFile::WriteText(std::string_view text, int width) {
  const auto length = static_cast<RecordOffset>(text.size());
  const RecordOffset padded = std::max<RecordOffset>(length, width + 1);
  if (padded <= kSaveWindowSize) {
    if (std::uint8_t* bytes = WindowBytesToWrite(padded)) {
      std::memcpy(bytes, text.data(), text.size());
      std::memset(bytes + length, 0, static_cast<size_t>(padded - length));
      position_ += padded;
      return;
    }
  }
  for (char c : text) WriteByte(static_cast<std::uint8_t>(c));
  for (auto n = static_cast<int>(text.size()); n < width + 1; ++n) WriteByte(0);
}

std::int32_t SaveFile::ReadBlock(RecordOffset position, std::uint8_t* out, std::int32_t count) {
  RequireOpen("ReadBlock");
  Flush();
  return ReadShared(position, out, count);
}

std::int32_t SaveFile::ReadShared(RecordOffset position, std::uint8_t* out, std::int32_t count) const {
  RequireOpen("ReadBlock");
  std::int32_t got = 0;
  while (got < count) {
    const ssize_t n = host_->pread(fd_, out + got, static_cast<size_t>(count - got),
                                        static_cast<off_t>(position) + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno(errno, HostOperation::kRead, "ReadBlock", std::int64_t{position} + got);
    }
    if (n == 0) break;
    got += static_cast<std::int32_t>(n);
  }
  return got;
}

}  // namespace brimlo

namespace brimlo {

FileIdentity SaveFile::Identity(std::string_view operation) {
  RequireOpen(operation);
  Flush();
  struct stat st {};
  if (host_->fstat(fd_, &st) != 0) FailErrno(errno, HostOperation::kRead, operation, position_);
#if defined(__APPLE__)
  const struct timespec& modified = st.st_mtimespec;
#else
  const struct timespec& modified = st.st_mtim;
#endif
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, modified.tv_sec, modified.tv_nsec};
}

}  // namespace brimlo
