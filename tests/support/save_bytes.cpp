/*
 * Builds save-file records in a buffer whose size these methods leave as it was made. Byte, Word,
 * Long and Bytes are the primitive writes, and each gets its destination from At, which checks the
 * range. Pattern, Character and Item are chains of those writes at fixed distances from an anchor,
 * where the name starts. Later writes replace earlier ones, so statement order decides what
 * overlapping fields hold, and an exception partway leaves the earlier writes in place.
 */
#include "save_bytes.h"

#include <cstring>
#include <stdexcept>

#include "little_endian.h"

namespace brimlo::test {

SaveBuilder::SaveBuilder(std::size_t size, std::uint8_t fill) : bytes_(size, fill) {}

std::uint8_t* SaveBuilder::At(std::size_t at, std::size_t count) {
  // Compares count with the room left, because at + count could wrap round. In 100 bytes, at 98
  // with count 4 fails since 4 > 2.
  if (at > bytes_.size() || count > bytes_.size() - at) {
    throw std::out_of_range("SaveBuilder: bytes " + std::to_string(at) + " to " + std::to_string(at + count) +
                            " (exclusive) lie outside a file of " + std::to_string(bytes_.size()) + " bytes");
  }
  return bytes_.data() + at;
}

SaveBuilder& SaveBuilder::Byte(std::size_t at, std::uint8_t v) {
  *At(at, 1) = v;
  return *this;
}

SaveBuilder& SaveBuilder::Word(std::size_t at, std::uint16_t v) {
  PutWord(At(at, 2), v);
  return *this;
}

SaveBuilder& SaveBuilder::Long(std::size_t at, std::int32_t v) {
  PutLong(At(at, 4), v);
  return *this;
}

SaveBuilder& SaveBuilder::Bytes(std::size_t at, std::string_view bytes) {
  // Empty text never reaches At, so it is accepted at any offset, and memcpy is not given the null
  // pointer of a default string_view.
  if (!bytes.empty()) std::memcpy(At(at, bytes.size()), bytes.data(), bytes.size());
  return *this;
}

namespace {

// A character record reaches this far before its anchor (the locations).
constexpr std::size_t kCharacterLead = 216;

bool IsItemTrigger(std::uint8_t trigger) { return trigger == kOwnedItemTrigger || trigger == kShelfItemTrigger; }

// The text, then zeros up to `field` bytes in all; a longer text whole.
void PutPaddedText(SaveBuilder& builder, std::size_t at, std::string_view text, std::size_t field) {
  builder.Bytes(at, text);
  // A 9-character name in a 21-byte field gets zeros at +9 to +20.
  for (std::size_t i = text.size(); i < field; ++i) builder.Byte(at + i, 0);
}

// Returns the start of a record, refusing an anchor too small for its lead, where the unsigned
// subtraction would wrap to a huge offset.
std::size_t Before(std::size_t anchor, std::size_t lead) {
  if (anchor < lead) {
    throw std::out_of_range("SaveBuilder: a record at anchor " + std::to_string(anchor) + " would start " +
                            std::to_string(lead - anchor) + " bytes before the file");
  }
  return anchor - lead;
}

}  // namespace

SaveBuilder& SaveBuilder::Pattern(std::size_t anchor, std::uint8_t trigger, std::string_view name) {
  Byte(Before(anchor, 4), trigger).Byte(anchor - 3, 0).Byte(anchor - 2, 0).Byte(anchor - 1, 0);
  PutPaddedText(*this, anchor, name, IsItemTrigger(trigger) ? 32 : 21);
  return *this;
}

SaveBuilder& SaveBuilder::Character(std::size_t anchor, const CharacterRecord& r, std::uint8_t trigger) {
  const std::size_t a = anchor;
  // Called only for its check, so a low anchor throws before any byte changes and no later
  // subtraction from a can wrap.
  Before(a, kCharacterLead);
  Byte(a - 4, trigger).Byte(a - 3, 0).Byte(a - 2, 0).Byte(a - 1, 0);
  // The fields in the order the program stores them.
  PutPaddedText(*this, a, r.name, 21);
  // Over-long text is partly overwritten below: name bytes from +32 on by the attributes, and a
  // 25th class character, at +612, by hitPointsAtLevelUp.
  PutPaddedText(*this, a + 588, r.className, 15);
  Long(a + 133, r.gold);
  for (int i = 0; i < 16; ++i) Byte(a + 560 + i, r.advantageFlags[i]);
  for (int i = 0; i < 8; ++i) Word(a + 32 + 2 * i, static_cast<std::uint16_t>(r.attributes[i]));
  for (int i = 0; i < 8; ++i) Word(a + 48 + 2 * i, static_cast<std::uint16_t>(r.baseAttributes[i]));
  Byte(a + 64, r.sex).Byte(a + 67, r.race).Word(a + 92, static_cast<std::uint16_t>(r.baseHitPoints));
  Word(a + 124, static_cast<std::uint16_t>(r.currentHitPoints)).Word(a + 126, static_cast<std::uint16_t>(r.maxHitPoints));
  Byte(a + 128, r.faceNumber).Byte(a + 129, r.level);
  Word(a + 141, static_cast<std::uint16_t>(r.magicPoints)).Byte(a + 498, r.secondRace);
  Byte(a + 88, r.levelUpModifier).Byte(a + 130, r.speedSetting);
  for (int i = 0; i < 12; ++i) Byte(a + 576 + i, r.importantSkills[i]);
  for (int k = 0; k < kSkillCount; ++k) {
    // Skills are 6 bytes apart but only 4 are written. For k = 2 the value goes to +169 and the
    // counter to +171, while +173 and +174 keep what they held.
    Word(a + 157 + 6 * k, static_cast<std::uint16_t>(r.skills[k].value));
    Word(a + 159 + 6 * k, static_cast<std::uint16_t>(r.skills[k].useCounter));
  }
  // Reputations in file order: Commoners, Nobility, Scholars, Merchants, Underworld.
  static constexpr int kFileOrder[] = {4, 1, 2, 3, 0};
  // The table gives the array index for each stored position: +145 takes reputation[4] and +153
  // takes reputation[0].
  for (int i = 0; i < 5; ++i) Word(a + 145 + 2 * i, static_cast<std::uint16_t>(r.reputation[kFileOrder[i]]));
  Byte(a + 65, r.transportation);
  Long(a - 216, r.locationX).Long(a - 212, r.locationY).Long(a - 208, r.locationZ);
  // The byte at +612 is the furthest fixed field, so the buffer needs at least anchor + 613 bytes.
  Word(a + 155, r.fatigue).Byte(a + 612, r.hitPointsAtLevelUp);
  return *this;
}

SaveBuilder& SaveBuilder::Item(std::size_t anchor, const ItemFields& item, std::uint8_t trigger) {
  const std::size_t a = anchor;
  Byte(Before(a, 4), trigger).Byte(a - 3, 0).Byte(a - 2, 0).Byte(a - 1, 0);
  PutPaddedText(*this, a, item.name, 32);
  // From here to +106 the fields leave no gap, so they replace whatever an over-long name put
  // there. Some numbers sit at odd offsets, such as the weight at +57.
  Word(a + 32, static_cast<std::uint16_t>(item.itemClass)).Word(a + 34, static_cast<std::uint16_t>(item.itemSubtype));
  Long(a + 36, item.itemValue).Word(a + 40, item.word40).Byte(a + 42, item.idByte).Byte(a + 43, item.byte43);
  Word(a + 44, item.quality).Word(a + 46, item.maxQuality).Word(a + 48, item.word48);
  Byte(a + 50, item.pictureIndex).Byte(a + 51, item.pictureGroup).Word(a + 52, item.word52);
  Byte(a + 54, item.material).Byte(a + 55, item.armorType).Byte(a + 56, item.color);
  Word(a + 57, static_cast<std::uint16_t>(item.weight)).Word(a + 59, item.word59);
  Word(a + 61, static_cast<std::uint16_t>(item.enchantPoints)).Long(a + 63, item.long63);
  // The last entry starts at +103 and ends at +106, which makes the record 107 bytes from its
  // anchor.
  for (int k = 0; k < 10; ++k) Long(a + 67 + 4 * k, item.enchantments[k]);
  return *this;
}

}  // namespace brimlo::test
