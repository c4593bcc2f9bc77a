#pragma once
// CharacterRecord: the editable fields of the player or a monster.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "savefile/record_fields.h"
#include "savefile/save_file.h"

namespace brimlo {

inline constexpr int kSkillCount = 35;

struct SkillEntry {
  std::int16_t value = 0;       // anchor + 157 + 6k
  std::int16_t useCounter = 0;  // anchor + 159 + 6k
  bool operator==(const SkillEntry&) const = default;
};

/// Every field lies at a fixed distance from the record's anchor, the first
/// character of the name; the record covers anchor - 216 to anchor + 612.
struct CharacterRecord {
  std::int32_t locationX = 0;  // -216
  std::int32_t locationY = 0;  // -212
  std::int32_t locationZ = 0;  // -208
  std::string name;            // +0, written with width 20
  std::array<std::int16_t, 8> attributes{};      // +32: Strength ... Luck
  std::array<std::int16_t, 8> baseAttributes{};  // +48
  std::uint8_t sex = 0;              // +64
  std::uint8_t transportation = 0;   // +65
  std::uint8_t race = 0;             // +67
  std::uint8_t levelUpModifier = 0;  // +88
  std::int16_t baseHitPoints = 0;    // +92
  std::int16_t currentHitPoints = 0; // +124
  std::int16_t maxHitPoints = 0;     // +126
  std::uint8_t faceNumber = 0;       // +128
  std::uint8_t level = 0;            // +129
  std::uint8_t speedSetting = 0;     // +130
  std::int32_t gold = 0;             // +133
  std::int16_t magicPoints = 0;      // +141
  /// In screen order: 0 Underworld, 1 Nobility, 2 Scholars, 3 Merchants,
  /// 4 Commoners. The file holds them Commoners first, from +145 to +153.
  std::array<std::int16_t, 5> reputation{};
  std::uint16_t fatigue = 0;         // +155, in hundredths
  std::array<SkillEntry, kSkillCount> skills{};  // +157, 6 bytes a skill
  std::uint8_t secondRace = 0;       // +498
  std::array<std::uint8_t, 16> advantageFlags{};  // +560
  /// Skill numbers: 0 to 2 primary, 3 to 5 major, 6 to 11 minor.
  std::array<std::uint8_t, 12> importantSkills{};  // +576
  std::string className;             // +588, written with width 14
  std::uint8_t hitPointsAtLevelUp = 0;  // +612

  bool operator==(const CharacterRecord&) const = default;
};

/// The nearest a record's anchor may lie to the start of the file: the
/// location fields start 216 bytes before it.
inline constexpr RecordOffset kCharacterRecordLead = 216;

/// Where the class name starts, from the anchor.
inline constexpr RecordOffset kCharacterClassOffset = 588;

/// Reads every field of the record at anchor from bytes of the file in
/// memory (see FileBytesReader). The layout is in character_record.cpp, one
/// walk for the load and the store. std::nullopt when a text has no zero
/// byte before the end of the file.
std::optional<CharacterRecord> LoadCharacterRecord(const FileBytes& bytes, RecordOffset anchor,
                                                   const ZeroFrom& zeroFrom = {});

/// Lays every field of the record at anchor into the stretch (the name
/// padded to width 20, the class to width 14).
void LayCharacterRecord(FileStretch& into, RecordOffset anchor, const CharacterRecord& record);

/// The bytes LayCharacterRecord writes, as spans in the order it writes
/// them (adjacent ones joined): the fields only, never a byte between them;
/// appended to into.
void CharacterRecordSpans(RecordOffset anchor, const CharacterRecord& record, std::vector<ByteSpan>& into);

/// The smallest span holding `start` and every byte LayCharacterRecord writes.
ByteSpan CharacterRecordHull(RecordOffset anchor, const CharacterRecord& record, ByteSpan start);

}  // namespace brimlo
