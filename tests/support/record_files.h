#pragma once
// The record operations the tests want beside the program's, built from its
// public pieces: a record loaded or stored by path (the whole file read into
// memory and written back), a store only when the record changed.
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "savefile/character_record.h"
#include "savefile/found_record_list.h"
#include "savefile/kept_record.h"
#include "savefile/record_fields.h"

namespace brimlo::test {

/// The bytes of the file at path, or of what replaces them.
inline std::vector<std::uint8_t> FileBytesAt(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void PutFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

/// Loads the record at anchor from the whole of bytes, which must hold it.
template <typename Record, typename Load>
Record LoadWhole(const std::vector<std::uint8_t>& bytes, RecordOffset anchor, Load load) {
  const FileBytes view{{bytes.data(), bytes.size()}, 0, true};
  std::optional<Record> record = load(view, anchor, ZeroFrom{});
  if (!record) throw std::runtime_error("no whole record at " + std::to_string(anchor));
  return std::move(*record);
}

/// Lays the record at anchor into bytes (grown to hold it), as its store writes it.
template <typename Record, typename Spans, typename Lay>
void LayWhole(std::vector<std::uint8_t>& bytes, RecordOffset anchor, const Record& record, Spans spans, Lay lay) {
  std::vector<ByteSpan> covered;
  spans(anchor, record, covered);
  for (const ByteSpan& span : covered) bytes.resize(std::max(bytes.size(), static_cast<std::size_t>(span.to)));
  FileStretch stretch{{bytes.data(), bytes.size()}, 0};
  lay(stretch, anchor, record);
}

/// Loads or stores the record at anchor of the file at path.
inline CharacterRecord LoadCharacterRecord(const std::string& savePath, RecordOffset anchor) {
  return LoadWhole<CharacterRecord>(FileBytesAt(savePath), anchor, brimlo::LoadCharacterRecord);
}

inline void StoreCharacterRecord(const std::string& savePath, RecordOffset anchor, const CharacterRecord& record) {
  std::vector<std::uint8_t> bytes = FileBytesAt(savePath);
  LayWhole(bytes, anchor, record, CharacterRecordSpans, LayCharacterRecord);
  PutFileBytes(savePath, bytes);
}

/// Writes the kept record as it stands at anchor of the file at path with
/// store(path, anchor, record) when it differs from what was loaded, and
/// returns whether it did.
template <typename Record, typename Store>
bool StoreIfChanged(const std::string& savePath, RecordOffset anchor, const KeptRecord<Record>& kept,
                    Store store) {
  if (!kept.Changed()) return false;
  store(savePath, anchor, kept.Shown());
  return true;
}

}  // namespace brimlo::test
