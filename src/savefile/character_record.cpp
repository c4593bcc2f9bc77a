#include "savefile/character_record.h"

#include <cstddef>
#include <utility>

#include "base/defer_interrupts.h"
#include "savefile/record_fields.h"

namespace brimlo {
namespace {

// Where the record's fields reach from the anchor on: the class at +588,
// loaded up to 255 characters long and written back whole.
constexpr RecordOffset kCharacterRecordReach = 588 + 255 + 1;

// The record's first access is at its anchor and every other one lies
// within its lead and reach, so a record needs at most two windows: the one
// its anchor loads, and one more only when a window loaded before it held
// the anchor but not the locations 216 bytes before it.
static_assert(kCharacterRecordLead <= kSaveWindowLead);
static_assert(kCharacterRecordReach <= kSaveWindowReach);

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

CharacterRecord LoadCharacterRecord(SaveFile& file, RecordOffset anchor) {
  CharacterRecord record;
  FieldReader reader{file, anchor};
  WalkCharacterRecord(reader, record);
  return record;
}

std::optional<CharacterRecord> LoadCharacterRecordFrom(const FileBytes& view, RecordOffset anchor) {
  std::optional<CharacterRecord> record(std::in_place);
  FileBytesReader reader(view, anchor);
  WalkCharacterRecord(reader, *record);
  if (reader.pastView) record.reset();
  return record;
}

void StoreCharacterRecord(SaveFile& file, RecordOffset anchor, const CharacterRecord& record) {
  const DeferInterrupts wholeRecord;
  FieldWriter writer(file, anchor);
  WalkCharacterRecord(writer, record);
  writer.Finish();
}

void CharacterRecordSpans(RecordOffset anchor, const CharacterRecord& record, std::vector<ByteSpan>& into) {
  SpanRecorder recorder{anchor, into};
  WalkCharacterRecord(recorder, record);
}

}  // namespace brimlo
