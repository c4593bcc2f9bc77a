#include "savefile/character_record.h"

#include <utility>

#include "base/defer_interrupts.h"

namespace brimlo {
namespace {

// The record's layout as one walk over its fields, in the order the store
// writes them; the load walks the same steps with reads in place of writes.
// Each group starts with an absolute seek to anchor + offset.
template <typename Access, typename Record>
void WalkCharacterRecord(Access& io, Record& r) {
  io.Seek(0);
  io.Text(r.name, 20);
  io.Seek(588);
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
    io.Word(r.skills[k].value);
    io.Word(r.skills[k].useCounter);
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

struct FieldReader {
  SaveFile& file;
  RecordOffset anchor;
  void Seek(RecordOffset offset) { file.Seek(anchor + offset); }
  void Text(std::string& text, int) { text = file.ReadText(); }
  void Long(std::int32_t& value) { value = file.ReadLong(); }
  void Byte(std::uint8_t& value) { value = file.ReadByte(); }
  template <typename T>
  void Word(T& value) { value = static_cast<T>(file.ReadWord()); }
};

struct FieldWriter {
  SaveFile& file;
  RecordOffset anchor;
  void Seek(RecordOffset offset) { file.Seek(anchor + offset); }
  void Text(const std::string& text, int width) { file.WriteText(text, width); }
  void Long(std::int32_t value) { file.WriteLong(value); }
  void Byte(std::uint8_t value) { file.WriteByte(value); }
  template <typename T>
  void Word(T value) { file.WriteWord(static_cast<std::uint16_t>(value)); }
};

}  // namespace

CharacterRecord LoadCharacterRecord(const std::string& savePath, RecordOffset anchor) {
  CharacterRecord record;
  SaveFile file;
  file.Open(savePath);
  FieldReader reader{file, anchor};
  WalkCharacterRecord(reader, record);
  file.Close();
  return record;
}

void StoreCharacterRecord(const std::string& savePath, RecordOffset anchor, CharacterRecord record) {
  const DeferInterrupts wholeRecord;
  SaveFile file;
  file.Open(savePath);
  FieldWriter writer{file, anchor};
  WalkCharacterRecord(writer, std::as_const(record));
  file.Close();
}

}  // namespace brimlo
