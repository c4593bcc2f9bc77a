#pragma once
// The record field walker: one walk over a record's fields serves both its
// load and its store.
//
// A record's layout is written once, as a function template over the access
// and the record:
//
//   template <typename Access, typename Record>
//   void WalkItemRecord(Access& io, Record& r) {
//     io.Seek(0);
//     io.Text(r.name, 32);
//     io.Seek(32);
//     io.Word(r.itemClass);
//     ...
//   }
//
// The load walks it with a FieldReader over a non-const record, the store
// with a FieldWriter over a const one (std::as_const), so both take the same
// steps in the same order and a reader can check the one against the other.
// A scan's load at a hit walks it with a FileBytesReader over the bytes the
// scan already holds, and falls back on the FieldReader only when the record
// runs past them. Offsets are from the record's anchor; each Seek is
// absolute.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "savefile/save_file.h"

namespace brimlo {

/// Reads each field from the open file, at anchor + the offset last sought.
struct FieldReader {
  SaveFile& file;
  RecordOffset anchor;

  void Seek(RecordOffset offset) { file.Seek(anchor + offset); }
  /// A zero-terminated text as SaveFile::ReadText reads it; width is the
  /// store's.
  void Text(std::string& text, int /*width*/) { text = file.ReadText(); }
  void Long(std::int32_t& value) { value = file.ReadLong(); }
  void Word(std::int16_t& value) { value = static_cast<std::int16_t>(file.ReadWord()); }
  void Word(std::uint16_t& value) { value = file.ReadWord(); }
  void Byte(std::uint8_t& value) { value = file.ReadByte(); }
};

/// Bytes of a file held in memory: bytes[i] is the byte at position first + i.
struct FileBytes {
  std::span<const std::uint8_t> bytes;
  RecordOffset first = 0;
};

/// Reads each field from bytes in memory, at anchor + the offset last
/// sought, giving what a FieldReader on the file would give. A field that
/// lies outside the bytes, or a text whose zero byte is not among them, sets
/// pastView and reads as 0 (a text as empty); the record is then not
/// complete and must be read from the file, if at all.
struct FileBytesReader {
  FileBytesReader(const FileBytes& bytes, RecordOffset recordAnchor) : view(bytes), anchor(recordAnchor) {}

  const FileBytes& view;
  RecordOffset anchor;
  bool pastView = false;

  void Seek(RecordOffset offset) { at_ = std::int64_t{anchor} + offset - view.first; }
  /// As SaveFile::ReadText: the first byte whatever it is, then bytes up to
  /// a zero byte (consumed); at most 255 characters kept.
  void Text(std::string& text, int /*width*/) {
    const auto size = static_cast<std::int64_t>(view.bytes.size());
    if (at_ >= 0 && at_ + 1 < size) {
      const std::uint8_t* first = view.bytes.data() + at_;
      if (const void* zero = std::memchr(first + 1, 0, static_cast<std::size_t>(size - at_ - 1))) {
        const std::int64_t length = static_cast<const std::uint8_t*>(zero) - first;
        text.assign(reinterpret_cast<const char*>(first), static_cast<std::size_t>(std::min<std::int64_t>(length, 255)));
        at_ += length + 1;
        return;
      }
    }
    pastView = true;
    text.clear();
  }
  void Long(std::int32_t& value) {
    const std::uint8_t* b = Take(4);
    value = static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                                      std::uint32_t{b[3]} << 24);
  }
  void Word(std::int16_t& value) {
    const std::uint8_t* b = Take(2);
    value = static_cast<std::int16_t>(b[0] | b[1] << 8);
  }
  void Word(std::uint16_t& value) {
    const std::uint8_t* b = Take(2);
    value = static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  void Byte(std::uint8_t& value) { value = *Take(1); }

 private:
  // The count bytes from the position on, or zeros when they are not all
  // in the view.
  const std::uint8_t* Take(std::int64_t count) {
    static constexpr std::uint8_t kZeros[4] = {};
    const std::int64_t from = at_;
    at_ += count;
    if (from < 0 || from > static_cast<std::int64_t>(view.bytes.size()) - count) {
      pastView = true;
      return kZeros;
    }
    return view.bytes.data() + from;
  }

  std::int64_t at_ = 0;  // index in view.bytes of the next byte read
};

/// Writes each field into the open file, at anchor + the offset last sought.
struct FieldWriter {
  SaveFile& file;
  RecordOffset anchor;

  void Seek(RecordOffset offset) { file.Seek(anchor + offset); }
  /// The text, then zeros up to width + 1 bytes (SaveFile::WriteText).
  void Text(const std::string& text, int width) { file.WriteText(text, width); }
  void Long(std::int32_t value) { file.WriteLong(value); }
  void Word(std::int16_t value) { file.WriteWord(static_cast<std::uint16_t>(value)); }
  void Word(std::uint16_t value) { file.WriteWord(value); }
  void Byte(std::uint8_t value) { file.WriteByte(value); }
};

/// The bytes from `from` up to but not including `to`.
struct ByteSpan {
  RecordOffset from;
  RecordOffset to;
  bool operator==(const ByteSpan&) const = default;
};

/// Notes the bytes each field's store writes, at anchor + the offset last
/// sought, without writing them: the spans of a record's store, a span
/// that meets or overlaps the one before it joined to it.
struct SpanRecorder {
  SpanRecorder(RecordOffset recordAnchor, std::vector<ByteSpan>& into) : anchor(recordAnchor), spans(into) {}

  RecordOffset anchor;
  std::vector<ByteSpan>& spans;

  void Seek(RecordOffset offset) { at_ = anchor + offset; }
  /// The text, then zeros up to width + 1 bytes (SaveFile::WriteText).
  void Text(const std::string& text, int width) {
    Take(std::max<RecordOffset>(static_cast<RecordOffset>(text.size()), width + 1));
  }
  void Long(std::int32_t) { Take(4); }
  void Word(std::int16_t) { Take(2); }
  void Word(std::uint16_t) { Take(2); }
  void Byte(std::uint8_t) { Take(1); }

 private:
  void Take(RecordOffset count) {
    const ByteSpan span{at_, at_ + count};
    at_ += count;
    if (!spans.empty() && span.from <= spans.back().to && span.to >= spans.back().from) {
      spans.back() = {std::min(spans.back().from, span.from), std::max(spans.back().to, span.to)};
      return;
    }
    spans.push_back(span);
  }

  RecordOffset at_ = 0;
};

}  // namespace brimlo
