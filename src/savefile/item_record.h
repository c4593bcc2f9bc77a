#pragma once
// ItemRecord: the editable fields of one item, and the fields between them
// that are kept as read.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "savefile/record_fields.h"
#include "savefile/record_text.h"
#include "savefile/save_file.h"

namespace brimlo {

inline constexpr int kEnchantmentSlots = 10;
/// The value of an empty enchantment slot.
inline constexpr std::int32_t kEmptyEnchantment = -1;

/// The owner tags a scan finds before an item's name.
inline constexpr std::uint8_t kOwnedItemTag = 0x34;  // "4": the player's
inline constexpr std::uint8_t kShelfItemTag = 0x2B;  // "+": on a store shelf

/// Every field lies at a fixed distance from the record's anchor, the first
/// character of the name; the record covers anchor to anchor + 106.
struct ItemRecord {
  RecordText name;                 // +0, a 32-byte field
  std::int16_t itemClass = 0;      // +32
  std::int16_t itemSubtype = 0;    // +34
  std::int32_t itemValue = 0;      // +36
  std::uint16_t word40 = 0;        // +40, kept as read
  std::uint8_t idByte = 0;         // +42, the magic type
  std::uint8_t byte43 = 0;         // +43, kept as read
  std::uint16_t quality = 0;       // +44
  std::uint16_t maxQuality = 0;    // +46
  std::uint16_t word48 = 0;        // +48, kept as read
  std::uint8_t pictureIndex = 0;   // +50
  std::uint8_t pictureGroup = 0;   // +51
  std::uint16_t word52 = 0;        // +52, kept as read
  std::uint8_t material = 0;       // +54
  std::uint8_t armorType = 0;      // +55
  std::uint8_t color = 0;          // +56
  std::int16_t weight = 0;         // +57
  std::uint16_t word59 = 0;        // +59, kept as read
  std::int16_t enchantPoints = 0;  // +61
  std::int32_t long63 = 0;         // +63, kept as read
  std::array<std::int32_t, kEnchantmentSlots> enchantments{};  // +67 + 4k
  /// The byte before the name's three zero bytes as the scan found it
  /// (kOwnedItemTag or kShelfItemTag); in memory only, never read or written.
  std::uint8_t ownerTag = 0;

  bool operator==(const ItemRecord&) const = default;
};

/// The last byte of an item record, from its anchor.
inline constexpr RecordOffset kItemRecordEnd = 106;

/// Reads every field of the item at anchor from bytes of the file in
/// memory (see FileBytesReader); ownerTag is left 0 for the caller to set.
/// std::nullopt when the name has no zero byte before the end of the file.
std::optional<ItemRecord> LoadItemRecord(const FileBytes& bytes, RecordOffset anchor, const ZeroFrom& zeroFrom = {});

/// Lays the name padded with zeros over the 32-byte field, then every field
/// from +32 to +106, into the stretch.
void LayItemRecord(FileStretch& into, RecordOffset anchor, const ItemRecord& record);

/// The bytes LayItemRecord writes, as spans (adjacent ones joined),
/// appended to into.
void ItemRecordSpans(RecordOffset anchor, const ItemRecord& record, std::vector<ByteSpan>& into);

/// The smallest span holding `start` and every byte LayItemRecord writes.
ByteSpan ItemRecordHull(RecordOffset anchor, const ItemRecord& record, ByteSpan start);

}  // namespace brimlo
