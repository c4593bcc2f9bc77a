#pragma once
// The record field walker: one walk over a record's fields serves its
// load, its store and the bytes it covers.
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
// The load walks it with a FileBytesReader over a non-const record, the
// store with a FileBytesWriter over a const one (std::as_const), and a
// SpanRecorder tells which bytes the store writes; all take the same steps
// in the same order. Offsets are from the record's anchor; each Seek is
// absolute.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "savefile/record_text.h"
#include "savefile/save_file.h"

namespace brimlo {

/// Bytes of a file held in memory: bytes[i] is the byte at position first + i.
/// toEnd: they run to the end of the file.
struct FileBytes {
  std::span<const std::uint8_t> bytes;
  RecordOffset first = 0;
  bool toEnd = false;
};

/// Tells whether some byte of the file at or after a position is zero: for
/// a text whose zero byte lies past the bytes in memory.
using ZeroFrom = std::function<bool(RecordOffset from)>;

/// Reads each field from bytes in memory, at anchor + the offset last
/// sought. A text is read as the game's own reader takes it: its first byte
/// whatever it is, then bytes up to a zero byte, of which at most 255
/// characters are kept. A text with no zero byte before the end of the
/// file, or a field outside the bytes, sets cut: the record is no whole
/// record. A text whose zero lies past the bytes is asked of zeroFrom; the
/// bytes must then hold its first 255 characters.
struct FileBytesReader {
  FileBytesReader(const FileBytes& bytes, RecordOffset recordAnchor, const ZeroFrom& zeroFrom)
      : view(bytes), anchor(recordAnchor), zeroFrom_(zeroFrom) {}

  const FileBytes& view;
  RecordOffset anchor;
  bool cut = false;

  void Seek(RecordOffset offset) { at_ = std::int64_t{anchor} + offset - view.first; }
  void Text(std::string& text, int /*width*/) { text = TakeText(); }
  void Text(RecordText& text, int /*width*/) { text = TakeText(); }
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
  std::string_view TakeText() {
    const auto size = static_cast<std::int64_t>(view.bytes.size());
    if (at_ < 0 || at_ >= size) {
      cut = true;
      return {};
    }
    const std::uint8_t* first = view.bytes.data() + at_;
    const auto left = static_cast<std::size_t>(size - at_);
    std::size_t length = left;
    if (const void* zero = std::memchr(first + 1, 0, left - 1)) {
      length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - first);
    } else if (view.toEnd || !zeroFrom_ || !zeroFrom_(view.first + static_cast<RecordOffset>(size))) {
      cut = true;
      return {};
    }
    at_ += static_cast<std::int64_t>(length) + 1;
    return {reinterpret_cast<const char*>(first), std::min<std::size_t>(length, 255)};
  }

  // The count bytes from the position on, or zeros when they are not all
  // in the view.
  const std::uint8_t* Take(std::int64_t count) {
    static constexpr std::uint8_t kZeros[4] = {};
    const std::int64_t from = at_;
    at_ += count;
    if (from < 0 || from > static_cast<std::int64_t>(view.bytes.size()) - count) {
      cut = true;
      return kZeros;
    }
    return view.bytes.data() + from;
  }

  const ZeroFrom& zeroFrom_;
  std::int64_t at_ = 0;  // index in view.bytes of the next byte read
};

/// Bytes of a file held in memory to be written: bytes[i] is the byte at
/// position first + i.
struct FileStretch {
  std::span<std::uint8_t> bytes;
  RecordOffset first = 0;
};

/// Lays each field into a stretch of the file in memory, at anchor + the
/// offset last sought, each byte as the last field written there leaves it.
/// The stretch holds every byte the record's store writes (its spans, see
/// SpanRecorder).
struct FileBytesWriter {
  FileBytesWriter(FileStretch& stretch, RecordOffset recordAnchor) : into(stretch), anchor(recordAnchor) {}

  FileStretch& into;
  RecordOffset anchor;

  void Seek(RecordOffset offset) { at_ = anchor + offset - into.first; }
  /// The text, then zeros up to width + 1 bytes; a text longer than width
  /// is written whole with no zero after it.
  void Text(std::string_view text, int width) {
    const auto padded = std::max<std::size_t>(text.size(), static_cast<std::size_t>(width) + 1);
    std::uint8_t* bytes = Lay(padded);
    std::memcpy(bytes, text.data(), text.size());
    std::memset(bytes + text.size(), 0, padded - text.size());
  }
  void Long(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    std::uint8_t* bytes = Lay(4);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  void Word(std::int16_t value) { Word(static_cast<std::uint16_t>(value)); }
  void Word(std::uint16_t value) {
    std::uint8_t* bytes = Lay(2);
    bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
  }
  void Byte(std::uint8_t value) { *Lay(1) = value; }

 private:
  std::uint8_t* Lay(std::size_t count) {
    std::uint8_t* bytes = into.bytes.subspan(static_cast<std::size_t>(at_), count).data();
    at_ += static_cast<RecordOffset>(count);
    return bytes;
  }

  RecordOffset at_ = 0;  // index in into.bytes of the next byte written
};

/// The bytes from `from` up to but not including `to`.
struct ByteSpan {
  RecordOffset from;
  RecordOffset to;
  bool operator==(const ByteSpan&) const = default;
};

/// Notes the bytes each field's store writes, at anchor + the offset last
/// sought, without writing them: the spans of a record's store, appended
/// to into, a span that meets or overlaps the record's one before it
/// joined to it.
struct SpanRecorder {
  SpanRecorder(RecordOffset recordAnchor, std::vector<ByteSpan>& into)
      : anchor(recordAnchor), spans(into), first_(into.size()) {}

  RecordOffset anchor;
  std::vector<ByteSpan>& spans;

  void Seek(RecordOffset offset) { at_ = anchor + offset; }
  void Text(std::string_view text, int width) {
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
    if (spans.size() > first_ && span.from <= spans.back().to && span.to >= spans.back().from) {
      spans.back() = {std::min(spans.back().from, span.from), std::max(spans.back().to, span.to)};
      return;
    }
    spans.push_back(span);
  }

  std::size_t first_;  // the record's first span, once it has one
  RecordOffset at_ = 0;
};

/// The smallest span that holds every one of spans.
inline ByteSpan HullOf(const std::vector<ByteSpan>& spans) {
  ByteSpan hull = spans.front();
  for (const ByteSpan& span : spans) hull = {std::min(hull.from, span.from), std::max(hull.to, span.to)};
  return hull;
}

}  // namespace brimlo
