#include "savefile/save_file.h"


#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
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

void FailAtFile(int code, std::string_view operation, const std::string& path, std::int64_t at,
                const std::string& why) {
  FailRuntime(code, FilePlace(operation, path, at) + " (" + why + ")");
}

int OpenRegularFile(const Host& host, const std::string& path, OpenFor purpose, FileStatus& status) {
  // Anything but a regular file is refused below.
  const int fd = Retried([&] { return host.open(path.c_str(), purpose); });
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) {
      FileStatus parent;
      if (Retried([&] { return host.stat(ParentDirectory(path).c_str(), parent); }) != 0 ||
          parent.kind != FileKind::kDirectory) {
        FailAtFile(kPathNotFound, "Open", path, 0, HostErrorText(error));
      }
    }
    FailAtFile(HostErrorCode(HostOperation::kOpen, error), "Open", path, 0, HostErrorText(error));
  }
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

void SaveFile::Fail(int code, std::string_view operation, RecordOffset at) const {
  FailRuntime(code, FilePlace(operation, path_, at));
}

void SaveFile::FailErrno(int error, HostOperation kind, std::string_view operation,
                         std::int64_t at) const {
  FailAtFile(HostErrorCode(kind, error), operation, path_, at, HostErrorText(error));
}

void SaveFile::RequireOpen(std::string_view operation) const {
  if (fd_ < 0) FailRuntime(103, std::string(operation) + " of a file that is not open");
}

void SaveFile::Open(const std::string& path) {
  if (fd_ >= 0) Close();
  path_ = path;
  position_ = 0;
  DropGathered();
  windowLength_ = 0;
  wrote_ = false;
  const Host& host = *host_;
  FileStatus st;
  const int fd = OpenRegularFile(host, path, OpenFor::kReadingAndWriting, st);
  // A file nobody may write is read-only, also for a user (root) whom the
  // system would let write it anyway: the save stays as its owner marked it.
  if (st.readOnly) {
    host.close(fd);
    FailAtFile(kAccessDenied, "Open", path, 0, "read-only file");
  }
  if (st.size > std::numeric_limits<RecordOffset>::max()) {
    host.close(fd);
    FailAtFile(kAccessDenied, "Open", path, 0, "file of 2 GiB or more");
  }
  fd_ = fd;
  permissions_ = st.permissions;
  size_ = static_cast<RecordOffset>(st.size);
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
  DropGathered();
  windowLength_ = 0;
}

void SaveFile::Seek(RecordOffset position) {
  RequireOpen("Seek");
  if (position < 0) Fail(kReadPastEnd, "Seek before the start", position);
  position_ = position;
}

// Sends the gathered runs to the file in one batch, as runs of adjacent
// written bytes in file order, each byte as the last write left it. What is
// sent is forgotten, also when a write fails (the failure ends the run;
// nothing of it is sent again).
void SaveFile::Flush() {
  // What the gate asks of the file (its identity) finds nothing written.
  if (gathered_.empty() || gating_) return;
  if (gate_) {
    gating_ = true;
    try {
      std::exchange(gate_, nullptr)();
    } catch (...) {
      gating_ = false;
      Discard();
      throw;
    }
    gating_ = false;
  }
  wrote_ = true;
  // Where each run's bytes begin in gatheredBytes_.
  std::vector<std::size_t> from(gathered_.size());
  bool ascending = true;
  for (std::size_t i = 0, at = 0; i < gathered_.size(); at += static_cast<std::size_t>(gathered_[i].count), ++i) {
    from[i] = at;
    if (i > 0 && gathered_[i].at < gathered_[i - 1].at + gathered_[i - 1].count) ascending = false;
  }
  std::vector<FileSpan> spans;
  spans.reserve(gathered_.size());
  std::vector<std::uint8_t> merged;  // the runs' bytes in file order, when they were not written in it
  if (ascending) {
    // Runs that meet lie one after the other in gatheredBytes_ too.
    for (std::size_t i = 0; i < gathered_.size(); ++i) {
      const auto count = static_cast<std::size_t>(gathered_[i].count);
      if (!spans.empty() && spans.back().offset + static_cast<off_t>(spans.back().count) == gathered_[i].at) {
        spans.back().count += count;
      } else {
        spans.push_back({gatheredBytes_.get() + from[i], count, std::int64_t{gathered_[i].at}});
      }
    }
  } else {
    // Stretches of runs that meet or overlap, each laid out once, its runs
    // copied into it in the order they were written.
    std::vector<std::size_t> order(gathered_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return gathered_[x].at < gathered_[y].at; });
    merged.resize(gatheredUsed_);
    struct Stretch {
      RecordOffset at;
      RecordOffset end;
      std::size_t first;  // its runs are order[first] .. order[last - 1]
      std::size_t last;
    };
    std::vector<Stretch> stretches;
    for (std::size_t k = 0; k < order.size(); ++k) {
      const GatheredRun& run = gathered_[order[k]];
      if (!stretches.empty() && run.at <= stretches.back().end) {
        stretches.back().end = std::max(stretches.back().end, run.at + run.count);
        stretches.back().last = k + 1;
      } else {
        stretches.push_back({run.at, run.at + run.count, k, k + 1});
      }
    }
    std::size_t out = 0;
    for (const Stretch& stretch : stretches) {
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(stretch.first),
                order.begin() + static_cast<std::ptrdiff_t>(stretch.last));
      for (std::size_t k = stretch.first; k < stretch.last; ++k) {
        const GatheredRun& run = gathered_[order[k]];
        std::memcpy(merged.data() + out + (run.at - stretch.at), gatheredBytes_.get() + from[order[k]],
                    static_cast<std::size_t>(run.count));
      }
      const auto count = static_cast<std::size_t>(stretch.end - stretch.at);
      spans.push_back({merged.data() + out, count, std::int64_t{stretch.at}});
      out += count;
    }
  }
  if (watch_) {
    for (const FileSpan& span : spans) watch_(static_cast<RecordOffset>(span.offset), span.bytes, span.count);
  }
  const SpansDone sent = WriteSpans(*host_, fd_, spans.data(), spans.size());
  DropGathered();
  if (sent.whole == spans.size()) return;
  const std::int64_t at = spans[sent.whole].offset + static_cast<std::int64_t>(sent.done);
  if (sent.error == 0) Fail(kWriteNotTaken, "Write", static_cast<RecordOffset>(at));
  FailErrno(sent.error, HostOperation::kWrite, "Write", at);
}

void SaveFile::DropGathered() {
  gathered_.clear();
  gatheredUsed_ = 0;
}

// Reads count bytes from position on into out, up to the end of the file;
// a read that fails is reported as the operation's, at reportAt (or at the
// byte it failed at, when reportAt is negative).
std::int32_t SaveFile::ReadInto(RecordOffset position, std::uint8_t* out, std::int32_t count,
                                std::string_view operation, std::int64_t reportAt) const {
  std::int32_t got = 0;
  while (got < count) {
    const ssize_t n = host_->pread(fd_, out + got, static_cast<size_t>(count - got),
                                   static_cast<off_t>(position) + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno(errno, HostOperation::kRead, operation, reportAt >= 0 ? reportAt : std::int64_t{position} + got);
    }
    if (n == 0) break;
    got += static_cast<std::int32_t>(n);
  }
  return got;
}

// Writes what is buffered, then reads the window for position from the file;
// a read that fails is reported as the operation's, at its position.
void SaveFile::LoadWindow(RecordOffset position, std::string_view operation) {
  Flush();
  // Its bytes are read before they are used: it needs no zeros, which cost
  // as much as the read for a channel opened for one record.
  if (!window_) window_ = std::make_unique_for_overwrite<std::uint8_t[]>(kSaveWindowSize);
  windowStart_ = WindowStartFor(position);
  windowLength_ = 0;  // no window should the read fail
  const RecordOffset got = ReadInto(windowStart_, window_.get(), kSaveWindowSize, operation, position);
  // Bytes the file holds past the size this channel knows are not its own.
  windowLength_ = std::clamp<RecordOffset>(size_ - windowStart_, 0, got);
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

void SaveFile::Put(const std::uint8_t* bytes, RecordOffset count) {
  // The byte after the last would lie at 2 GiB, which no position can name.
  constexpr RecordOffset kLast = std::numeric_limits<RecordOffset>::max();
  if (count > kLast - position_) Fail(kWriteNotTaken, "WriteByte at 2 GiB", kLast);
  if (count == 0) return;  // nothing to write, nothing to send
  const RecordOffset end = position_ + count;
  // Into the last run when the bytes meet or lie in it (its bytes are the
  // last gathered), else a run of their own.
  GatheredRun* last = gathered_.empty() ? nullptr : &gathered_.back();
  const bool joins = last != nullptr && position_ >= last->at && position_ <= last->at + last->count;
  const std::size_t runStart = joins ? gatheredUsed_ - static_cast<std::size_t>(last->count) : gatheredUsed_;
  const RecordOffset runCount = joins ? std::max(last->count, end - last->at) : count;
  const std::size_t needed = runStart + static_cast<std::size_t>(runCount);
  if (needed > gatheredCapacity_) {
    // Grows by doubling; only the bytes in use move, and nothing is zeroed:
    // every byte is written before it is sent.
    const std::size_t capacity = std::max({needed, 2 * gatheredCapacity_, std::size_t{4096}});
    std::unique_ptr<std::uint8_t[], LargeBlockDeleter> grown(
        static_cast<std::uint8_t*>(AllocateLargeBlock(capacity)), LargeBlockDeleter{capacity});
    if (gatheredUsed_ > 0) std::memcpy(grown.get(), gatheredBytes_.get(), gatheredUsed_);
    gatheredBytes_ = std::move(grown);
    gatheredCapacity_ = capacity;
  }
  std::memcpy(gatheredBytes_.get() + runStart + (joins ? position_ - last->at : 0), bytes,
              static_cast<std::size_t>(count));
  if (joins) {
    last->count = runCount;
  } else {
    gathered_.push_back({position_, count});
  }
  gatheredUsed_ = needed;
  // Reads from the window see the write.
  const RecordOffset from = std::max(position_, windowStart_);
  const RecordOffset to = std::min(end, windowStart_ + windowLength_);
  if (from < to) {
    std::memcpy(window_.get() + (from - windowStart_), bytes + (from - position_), static_cast<std::size_t>(to - from));
  }
  size_ = std::max(size_, end);
  position_ = end;
  if (gatheredUsed_ >= kSaveBatchBytes || gathered_.size() >= kSaveBatchRuns) Flush();
}

void SaveFile::WriteBytes(const std::uint8_t* bytes, RecordOffset count) {
  RequireOpen("WriteByte");
  Put(bytes, count);
}

void SaveFile::WriteByte(std::uint8_t value) {
  RequireOpen("WriteByte");
  Put(&value, 1);
}

void SaveFile::WriteWord(std::uint16_t value) {
  RequireOpen("WriteByte");
  const std::uint8_t bytes[] = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
  Put(bytes, 2);
}

void SaveFile::WriteLong(std::int32_t value) {
  RequireOpen("WriteByte");
  const auto bits = static_cast<std::uint32_t>(value);
  std::uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  Put(bytes, 4);
}

void SaveFile::WriteText(std::string_view text, int width) {
  RequireOpen("WriteByte");
  const auto padded =
      static_cast<std::size_t>(std::max<std::int64_t>(static_cast<std::int64_t>(text.size()), std::int64_t{width} + 1));
  std::uint8_t onStack[512];
  std::vector<std::uint8_t> onHeap;
  std::uint8_t* bytes = onStack;
  if (padded > sizeof onStack) {
    onHeap.resize(padded);
    bytes = onHeap.data();
  }
  std::memcpy(bytes, text.data(), text.size());
  std::memset(bytes + text.size(), 0, padded - text.size());
  Put(bytes, static_cast<RecordOffset>(padded));
}

std::int32_t SaveFile::ReadBlock(RecordOffset position, std::uint8_t* out, std::int32_t count) {
  RequireOpen("ReadBlock");
  Flush();
  return ReadShared(position, out, count);
}

std::int32_t SaveFile::ReadShared(RecordOffset position, std::uint8_t* out, std::int32_t count) const {
  RequireOpen("ReadBlock");
  return ReadInto(position, out, count, "ReadBlock", -1);
}

SpansDone SaveFile::ReadSpans(const std::vector<FileSpan>& spans) {
  RequireOpen("ReadBlock");
  Flush();
  const SpansDone done = brimlo::ReadSpans(*host_, fd_, spans.data(), spans.size());
  if (done.whole < spans.size() && done.error != 0) {
    FailErrno(done.error, HostOperation::kRead, "ReadBlock",
              spans[done.whole].offset + static_cast<std::int64_t>(done.done));
  }
  return done;
}

}  // namespace brimlo

namespace brimlo {

FileIdentity SaveFile::Identity(std::string_view operation) {
  RequireOpen(operation);
  Flush();
  FileStatus st;
  int status;
  do {
    status = host_->fstat(fd_, st);
  } while (status != 0 && errno == EINTR);
  if (status != 0) FailErrno(errno, HostOperation::kRead, operation, position_);
  return FileIdentity{st.device, st.file, st.size, st.modifiedSeconds, st.modifiedNanoseconds};
}

}  // namespace brimlo
