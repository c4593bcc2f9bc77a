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
#include <string_view>
#include <vector>

#include "savefile/record_text.h"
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
  void Text(RecordText& text, int /*width*/) { text = file.ReadText(); }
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
  // The text at the position, as SaveFile::ReadText reads it, or an empty
  // one when its zero byte is not in the view.
  std::string_view TakeText() {
    const auto size = static_cast<std::int64_t>(view.bytes.size());
    if (at_ >= 0 && at_ + 1 < size) {
      const std::uint8_t* first = view.bytes.data() + at_;
      if (const void* zero = std::memchr(first + 1, 0, static_cast<std::size_t>(size - at_ - 1))) {
        const std::int64_t length = static_cast<const std::uint8_t*>(zero) - first;
        at_ += length + 1;
        return {reinterpret_cast<const char*>(first), static_cast<std::size_t>(std::min<std::int64_t>(length, 255))};
      }
    }
    pastView = true;
    return {};
  }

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
/// with one call, in file order. A field reaching outside the stretch laid
/// out goes to the file at once, after what was laid out so far.
class FieldWriter {
 public:
  FieldWriter(SaveFile& file, RecordOffset anchor) : file_(file), anchor_(anchor) {}

  void Seek(RecordOffset offset) { at_ = offset; }
  /// The text, then zeros up to width + 1 bytes (SaveFile::WriteText).
  void Text(std::string_view text, int width) {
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
    if (std::uint8_t* bytes = Lay(4)) {
      for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
      return;
    }
    file_.Seek(anchor_ + at_);
    file_.WriteLong(value);
    at_ += 4;
  }
  void Word(std::int16_t value) { Word(static_cast<std::uint16_t>(value)); }
  void Word(std::uint16_t value) {
    if (std::uint8_t* bytes = Lay(2)) {
      bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
      bytes[1] = static_cast<std::uint8_t>(value >> 8);
      return;
    }
    file_.Seek(anchor_ + at_);
    file_.WriteWord(value);
    at_ += 2;
  }
  void Byte(std::uint8_t value) {
    if (std::uint8_t* bytes = Lay(1)) {
      bytes[0] = value;
      return;
    }
    file_.Seek(anchor_ + at_);
    file_.WriteByte(value);
    at_ += 1;
  }

  /// Writes what was laid out: its stretches in file order, those that
  /// meet or overlap as one.
  void Finish() {
    std::sort(laid_, laid_ + laidCount_, [](const Laid& x, const Laid& y) { return x.from < y.from; });
    for (std::size_t i = 0; i < laidCount_;) {
      std::int32_t to = laid_[i].to;
      std::size_t next = i + 1;
      for (; next < laidCount_ && laid_[next].from <= to; ++next) to = std::max(to, laid_[next].to);
      file_.Seek(anchor_ + kFirst + laid_[i].from);
      file_.WriteBytes(image_ + laid_[i].from, to - laid_[i].from);
      i = next;
    }
    laidCount_ = 0;
  }

 private:
  // The stretch laid out in memory, from its first offset: every record's
  // reach.
  static constexpr RecordOffset kFirst = -kRecordReachBefore;
  static constexpr auto kLength = static_cast<std::int64_t>(kRecordReachBefore + kRecordReachAfter);
  // The stretches of the image laid out, as indexes into it; a field that
  // meets or lies in the last one joins it.
  struct Laid {
    std::int32_t from;
    std::int32_t to;
  };
  static constexpr std::size_t kMostLaid = 64;

  // The bytes in memory for count bytes at the offset sought, noted as laid
  // out, or null (after sending what was laid out) when they do not all
  // lie in the stretch.
  std::uint8_t* Lay(std::int64_t count) {
    const std::int64_t from = std::int64_t{at_} - kFirst;
    if (from < 0 || from + count > kLength || anchor_ + std::int64_t{at_} < 0) {
      Finish();
      return nullptr;
    }
    const auto start = static_cast<std::int32_t>(from);
    const auto end = static_cast<std::int32_t>(from + count);
    Laid* last = laidCount_ > 0 ? &laid_[laidCount_ - 1] : nullptr;
    if (last != nullptr && start >= last->from && start <= last->to) {
      last->to = std::max(last->to, end);
    } else {
      if (laidCount_ == kMostLaid) Finish();
      laid_[laidCount_++] = {start, end};
    }
    at_ += static_cast<RecordOffset>(count);
    return image_ + from;
  }

  SaveFile& file_;
  RecordOffset anchor_;
  RecordOffset at_ = 0;
  Laid laid_[kMostLaid];
  std::size_t laidCount_ = 0;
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

}  // namespace brimlo
