#pragma once
// SaveFile: SAVETREE.DAT opened for one task (a search, a store), every
// call to the host checked and made again while a signal interrupts it.
#include <cstdint>
#include <string>
#include <string_view>

#include "savefile/host.h"

namespace brimlo {

/// Which file an open save is and how it stood when last looked at: its
/// device and inode, its size and its modification time.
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

/// The save, open for reading and writing. A failure throws RuntimeError
/// (see runtime_error.h) naming the operation, the file and the byte.
class SaveFile {
 public:
  /// host must outlive the file.
  SaveFile(const Host& host, std::string path) : host_(host), path_(std::move(path)) {}
  /// Closes the file, if open, without a word: a runtime error is unwinding.
  ~SaveFile() { Discard(); }
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  /// Opens the existing regular file. Missing file: code 2 (3 when its
  /// directory is missing); read-only file, read-only file system,
  /// directory, any non-regular file, or a file of 2 GiB or more: code 5.
  void Open();
  /// Which file this is and how it stands now (fstat); a failure is a
  /// read's, at "OPERATION of "PATH", byte N", N after the last byte read
  /// or written.
  FileIdentity Identity(std::string_view operation) const;
  /// The file's size as the opening found it.
  RecordOffset Size() const { return size_; }
  std::uint32_t Permissions() const { return permissions_; }
  int Descriptor() const { return fd_; }
  const std::string& Path() const { return path_; }

  /// Reads count bytes from at on into out, fewer only at the end of the
  /// file; returns how many. A failed read: code 100 at "OPERATION of
  /// "PATH", byte N (REASON)", N the byte it failed at.
  std::int32_t ReadAt(RecordOffset at, std::uint8_t* out, std::int32_t count, std::string_view operation);
  /// Writes count bytes at `at`. A write the disk refuses: code 101 at
  /// "Write of "PATH", byte N (REASON)", N the first byte not written.
  void WriteAt(RecordOffset at, const std::uint8_t* bytes, std::int32_t count);
  /// True once a write of this opening was sent (some of its bytes may
  /// have reached the file even when it failed).
  bool WroteAny() const { return wrote_; }

  /// Closes. A close that fails after writes may have lost them (code
  /// 101); after reads only it failed to finish reading (100). Its place
  /// names the byte after the last one read or written.
  void Close();
  /// Closes without a word, for a file that must not be used any more.
  void Discard();

 private:
  const Host& host_;
  std::string path_;
  int fd_ = -1;
  RecordOffset size_ = 0;
  std::uint32_t permissions_ = 0;
  std::int64_t position_ = 0;  // after the last byte read or written
  bool wrote_ = false;
};

}  // namespace brimlo
