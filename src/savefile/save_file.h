#pragma once
// SaveFile: the one byte channel on SAVETREE.DAT and SAVENAME.TXT.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/large_blocks.h"
#include "savefile/host.h"

namespace brimlo {

enum class HostOperation;

/// Which file an open channel is on and how it stood when last looked at:
/// its device and inode, its size and its modification time.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// Signed 32-bit file position, the type of every record anchor.
using RecordOffset = std::int32_t;

/// The channel's read buffer: one window of kSaveWindowSize bytes of the
/// file. A read outside the window moves it so that it starts at the
/// multiple of kSaveWindowAlignment at or before position - kSaveWindowLead
/// (or at 0), which puts at least kSaveWindowLead bytes before the position
/// (all of them, nearer the start of the file) and at least
/// kSaveWindowReach bytes from the position on inside it. Every record is
/// under 1 KiB, so one that is loaded from its anchor on needs at most two
/// windows.
inline constexpr std::int32_t kSaveWindowSize = 64 * 1024;
inline constexpr std::int32_t kSaveWindowAlignment = 512;
inline constexpr std::int32_t kSaveWindowLead = 1024;
inline constexpr std::int32_t kSaveWindowReach = kSaveWindowSize - kSaveWindowLead - kSaveWindowAlignment + 1;

/// The most bytes, and runs of them, the channel gathers before it sends
/// them to the file.
inline constexpr std::size_t kSaveBatchBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kSaveBatchRuns = 512 * 1024;

static_assert(kSaveWindowAlignment > 0 && (kSaveWindowAlignment & (kSaveWindowAlignment - 1)) == 0,
              "the window's alignment is a power of two");
static_assert(kSaveWindowSize % kSaveWindowAlignment == 0, "the window is a whole number of aligned blocks");
static_assert(kSaveWindowLead >= 0 && kSaveWindowLead + kSaveWindowAlignment <= kSaveWindowSize,
              "the position that moves the window lies inside it, after the lead");
static_assert(kSaveWindowReach >= 1024 + 256,
              "a record of under 1 KiB, with a text running 255 characters past it, fits after the position");

/// A file opened for reading and writing as a sequence of bytes with a
/// current position, little-endian 16/32-bit numbers and zero-terminated
/// texts. Every operation is checked: a failure throws RuntimeError (see
/// runtime_error.h) naming the operation, the file and the byte position.
///
/// One writer per file: the program never has two channels open on one file
/// where one of them writes. A channel does not see what another channel
/// writes (it reads from its own window), and its writes may put back
/// bytes the other wrote. So one open SaveFile serves a whole task: a scan
/// reads it with ReadBlock and the loads at its hits read through the same
/// channel.
///
/// Reads see every earlier write through the same channel. The window is
/// a copy of the file's bytes for reading; a write puts its bytes into the
/// window only where the window holds them, and adds them to the runs of
/// written bytes the channel gathers for the file (a write that meets or
/// lies in the last run joins it). The bytes written, and only those,
/// reach the file, as runs of adjacent written bytes in file order, each
/// byte as the last write left it (bytes between two runs are never
/// written), in one batch (see WriteSpans in host.h), at exactly these
/// points:
///   - Close (and Open of another file, which closes this one first),
///     WriteBuffered and Identity;
///   - ReadBlock and ReadSpans, before they read, and a read outside the
///     window, before the window moves there;
///   - when the gathered runs grow past kSaveBatchBytes bytes or
///     kSaveBatchRuns runs.
/// Nothing else writes to the file. A channel destroyed while still open (a
/// runtime error unwinding) drops what it still buffers, on purpose: the
/// failure ends the run, and nothing may be written to the save after it.
///
/// A write after the end of the file extends it; bytes between the old end
/// and the written one read as zero.
class SaveFile {
 public:
  /// A channel whose every call to the system goes through host, which
  /// must outlive it.
  explicit SaveFile(const Host& host) : host_(&host) {}
  /// Closes the file without writing what is still buffered.
  ~SaveFile();
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  /// Opens an existing regular file for reading and writing at position 0.
  /// Missing file: code 2 (3 when its directory is missing); read-only file,
  /// read-only file system, directory, any non-regular file, or a file of
  /// 2 GiB or more: code 5. A channel already open is closed first.
  void Open(const std::string& path);
  /// Writes what is buffered and closes. A write the disk refuses: code 101.
  void Close();
  /// Closes without writing what is buffered, as the destructor does: for a
  /// file that must not be written any more.
  void Discard();
  bool IsOpen() const { return fd_ >= 0; }

  /// Sets the position from the start of the file; a negative one is an
  /// error (code 100). Seeking past the end is allowed: reads there fail,
  /// writes extend the file.
  void Seek(RecordOffset position);
  RecordOffset Position() const { return position_; }
  /// The file's size as this channel sees it, with the bytes written through
  /// it (also those still buffered).
  RecordOffset Size() const { return size_; }
  bool AtEnd() const { return position_ >= size_; }

  /// Reading at or after the end of the file fails with code 100; a number
  /// that runs over the end fails there, with the position after the bytes
  /// it read.
  std::uint8_t ReadByte();
  std::uint16_t ReadWord();
  std::int32_t ReadLong();
  /// Takes the first byte whatever it is, then bytes up to a zero byte (which
  /// is consumed); keeps at most 255 characters but always reads to the zero.
  std::string ReadText();

  /// A write the disk refuses fails with code 101 where the bytes reach the
  /// file (see above); so does a write at position 2^31 - 1, which would
  /// make the file 2 GiB.
  void WriteByte(std::uint8_t value);
  void WriteWord(std::uint16_t value);
  void WriteLong(std::int32_t value);
  /// Writes the text, then zero bytes up to width + 1 bytes in all; a text
  /// longer than width is written whole with no zero after it.
  void WriteText(std::string_view text, int width);
  /// Writes count bytes as they are.
  void WriteBytes(const std::uint8_t* bytes, RecordOffset count);

  /// Bulk read for the record scans: writes what is buffered, then copies up
  /// to count bytes from position into out without moving the channel's
  /// position or its window; returns the bytes copied (fewer at the end of
  /// the file).
  std::int32_t ReadBlock(RecordOffset position, std::uint8_t* out, std::int32_t count);
  /// The same read without writing what is buffered first, so it sees the
  /// file as the disk has it; it changes nothing in the channel, so the
  /// scan's threads may call it at once on one open channel while nothing
  /// else uses it.
  std::int32_t ReadShared(RecordOffset position, std::uint8_t* out, std::int32_t count) const;
  /// Reads each span (after writing what is buffered) and tells how far the
  /// reads got; a span cut short by the end of the file ends the batch, a
  /// read that fails is a runtime error at its byte.
  SpansDone ReadSpans(const std::vector<FileSpan>& spans);
  /// Writes what is buffered (as Close does, keeping the file open).
  void WriteBuffered() { Flush(); }
  /// Called with each run of written bytes as it is sent to the file, in
  /// file order: the run's first byte's position, its bytes and their
  /// count.
  using WriteWatch = std::function<void(RecordOffset at, const std::uint8_t* bytes, std::size_t count)>;
  void WatchWrites(WriteWatch watch) { watch_ = std::move(watch); }
  /// Runs gate right before the first bytes of this opening go to the file,
  /// once. When it throws, nothing is written: what was gathered is dropped
  /// and the file closed.
  void BeforeFirstWrite(std::function<void()> gate) { gate_ = std::move(gate); }
  /// Writes what is buffered, then tells which file this is and how it
  /// stands now (fstat); a failure is reported as the operation's (the open
  /// or the close that asks), at the channel's position.
  FileIdentity Identity(std::string_view operation);
  /// True once bytes of this opening were sent to the file (some may have
  /// reached it even when the write failed).
  bool WroteAny() const { return wrote_; }

  const std::string& Path() const { return path_; }
  /// The open file's descriptor, for a copy of it through the host (the
  /// backup), and its permission bits as the opening found them.
  int Descriptor() const { return fd_; }
  std::uint32_t Permissions() const { return permissions_; }

 private:
  [[noreturn]] void Fail(int code, std::string_view operation, RecordOffset at) const;
  [[noreturn]] void FailErrno(int error, HostOperation kind, std::string_view operation,
                              std::int64_t at) const;
  void RequireOpen(std::string_view operation) const;
  bool InWindow(RecordOffset position) const {
    return position >= windowStart_ && position - windowStart_ < windowLength_;
  }
  void LoadWindow(RecordOffset position, std::string_view operation);
  std::int32_t ReadInto(RecordOffset position, std::uint8_t* out, std::int32_t count, std::string_view operation,
                        std::int64_t reportAt) const;
  void Flush();
  // The count bytes from the position on when the window holds them all
  // (never when the channel is closed: it then has no window), else null.
  const std::uint8_t* WindowBytesAtPosition(RecordOffset count) const;
  // Writes count bytes at the position and moves past them.
  void Put(const std::uint8_t* bytes, RecordOffset count);
  void DropGathered();  // forgets what was written and not yet sent

  const Host* host_;
  int fd_ = -1;
  std::string path_;
  RecordOffset position_ = 0;
  RecordOffset size_ = 0;
  // The window holds the bytes windowStart_ .. windowStart_ + windowLength_ - 1
  // of the file as this channel sees it, all before size_; none when
  // windowLength_ is 0, as always while the channel is closed.
  std::unique_ptr<std::uint8_t[]> window_;  // kSaveWindowSize bytes once a window was loaded
  RecordOffset windowStart_ = 0;
  RecordOffset windowLength_ = 0;
  // The runs of written bytes not yet sent, in the order written: where
  // each lies in the file; their bytes fill the first gatheredUsed_ bytes
  // of gatheredBytes_, one run after another.
  struct GatheredRun {
    RecordOffset at;
    RecordOffset count;
  };
  std::vector<GatheredRun> gathered_;
  std::unique_ptr<std::uint8_t[], LargeBlockDeleter> gatheredBytes_;
  std::size_t gatheredCapacity_ = 0;
  std::size_t gatheredUsed_ = 0;
  WriteWatch watch_;
  std::function<void()> gate_;
  bool gating_ = false;  // while the gate runs
  bool wrote_ = false;
  std::uint32_t permissions_ = 0;
};

/// The place of a failed file operation: OPERATION of "PATH", byte AT.
std::string FilePlace(std::string_view operation, const std::string& path, std::int64_t at);

/// Ends the run with `code` at FilePlace(operation, path, at) followed by
/// " (why)".
[[noreturn]] void FailAtFile(int code, std::string_view operation, const std::string& path, std::int64_t at,
                             const std::string& why);

/// The directory a path names an entry of: "." for a bare name, "/" for an
/// entry of the root.
std::string ParentDirectory(const std::string& path);

/// Opens the regular file at path for purpose and gives its descriptor and
/// status, each call made again while a signal interrupts it. A failure
/// ends the run at "Open of "PATH", byte 0 (REASON)": a missing file in a
/// missing directory with code 3 (path not found), anything but a regular
/// file with 5 (access denied), a host error with its code.
int OpenRegularFile(const Host& host, const std::string& path, OpenFor purpose, FileStatus& status);

}  // namespace brimlo
