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
#include <bit>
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

/// How far before and after its anchor a record's store may write: every
/// record lies within 1 KiB of its anchor either way, and a text may run
/// 255 characters past its field.
inline constexpr RecordOffset kRecordReachBefore = 1024;
inline constexpr RecordOffset kRecordReachAfter = 1024 + 256;

/// Writes each field at anchor + the offset last sought: the fields are laid
/// out in memory first, each byte as the last field written there leaves
/// it, and Finish writes each run of adjacent field bytes into the open file
/// with one call. A field reaching outside the stretch laid out goes to the
/// file at once, after what was laid out so far.
class FieldWriter {
 public:
  FieldWriter(SaveFile& file, RecordOffset anchor) : file_(file), anchor_(anchor) {}

  void Seek(RecordOffset offset) { at_ = offset; }
  /// The text, then zeros up to width + 1 bytes (SaveFile::WriteText).
  void Text(const std::string& text, int width) {
    const auto padded = std::max<std::int64_t>(static_cast<std::int64_t>(text.size()), std::int64_t{width} + 1);
    if (std::uint8_t* bytes = Lay(padded)) {
      std::memcpy(bytes, text.data(), text.size());
      std::memset(bytes + text.size(), 0, static_cast<std::size_t>(padded) - text.size());
      return;
    }
    file_.Seek(anchor_ + at_);
    file_.WriteText(text, width);
    at_ += static_cast<RecordOffset>(padded);
  }
  void Long(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                  static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    Put(bytes, 4);
  }
  void Word(std::int16_t value) { Word(static_cast<std::uint16_t>(value)); }
  void Word(std::uint16_t value) {
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
    Put(bytes, 2);
  }
  void Byte(std::uint8_t value) { Put(&value, 1); }

  /// Writes what was laid out, run by run in file order.
  void Finish() {
    std::size_t bit = 0;
    while (bit < kLength) {
      bit = NextBit(bit, true);
      if (bit >= kLength) break;
      const std::size_t end = NextBit(bit, false);
      file_.Seek(anchor_ + kFirst + static_cast<RecordOffset>(bit));
      file_.WriteBytes(image_ + bit, static_cast<RecordOffset>(end - bit));
      bit = end;
    }
    std::fill(std::begin(laid_), std::end(laid_), std::uint64_t{0});
  }

 private:
  // The stretch laid out in memory, from its first offset: every record's
  // reach.
  static constexpr RecordOffset kFirst = -kRecordReachBefore;
  static constexpr auto kLength = static_cast<std::size_t>(kRecordReachBefore + kRecordReachAfter);
  static_assert(kLength % 64 == 0, "the stretch is a whole number of words of marks");

  // The bytes in memory for count bytes at the offset sought, marked laid
  // out, or null (after sending what was laid out) when they do not all
  // lie in the stretch.
  std::uint8_t* Lay(std::int64_t count) {
    const std::int64_t from = std::int64_t{at_} - kFirst;
    if (from < 0 || from + count > static_cast<std::int64_t>(kLength) || anchor_ + std::int64_t{at_} < 0) {
      Finish();
      return nullptr;
    }
    const auto last = static_cast<std::size_t>(from + count);
    for (auto bit = static_cast<std::size_t>(from); bit < last;) {
      const std::size_t end = std::min(last, (bit / 64 + 1) * 64);
      const std::size_t ones = end - bit;
      laid_[bit / 64] |= (ones == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << ones) - 1) << (bit % 64);
      bit = end;
    }
    at_ += static_cast<RecordOffset>(count);
    return image_ + from;
  }
  void Put(const std::uint8_t* bytes, RecordOffset count) {
    if (std::uint8_t* into = Lay(count)) {
      std::memcpy(into, bytes, static_cast<std::size_t>(count));
      return;
    }
    file_.Seek(anchor_ + at_);
    file_.WriteBytes(bytes, count);
    at_ += count;
  }
  // The first bit from `bit` on that is set (laid out) or clear; kLength
  // when there is none.
  std::size_t NextBit(std::size_t bit, bool laid) const {
    while (bit < kLength) {
      const std::uint64_t word = laid ? laid_[bit / 64] : ~laid_[bit / 64];
      const std::uint64_t ahead = word >> (bit % 64);
      if (ahead != 0) return std::min(kLength, bit + static_cast<std::size_t>(std::countr_zero(ahead)));
      bit = (bit / 64 + 1) * 64;
    }
    return kLength;
  }

  SaveFile& file_;
  RecordOffset anchor_;
  RecordOffset at_ = 0;
  std::uint64_t laid_[kLength / 64] = {};
  std::uint8_t image_[kLength];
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
    if (spans.size() > first_ && span.from <= spans.back().to && span.to >= spans.back().from) {
      spans.back() = {std::min(spans.back().from, span.from), std::max(spans.back().to, span.to)};
      return;
    }
    spans.push_back(span);
  }

  std::size_t first_;  // the record's first span, once it has one
  RecordOffset at_ = 0;
};

}  // namespace brimlo
