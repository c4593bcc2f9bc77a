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
// Offsets are from the record's anchor; each Seek is absolute.
#include <cstdint>
#include <string>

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

}  // namespace brimlo
