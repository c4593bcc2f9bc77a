/*
 * Checks that loading and storing a character record move each value between its struct member and
 * its fixed place in the save, little-endian, and leave other bytes alone. A table of fields
 * drives the first tests: each entry pairs a place in the file with a getter and a setter, so
 * loads are compared with raw bytes and stores with an expected image of the whole file. The
 * fixture lays random bytes afresh for each test and keeps them as the base of that image. The
 * last test works on an open file instead, moving its window before each load and store.
 */
#include "savefile/character_record.h"
#include "record_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "generated_save.h"
#include "save_bytes.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Offsets in the table run from -216 to 612, so the anchor must lie at least 216 bytes into the
// file, and the fixture's 2000 bytes after it leave room for the end.
constexpr RecordOffset kAnchor = 4000;

// One field: its offset from the anchor, its width in bytes, and how to get
// and set it as raw bits.
struct Field {
  const char* name;
  int offset;
  int width;
  // Gives the value cut to the field's width, so it can be compared directly with what BitsAt
  // returns.
  std::function<std::uint32_t(const CharacterRecord&)> get;
  std::function<void(CharacterRecord&, std::uint32_t)> set;
};

// The mask drops the sign extension of a negative member: a 16-bit -2 widens to 0xFFFFFFFE and is
// cut to 0xFFFE. It is built in 64 bits because a width of 4 shifts by 32, which a 32-bit shift
// does not define.
#define FIELD(label, offset, width, member)                                                    \
  Field {                                                                                      \
    label, offset, width,                                                                      \
        [](const CharacterRecord& r) {                                                         \
          return static_cast<std::uint32_t>(r.member) &                                        \
                 static_cast<std::uint32_t>((std::uint64_t{1} << (8 * (width))) - 1);          \
        },                                                                                     \
        [](CharacterRecord& r, std::uint32_t v) { r.member = static_cast<std::remove_reference_t<decltype(r.member)>>(v); } \
  }

const std::vector<Field>& Fields() {
  // Arrays are sampled at their ends, where a wrong stride shows: a skill takes 6 bytes, so
  // skills[34] lies at 157 + 34 * 6 = 361. The reputations do not follow their array order in the
  // file: index 4 comes first and index 0 last.
  static const std::vector<Field> fields = {
      FIELD("locationX", -216, 4, locationX), FIELD("locationY", -212, 4, locationY),
      FIELD("locationZ", -208, 4, locationZ),
      FIELD("Strength", 32, 2, attributes[0]), FIELD("Luck", 46, 2, attributes[7]),
      FIELD("base Strength", 48, 2, baseAttributes[0]), FIELD("base Luck", 62, 2, baseAttributes[7]),
      FIELD("sex", 64, 1, sex), FIELD("transportation", 65, 1, transportation),
      FIELD("race", 67, 1, race), FIELD("levelUpModifier", 88, 1, levelUpModifier),
      FIELD("baseHitPoints", 92, 2, baseHitPoints), FIELD("currentHitPoints", 124, 2, currentHitPoints),
      FIELD("maxHitPoints", 126, 2, maxHitPoints), FIELD("faceNumber", 128, 1, faceNumber),
      FIELD("level", 129, 1, level), FIELD("speedSetting", 130, 1, speedSetting),
      FIELD("gold", 133, 4, gold), FIELD("magicPoints", 141, 2, magicPoints),
      FIELD("Commoners", 145, 2, reputation[4]), FIELD("Nobility", 147, 2, reputation[1]),
      FIELD("Scholars", 149, 2, reputation[2]), FIELD("Merchants", 151, 2, reputation[3]),
      FIELD("Underworld", 153, 2, reputation[0]), FIELD("fatigue", 155, 2, fatigue),
      FIELD("Medical value", 157, 2, skills[0].value), FIELD("Medical uses", 159, 2, skills[0].useCounter),
      FIELD("Lockpicking value", 235, 2, skills[13].value),
      FIELD("Lockpicking uses", 237, 2, skills[13].useCounter),
      FIELD("Mercantile value", 241, 2, skills[14].value),
      FIELD("Mercantile uses", 243, 2, skills[14].useCounter),
      FIELD("Critical Strike value", 361, 2, skills[34].value),
      FIELD("Critical Strike uses", 363, 2, skills[34].useCounter),
      FIELD("secondRace", 498, 1, secondRace), FIELD("advantage 0", 560, 1, advantageFlags[0]),
      FIELD("advantage 8", 568, 1, advantageFlags[8]), FIELD("advantage 15", 575, 1, advantageFlags[15]),
      FIELD("important 0", 576, 1, importantSkills[0]), FIELD("important 11", 587, 1, importantSkills[11]),
      FIELD("hitPointsAtLevelUp", 612, 1, hitPointsAtLevelUp),
  };
  return fields;
}

// Puts the bytes together lowest first, so FE FF FF FF reads as 0xFFFFFFFE. The width may be at
// most 4, and nothing checks the bounds.
std::uint32_t BitsAt(const Bytes& bytes, int offset, int width) {
  std::uint32_t value = 0;
  for (int i = 0; i < width; ++i) value |= std::uint32_t{bytes[kAnchor + offset + i]} << (8 * i);
  return value;
}

class CharacterRecordTest : public ::testing::Test {
 protected:
  // Random bytes around a record whose name is "Lyra" and class "Mage", each
  // followed by a zero and then more non-zero bytes before the field ends.
  void SetUp() override {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    Bytes bytes(kAnchor + 2000);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    SaveBuilder save(bytes.size());
    save.Data() = bytes;
    // The explicit lengths carry the zero and the letters after it into the file; without them
    // each string would end at its zero.
    save.Bytes(kAnchor, std::string("Lyra\0xyz", 8)).Bytes(kAnchor + 588, std::string("Mage\0q", 6));
    original_ = save.Data();
    dir_.WriteFile("SAVETREE.DAT", original_);
    path_ = dir_.Path() + "SAVETREE.DAT";
  }
  Bytes Contents() const { return dir_.ReadFile("SAVETREE.DAT"); }

  TempGameDirectory dir_;
  std::string path_;
  Bytes original_;
};

TEST_F(CharacterRecordTest, LoadReadsEveryFieldAtItsOffset) {
  const CharacterRecord record = LoadCharacterRecord(path_, kAnchor);
  EXPECT_EQ(record.name, "Lyra");
  EXPECT_EQ(record.className, "Mage");
  for (const Field& field : Fields()) {
    EXPECT_EQ(field.get(record), BitsAt(original_, field.offset, field.width)) << field.name;
  }
}

TEST_F(CharacterRecordTest, StoreOfAnUnchangedRecordOnlyZeroesTheTextTails) {
  StoreCharacterRecord(path_, kAnchor, LoadCharacterRecord(path_, kAnchor));
  Bytes expected = original_;
  // The name field is bytes 0 to 20 and the class field 588 to 602. Four letters stay in each, so
  // the zeros start at 4 and at 592.
  for (int i = 4; i <= 20; ++i) expected[kAnchor + i] = 0;
  for (int i = 592; i <= 602; ++i) expected[kAnchor + i] = 0;
  EXPECT_EQ(Contents(), expected);
}

TEST_F(CharacterRecordTest, StoreWritesEveryFieldAtItsOffsetAndNothingElse) {
  CharacterRecord record = LoadCharacterRecord(path_, kAnchor);
  // Each byte of this start value is different and has its top bit set, so swapped bytes or a
  // wrongly handled sign would show. Counting up gives neighbouring fields different values.
  std::uint32_t next = 0x81828384;
  for (const Field& field : Fields()) field.set(record, next++);
  StoreCharacterRecord(path_, kAnchor, record);
  const Bytes after = Contents();
  // The count starts again so that the second pass, in the same table order, meets the same number
  // for each field.
  next = 0x81828384;
  Bytes expected = original_;
  for (int i = 4; i <= 20; ++i) expected[kAnchor + i] = 0;
  for (int i = 592; i <= 602; ++i) expected[kAnchor + i] = 0;
  for (const Field& field : Fields()) {
    const std::uint32_t bits = next++;
    EXPECT_EQ(BitsAt(after, field.offset, field.width), field.get(record)) << field.name;
    for (int i = 0; i < field.width; ++i) expected[kAnchor + field.offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  // Comparing the whole file also catches a stray write outside the listed fields.
  EXPECT_EQ(after, expected);
}

TEST_F(CharacterRecordTest, NamesArePaddedAndNegativesAreTwosComplement) {
  CharacterRecord record = LoadCharacterRecord(path_, kAnchor);
  record.name = "Bob";
  // Fourteen letters are the most that leave a closing zero in the 15-byte class field, at byte
  // 602.
  record.className = std::string(14, 'c');
  record.gold = -2;
  record.locationZ = -1;
  StoreCharacterRecord(path_, kAnchor, record);
  Bytes after = Contents();
  Bytes name(after.begin() + kAnchor, after.begin() + kAnchor + 21);
  Bytes expectedName(21, 0);  // "Bob", padded with zeros
  expectedName[0] = 'B';
  expectedName[1] = 'o';
  expectedName[2] = 'b';
  EXPECT_EQ(name, expectedName);
  EXPECT_EQ(after[kAnchor + 602], 0);
  EXPECT_EQ(BitsAt(after, 133, 4), 0xFFFFFFFEu);
  EXPECT_EQ(BitsAt(after, -208, 4), 0xFFFFFFFFu);

  // Twenty letters fill the name field up to its closing zero at byte 20.
  record.name = std::string(20, 'N');
  StoreCharacterRecord(path_, kAnchor, record);
  after = Contents();
  EXPECT_EQ(std::string(after.begin() + kAnchor, after.begin() + kAnchor + 20), std::string(20, 'N'));
  EXPECT_EQ(after[kAnchor + 20], 0);
  EXPECT_EQ(LoadCharacterRecord(path_, kAnchor), record);
}

TEST_F(CharacterRecordTest, ANameRunningIntoTheAttributesKeepsThem) {
  // A name without a zero inside its field is loaded long and written back whole;
  // the attributes written after it put their own bytes back.
  SaveBuilder save(original_.size());
  save.Data() = original_;
  // The 40 letters run over the name field, the bytes up to 31 and the first four attributes, so
  // Strength loads as 0x4C4C. The zero at byte 40 ends the name.
  save.Bytes(kAnchor, std::string(40, 'L')).Byte(kAnchor + 40, 0);
  dir_.WriteFile("SAVETREE.DAT", save.Data());
  const CharacterRecord record = LoadCharacterRecord(path_, kAnchor);
  EXPECT_EQ(record.name.size(), 40u);
  StoreCharacterRecord(path_, kAnchor, record);
  const Bytes after = Contents();
  EXPECT_EQ(std::string(after.begin() + kAnchor, after.begin() + kAnchor + 32), std::string(32, 'L'));
  EXPECT_EQ(LoadCharacterRecord(path_, kAnchor), record);
}

// Load and store on an open file, wherever the channel's window lies when
// they start: around the record, just after its anchor (so the locations
// before it need a second window), or far from it.
TEST(CharacterRecordOpenFileTest, LoadAndStoreWhereverTheWindowLies) {
  // Windows that start before the record, hold it, start inside it and
  // start after it: the file spans several windows.
  constexpr RecordOffset anchor = 2 * kSaveWindowSize + 1000;
  std::mt19937 random(11);
  SaveBuilder original(4 * kSaveWindowSize);
  for (auto& b : original.Data()) b = static_cast<std::uint8_t>(random());
  const CharacterRecord loaded = MakeSampleCharacter(1);
  const CharacterRecord stored = MakeSampleCharacter(2);
  original.Character(anchor, loaded, kMonsterTrigger);
  // Copied after the random bytes and the first character are in, so the two images differ only
  // where the second character is laid.
  SaveBuilder changed = original;
  changed.Character(anchor, stored, kMonsterTrigger);

  TempGameDirectory dir;
  const std::string path = dir.Path() + "SAVETREE.DAT";
  // The positions run from one window size less 1000 to three window sizes plus 3000, so the
  // window must be larger than 3000 bytes for them to stay inside the file.
  for (RecordOffset before = anchor - kSaveWindowSize - 2000; before <= anchor + kSaveWindowSize + 2000;
       before += 331) {
    // The store below changes the file, so each round lays it anew.
    dir.WriteFile("SAVETREE.DAT", original.Data());
    SaveFile file{SystemHost()};
    file.Open(path);
    file.Seek(before);
    file.ReadByte();  // the window now lies around `before`
    EXPECT_EQ(LoadCharacterRecord(file, anchor), loaded) << "window around " << before;
    // The load may have moved the window, so it is put back before the store, and again before the
    // second load.
    file.Seek(before);
    file.ReadByte();
    StoreCharacterRecord(file, anchor, stored);
    file.Seek(before);
    file.ReadByte();
    EXPECT_EQ(LoadCharacterRecord(file, anchor), stored) << "window around " << before;
    file.Close();
    EXPECT_EQ(dir.ReadFile("SAVETREE.DAT"), changed.Data()) << "window around " << before;
  }
}

}  // namespace
}  // namespace brimlo::test
