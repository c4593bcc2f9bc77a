#include "savefile/character_record.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "savefile/record_fields.h"

namespace brimlo {
namespace {

// The record's layout as one walk over its fields, in the order the store
// writes them; the load walks the same steps with reads in place of writes.
// Each group starts with an absolute seek to anchor + offset.
template <typename Access, typename Record>
void WalkCharacterRecord(Access& io, Record& r) {
  io.Seek(0);
  io.Text(r.name, 20);
  io.Seek(kCharacterClassOffset);
  io.Text(r.className, 14);
  io.Seek(133);
  io.Long(r.gold);
  io.Seek(560);
  for (auto& flags : r.advantageFlags) io.Byte(flags);
  io.Seek(32);
  for (auto& value : r.attributes) io.Word(value);
  for (auto& value : r.baseAttributes) io.Word(value);
  io.Seek(64);
  io.Byte(r.sex);
  io.Seek(67);
  io.Byte(r.race);
  io.Seek(92);
  io.Word(r.baseHitPoints);
  io.Seek(124);
  io.Word(r.currentHitPoints);
  io.Word(r.maxHitPoints);
  io.Byte(r.faceNumber);
  io.Byte(r.level);
  io.Seek(141);
  io.Word(r.magicPoints);
  io.Seek(498);
  io.Byte(r.secondRace);
  io.Seek(88);
  io.Byte(r.levelUpModifier);
  io.Seek(130);
  io.Byte(r.speedSetting);
  io.Seek(576);
  for (auto& skill : r.importantSkills) io.Byte(skill);
  for (int k = 0; k < kSkillCount; ++k) {
    io.Seek(157 + 6 * k);
    auto& skill = r.skills[static_cast<std::size_t>(k)];
    io.Word(skill.value);
    io.Word(skill.useCounter);
  }
  io.Seek(145);  // file order: Commoners, Nobility, Scholars, Merchants, Underworld
  io.Word(r.reputation[4]);
  io.Word(r.reputation[1]);
  io.Word(r.reputation[2]);
  io.Word(r.reputation[3]);
  io.Word(r.reputation[0]);
  io.Seek(65);
  io.Byte(r.transportation);
  io.Seek(-216);
  io.Long(r.locationX);
  io.Long(r.locationY);
  io.Long(r.locationZ);
  io.Seek(155);
  io.Word(r.fatigue);
  io.Seek(612);
  io.Byte(r.hitPointsAtLevelUp);
}

}  // namespace

std::optional<CharacterRecord> LoadCharacterRecord(const FileBytes& bytes, RecordOffset anchor,
                                                   const ZeroFrom& zeroFrom) {
  std::optional<CharacterRecord> record(std::in_place);
  FileBytesReader reader(bytes, anchor, zeroFrom);
  WalkCharacterRecord(reader, *record);
  if (reader.cut) record.reset();
  return record;
}

void LayCharacterRecord(FileStretch& into, RecordOffset anchor, const CharacterRecord& record) {
  FileBytesWriter writer(into, anchor);
  WalkCharacterRecord(writer, record);
}

void CharacterRecordSpans(RecordOffset anchor, const CharacterRecord& record, std::vector<ByteSpan>& into) {
  SpanRecorder recorder{anchor, into};
  WalkCharacterRecord(recorder, record);
}

// The walk's first bytes are the locations, 216 before the anchor; its
// last the byte at +612, or the class (at +588, padded to 15 bytes) or the
// name (at +0, padded to 21) when it is written whole further on.
ByteSpan CharacterRecordHull(RecordOffset anchor, const CharacterRecord& record, ByteSpan start) {
  const auto className = static_cast<RecordOffset>(record.className.size());
  const auto name = static_cast<RecordOffset>(record.name.size());
  const RecordOffset end = anchor + std::max({613, kCharacterClassOffset + className, name});
  return {std::min(start.from, anchor - kCharacterRecordLead), std::max(start.to, end)};
}

}  // namespace brimlo
