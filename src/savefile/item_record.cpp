#include "savefile/item_record.h"

#include <utility>

#include "base/defer_interrupts.h"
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

ItemRecord LoadItemRecord(SaveFile& file, RecordOffset anchor) {
  ItemRecord record;
  FieldReader reader{file, anchor};
  WalkItemRecord(reader, record);
  return record;
}

std::optional<ItemRecord> LoadItemRecordFrom(const FileBytes& view, RecordOffset anchor) {
  std::optional<ItemRecord> record(std::in_place);
  FileBytesReader reader(view, anchor);
  WalkItemRecord(reader, *record);
  if (reader.pastView) record.reset();
  return record;
}

void StoreItemRecord(SaveFile& file, RecordOffset anchor, const ItemRecord& record) {
  const DeferInterrupts wholeRecord;
  FieldWriter writer(file, anchor);
  WalkItemRecord(writer, std::as_const(record));
  writer.Finish();
}

void ItemRecordSpans(RecordOffset anchor, const ItemRecord& record, std::vector<ByteSpan>& into) {
  SpanRecorder recorder{anchor, into};
  WalkItemRecord(recorder, record);
}

}  // namespace brimlo
