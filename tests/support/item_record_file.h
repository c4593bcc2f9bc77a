#pragma once
// Item records in the file tests: an ItemRecord's fields as the SaveBuilder
// writes them, and RecordFile<ItemRecord> (a save holding one item among
// random bytes) for following a key of the item screens into the file.
#include <string>

#include "generated_save.h"
#include "record_screen_test.h"
#include "save_bytes.h"
#include "savefile/item_record.h"
#include "record_files.h"

namespace brimlo::test {

/// A record holding fields, with ownerTag.
inline ItemRecord RecordOf(const ItemFields& f, std::uint8_t ownerTag = kOwnedItemTag) {
  return ItemRecordOf(f, ownerTag);
}

/// The trigger a scan finds before an item with this owner tag (0x2B on a
/// shelf, else 0x34).
inline std::uint8_t TriggerOf(const ItemRecord& r) {
  return r.ownerTag == kShelfItemTrigger ? kShelfItemTrigger : kOwnedItemTrigger;
}

template <>
struct RecordFileAccess<ItemRecord> {
  static void Write(SaveBuilder& save, std::size_t anchor, const ItemRecord& record) {
    save.Item(anchor, FieldsOf(record), TriggerOf(record));
  }
  /// The record as the scan gives it: loaded, with the owner tag of its trigger.
  static ItemRecord Load(const std::string& path, RecordOffset anchor) {
    const std::vector<std::uint8_t> bytes = FileBytesAt(path);
    ItemRecord record = LoadWhole<ItemRecord>(bytes, anchor, LoadItemRecord);
    record.ownerTag = bytes.at(static_cast<std::size_t>(anchor - 4));
    return record;
  }
  static void Store(const std::string& path, RecordOffset anchor, const ItemRecord& record) {
    std::vector<std::uint8_t> bytes = FileBytesAt(path);
    LayWhole(bytes, anchor, record, ItemRecordSpans, LayItemRecord);
    PutFileBytes(path, bytes);
  }
};

}  // namespace brimlo::test
