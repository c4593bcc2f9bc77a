#pragma once
// SaveBuilder: the bytes of a save file made by hand, for the file tests.
// Every record layout is written out here on its own: nothing in this file
// calls the program's loaders or stores, so a test can hold the program's
// reading and writing against an independent account of where each field
// lies.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "savefile/character_record.h"

namespace brimlo::test {

/// The editable fields of one item record, plus the unnamed fields between
/// them that the program writes back as read.
struct ItemFields {
  std::string name;                 // +0, a 32-byte field
  std::int16_t itemClass = 0;       // +32
  std::int16_t itemSubtype = 0;     // +34
  std::int32_t itemValue = 0;       // +36
  std::uint16_t word40 = 0;         // +40, unnamed
  std::uint8_t idByte = 0;          // +42
  std::uint8_t byte43 = 0;          // +43, unnamed
  std::uint16_t quality = 0;        // +44
  std::uint16_t maxQuality = 0;     // +46
  std::uint16_t word48 = 0;         // +48, unnamed
  std::uint8_t pictureIndex = 0;    // +50
  std::uint8_t pictureGroup = 0;    // +51
  std::uint16_t word52 = 0;         // +52, unnamed
  std::uint8_t material = 0;        // +54
  std::uint8_t armorType = 0;       // +55
  std::uint8_t color = 0;           // +56
  std::int16_t weight = 0;          // +57
  std::uint16_t word59 = 0;         // +59, unnamed
  std::int16_t enchantPoints = 0;   // +61
  std::int32_t long63 = 0;          // +63, unnamed
  std::array<std::int32_t, 10> enchantments{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // +67 + 4k

  bool operator==(const ItemFields&) const = default;
};

/// Trigger bytes of the three record patterns.
inline constexpr std::uint8_t kPlayerTrigger = 0x04;
inline constexpr std::uint8_t kPlayerTriggerAlt = 0x6A;
inline constexpr std::uint8_t kOwnedItemTrigger = 0x34;
inline constexpr std::uint8_t kShelfItemTrigger = 0x2B;
inline constexpr std::uint8_t kMonsterTrigger = 0x2F;

/// The bytes of a save file being made: plain byte poking at chosen offsets.
/// Numbers are little-endian. A write that would reach outside the size given
/// at construction throws std::out_of_range.
class SaveBuilder {
 public:
  explicit SaveBuilder(std::size_t size, std::uint8_t fill = 0);

  SaveBuilder& Byte(std::size_t at, std::uint8_t v);
  SaveBuilder& Word(std::size_t at, std::uint16_t v);
  SaveBuilder& Long(std::size_t at, std::int32_t v);
  /// The bytes as they are, no terminator.
  SaveBuilder& Bytes(std::size_t at, std::string_view bytes);
  /// A player, monster or item pattern: the trigger at anchor - 4, three zero
  /// bytes, then the name followed by zero bytes up to and including
  /// anchor + 20 (21 bytes, as a character record's name is written) or, for
  /// the item triggers 0x34 and 0x2B, to the end of the 32-byte name field
  /// (anchor + 31). A longer name is written whole with no zero after it.
  SaveBuilder& Pattern(std::size_t anchor, std::uint8_t trigger, std::string_view name);
  /// Every field of the record at its offset from anchor (locations at -216,
  /// name at +0 padded with zeros to +20, class at +588 padded to +602, and
  /// the rest), written in the order the program stores them, so a later
  /// field wins where an over-long text runs into it. Also the trigger and
  /// three zeros at anchor - 4 (0x04 for the player, 0x2F for a monster).
  SaveBuilder& Character(std::size_t anchor, const CharacterRecord& record, std::uint8_t trigger = kPlayerTrigger);
  /// An item record: the trigger and three zeros at anchor - 4 (0x34 owned,
  /// 0x2B on a shelf), the name padded with zeros to the 32-byte field, then
  /// every field from +32 to +106.
  SaveBuilder& Item(std::size_t anchor, const ItemFields& item, std::uint8_t trigger = kOwnedItemTrigger);

  const std::vector<std::uint8_t>& Data() const { return bytes_; }
  std::vector<std::uint8_t>& Data() { return bytes_; }

 private:
  std::uint8_t* At(std::size_t at, std::size_t count);
  std::vector<std::uint8_t> bytes_;
};

}  // namespace brimlo::test
