#pragma once
// SaveFile: the one byte channel on SAVETREE.DAT and SAVENAME.TXT.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brimlo {

/// Signed 32-bit file position, the type of every record anchor.
using RecordOffset = std::int32_t;

/// A file opened for reading and writing as a sequence of bytes with a
/// current position, little-endian 16/32-bit numbers and zero-terminated
/// texts. Every operation is checked: a failure throws RuntimeError (see
/// runtime_error.h) naming the operation, the file and the byte position.
///
/// The channel buffers, but no caller can tell: a read sees every earlier
/// write through any SaveFile open on the same file, and the file holds every
/// write once the channel is closed (or destroyed).
class SaveFile {
 public:
  SaveFile() = default;
  ~SaveFile();
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  /// Opens an existing regular file for reading and writing at position 0.
  /// Missing file: code 2 (3 when its directory is missing); read-only file,
  /// read-only file system, directory or any non-regular file: code 5.
  void Open(const std::string& path);
  /// Writes what is buffered and closes. A write the disk refuses: code 101.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  /// Sets the position from the start of the file; a negative one is an error.
  void Seek(RecordOffset position);
  RecordOffset Position() const { return position_; }
  RecordOffset Size() const { return size_; }
  bool AtEnd() const { return position_ >= size_; }

  /// Reading at or after the end of the file fails with code 100.
  std::uint8_t ReadByte();
  std::uint16_t ReadWord();
  std::int32_t ReadLong();
  /// Takes the first byte whatever it is, then bytes up to a zero byte (which
  /// is consumed); keeps at most 255 characters but always reads to the zero.
  std::string ReadText();

  void WriteByte(std::uint8_t value);
  void WriteWord(std::uint16_t value);
  void WriteLong(std::int32_t value);
  /// Writes the text, then zero bytes up to width + 1 bytes in all; a text
  /// longer than width is written whole with no zero after it.
  void WriteText(std::string_view text, int width);

  /// Bulk read for the record scans: copies up to count bytes from position
  /// into out without moving the channel's position; returns the bytes copied.
  std::int32_t ReadBlock(RecordOffset position, std::uint8_t* out, std::int32_t count);

  const std::string& Path() const { return path_; }

 private:
  friend struct SaveFileRegistry;
  [[noreturn]] void Fail(int code, std::string_view operation, RecordOffset at) const;
  [[noreturn]] void FailErrno(int error, bool forWrite, std::string_view operation,
                              RecordOffset at) const;
  void RequireOpen(std::string_view operation) const;
  void LoadWindow(RecordOffset position, std::string_view operation);
  void Flush(std::string_view operation);
  void DropWindow() { windowLength_ = 0; }
  std::uint8_t* WritableByteAt(RecordOffset position, std::string_view operation);

  int fd_ = -1;
  std::string path_;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  RecordOffset position_ = 0;
  RecordOffset size_ = 0;
  std::vector<std::uint8_t> window_;
  RecordOffset windowStart_ = 0;
  RecordOffset windowLength_ = 0;
  RecordOffset dirtyFrom_ = 0;  // dirty range in file positions, empty when equal
  RecordOffset dirtyTo_ = 0;
};

}  // namespace brimlo
