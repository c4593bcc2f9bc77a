#pragma once
// Item records in the file tests: an ItemRecord's fields as the SaveBuilder
// writes them, and RecordFile<ItemRecord> (a save holding one item among
// random bytes) for following a key of the item screens into the file.
#include <string>

#include "record_screen_test.h"
#include "save_bytes.h"
#include "savefile/item_record.h"
#include "savefile/save_file.h"

namespace brimlo::test {

/// The fields of record, ownerTag aside, for SaveBuilder::Item and for
/// comparing a loaded record with the fields a test wrote.
inline ItemFields FieldsOf(const ItemRecord& r) {
  ItemFields f;
  f.name = r.name;
  f.itemClass = r.itemClass;
  f.itemSubtype = r.itemSubtype;
  f.itemValue = r.itemValue;
  f.word40 = r.word40;
  f.idByte = r.idByte;
  f.byte43 = r.byte43;
  f.quality = r.quality;
  f.maxQuality = r.maxQuality;
  f.word48 = r.word48;
  f.pictureIndex = r.pictureIndex;
  f.pictureGroup = r.pictureGroup;
  f.word52 = r.word52;
  f.material = r.material;
  f.armorType = r.armorType;
  f.color = r.color;
  f.weight = r.weight;
  f.word59 = r.word59;
  f.enchantPoints = r.enchantPoints;
  f.long63 = r.long63;
  for (int k = 0; k < kEnchantmentSlots; ++k) f.enchantments[k] = r.enchantments[k];
  return f;
}

/// A record holding fields, with ownerTag.
inline ItemRecord RecordOf(const ItemFields& f, std::uint8_t ownerTag = kOwnedItemTag) {
  ItemRecord r;
  r.name = f.name;
  r.itemClass = f.itemClass;
  r.itemSubtype = f.itemSubtype;
  r.itemValue = f.itemValue;
  r.word40 = f.word40;
  r.idByte = f.idByte;
  r.byte43 = f.byte43;
  r.quality = f.quality;
  r.maxQuality = f.maxQuality;
  r.word48 = f.word48;
  r.pictureIndex = f.pictureIndex;
  r.pictureGroup = f.pictureGroup;
  r.word52 = f.word52;
  r.material = f.material;
  r.armorType = f.armorType;
  r.color = f.color;
  r.weight = f.weight;
  r.word59 = f.word59;
  r.enchantPoints = f.enchantPoints;
  r.long63 = f.long63;
  for (int k = 0; k < kEnchantmentSlots; ++k) r.enchantments[k] = f.enchantments[k];
  r.ownerTag = ownerTag;
  return r;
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
    SaveFile file;
    file.Open(path);
    ItemRecord record = LoadItemRecord(file, anchor);
    file.Seek(anchor - 4);
    record.ownerTag = file.ReadByte();
    file.Close();
    return record;
  }
  static void Store(const std::string& path, RecordOffset anchor, const ItemRecord& record) {
    SaveFile file;
    file.Open(path);
    StoreItemRecord(file, anchor, record);
    file.Close();
  }
};

}  // namespace brimlo::test
