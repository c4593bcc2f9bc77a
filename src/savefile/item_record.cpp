#include "savefile/item_record.h"

#include <algorithm>

#include <utility>

#include "savefile/record_fields.h"

namespace brimlo {
namespace {

// The record's layout as one walk over its fields, in file order; the load
// walks it with reads, the store with writes. The name is written padded to
// 32 characters, so its 33rd byte falls on +32 and the walk then rewrites
// everything from +32 on: a 32-character name without a zero keeps the
// file's layout.
template <typename Access, typename Record>
void WalkItemRecord(Access& io, Record& r) {
  io.Seek(0);
  io.Text(r.name, 32);
  io.Seek(32);
  io.Word(r.itemClass);
  io.Word(r.itemSubtype);
  io.Long(r.itemValue);
  io.Word(r.word40);
  io.Byte(r.idByte);
  io.Byte(r.byte43);
  io.Word(r.quality);
  io.Word(r.maxQuality);
  io.Word(r.word48);
  io.Byte(r.pictureIndex);
  io.Byte(r.pictureGroup);
  io.Word(r.word52);
  io.Byte(r.material);
  io.Byte(r.armorType);
  io.Byte(r.color);
  io.Word(r.weight);
  io.Word(r.word59);
  io.Word(r.enchantPoints);
  io.Long(r.long63);
  for (auto& slot : r.enchantments) io.Long(slot);
}

}  // namespace

std::optional<ItemRecord> LoadItemRecord(const FileBytes& bytes, RecordOffset anchor, const ZeroFrom& zeroFrom) {
  std::optional<ItemRecord> record(std::in_place);
  FileBytesReader reader(bytes, anchor, zeroFrom);
  WalkItemRecord(reader, *record);
  if (reader.cut) record.reset();
  return record;
}

void LayItemRecord(FileStretch& into, RecordOffset anchor, const ItemRecord& record) {
  FileBytesWriter writer(into, anchor);
  WalkItemRecord(writer, record);
}

void ItemRecordSpans(RecordOffset anchor, const ItemRecord& record, std::vector<ByteSpan>& into) {
  SpanRecorder recorder{anchor, into};
  WalkItemRecord(recorder, record);
}

// The fields from +32 to +106 are written whatever they hold; before them
// the name, padded to 33 bytes, or written whole when it is longer.
ByteSpan ItemRecordHull(RecordOffset anchor, const ItemRecord& record, ByteSpan start) {
  const auto name = static_cast<RecordOffset>(record.name.size());
  return {std::min(start.from, anchor), std::max(start.to, anchor + std::max(kItemRecordEnd + 1, name))};
}

}  // namespace brimlo
