#include "savefile/item_record.h"
#include "record_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "item_record_file.h"
#include "little_endian.h"
#include "save_bytes.h"
#include "savefile/kept_record.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr RecordOffset kAnchor = 2000;

// Fields whose bytes, from +32 to +106, all differ (0x81, 0x82, ... in file
// order), so a field read from or written to a wrong offset shows; every
// field has its top bit set, so the signed ones are negative.
ItemFields DistinctFields(std::string name, std::uint8_t first = 0x81) {
  std::uint8_t next = first;
  const auto take = [&](int width) {
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= std::uint32_t{next++} << (8 * i);
    return v;
  };
  ItemFields f;
  f.name = std::move(name);
  f.itemClass = static_cast<std::int16_t>(take(2));
  f.itemSubtype = static_cast<std::int16_t>(take(2));
  f.itemValue = static_cast<std::int32_t>(take(4));
  f.word40 = static_cast<std::uint16_t>(take(2));
  f.idByte = static_cast<std::uint8_t>(take(1));
  f.byte43 = static_cast<std::uint8_t>(take(1));
  f.quality = static_cast<std::uint16_t>(take(2));
  f.maxQuality = static_cast<std::uint16_t>(take(2));
  f.word48 = static_cast<std::uint16_t>(take(2));
  f.pictureIndex = static_cast<std::uint8_t>(take(1));
  f.pictureGroup = static_cast<std::uint8_t>(take(1));
  f.word52 = static_cast<std::uint16_t>(take(2));
  f.material = static_cast<std::uint8_t>(take(1));
  f.armorType = static_cast<std::uint8_t>(take(1));
  f.color = static_cast<std::uint8_t>(take(1));
  f.weight = static_cast<std::int16_t>(take(2));
  f.word59 = static_cast<std::uint16_t>(take(2));
  f.enchantPoints = static_cast<std::int16_t>(take(2));
  f.long63 = static_cast<std::int32_t>(take(4));
  for (auto& slot : f.enchantments) slot = static_cast<std::int32_t>(take(4));
  return f;
}

class ItemRecordTest : public ::testing::Test {
 protected:
  // Random bytes around a shelf item named "Dagger" whose name field holds
  // more bytes after the name's zero.
  void SetUp() override {
    std::mt19937 random(5);
    SaveBuilder save(kAnchor + 3000);
    for (auto& b : save.Data()) b = static_cast<std::uint8_t>(random());
    save.Item(kAnchor, DistinctFields("Dagger"), kShelfItemTrigger);
    save.Bytes(kAnchor + 6, std::string("\0\x01\x7Fjunk", 7)).Byte(kAnchor + 31, 0xEE);
    Write(save.Data());
  }
  void Write(const Bytes& bytes) {
    original_ = bytes;
    dir_.WriteFile("SAVETREE.DAT", bytes);
  }
  ItemRecord Load() const { return RecordFileAccess<ItemRecord>::Load(path_, kAnchor); }
  void Store(const ItemRecord& record) const { RecordFileAccess<ItemRecord>::Store(path_, kAnchor, record); }
  Bytes Contents() const { return dir_.ReadFile("SAVETREE.DAT"); }
  // The file as last written, with `bytes` in place from anchor + offset.
  Bytes OriginalWith(int offset, const Bytes& bytes) const {
    Bytes expected = original_;
    for (std::size_t i = 0; i < bytes.size(); ++i) expected[kAnchor + offset + i] = bytes[i];
    return expected;
  }

  TempGameDirectory dir_;
  std::string path_ = dir_.Path() + "SAVETREE.DAT";
  Bytes original_;
};

TEST_F(ItemRecordTest, LoadReadsEveryFieldAtItsOffset) {
  SaveFile file{SystemHost()};
  file.Open(path_);
  const ItemRecord record = LoadItemRecord(file, kAnchor);
  file.Close();
  EXPECT_EQ(FieldsOf(record), DistinctFields("Dagger"));
  EXPECT_EQ(record.ownerTag, 0);  // the byte before is the scan's to read
  // The signed fields as numbers, the unsigned ones as bits.
  EXPECT_EQ(record.itemClass, -0x7D7F);     // 0x8281
  EXPECT_EQ(record.itemValue, -0x7778797B);  // 0x88878685
  EXPECT_EQ(record.quality, 0x8E8D);
  EXPECT_EQ(record.weight, -0x6466);  // 0x9B9A
  EXPECT_EQ(record.enchantPoints, -0x6062);  // 0x9F9E
  EXPECT_EQ(static_cast<std::uint32_t>(record.enchantments[0]), GetLong(&original_[kAnchor + 67]));
  EXPECT_EQ(static_cast<std::uint32_t>(record.enchantments[9]), GetLong(&original_[kAnchor + 103]));
}

TEST_F(ItemRecordTest, UnchangedItemWritesNothing) {
  const KeptRecord<ItemRecord> kept(Load());
  EXPECT_FALSE(StoreIfChanged(path_, kAnchor, kept, StoreItemRecord));
  SaveFile file{SystemHost()};
  file.Open(path_);
  EXPECT_FALSE(StoreIfChanged(file, kAnchor, kept, StoreItemRecord));
  file.Close();
  EXPECT_EQ(Contents(), original_);  // the bytes after the name's zero too
}

// A changed item is written as the name padded with zeros over its 32-byte
// field and every field from +32 to +106; the owner tag stays in memory and
// nothing outside the record changes.
TEST_F(ItemRecordTest, ChangedItemWritesItsNameFieldAndFieldsOnly) {
  struct Case {
    const char* what;
    std::function<void(ItemRecord&)> edit;
  };
  const std::vector<Case> cases = {
      {"one field", [](ItemRecord& r) { r.quality = 7; }},
      {"every field", [](ItemRecord& r) { r = RecordOf(DistinctFields("Sword", 0x11), r.ownerTag); }},
      {"a shorter name", [](ItemRecord& r) { r.name = "Axe"; }},
      {"a longer name", [](ItemRecord& r) { r.name = "Dagger of the Silver Moon"; }},
      {"a 32-character name", [](ItemRecord& r) { r.name = std::string(32, 'W'); }},
      {"an empty name", [](ItemRecord& r) { r.name = ""; }},
      {"empty enchantment slots", [](ItemRecord& r) { r.enchantments.fill(kEmptyEnchantment); }},
      {"the owner tag only", [](ItemRecord& r) { r.ownerTag = kOwnedItemTag; }},
  };
  for (const Case& c : cases) {
    Write(original_);
    KeptRecord<ItemRecord> kept(Load());
    ASSERT_EQ(kept.Loaded().ownerTag, kShelfItemTag);
    c.edit(kept.Edited());
    EXPECT_TRUE(StoreIfChanged(path_, kAnchor, kept, StoreItemRecord)) << c.what;
    SaveBuilder expected(0);
    expected.Data() = original_;
    expected.Item(kAnchor, FieldsOf(kept.Edited()), kShelfItemTrigger);  // the shelf trigger as it was
    EXPECT_EQ(Contents(), expected.Data()) << c.what;
  }
}

TEST_F(ItemRecordTest, NegativeNumbersAreWrittenAsTwosComplement) {
  ItemRecord record = Load();
  record.weight = -1;
  record.enchantPoints = -2;
  record.itemValue = -3;
  record.itemClass = -32768;
  record.enchantments[0] = -1;
  Store(record);
  const Bytes after = Contents();
  const auto at = [&](int offset, int count) {
    return Bytes(after.begin() + kAnchor + offset, after.begin() + kAnchor + offset + count);
  };
  EXPECT_EQ(at(57, 2), (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(at(61, 2), (Bytes{0xFE, 0xFF}));
  EXPECT_EQ(at(36, 4), (Bytes{0xFD, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(at(32, 2), (Bytes{0x00, 0x80}));
  EXPECT_EQ(at(67, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

// A name that fills its 32-byte field with no zero runs on into the fields
// (up to 255 characters kept); the store writes it whole and then the fields
// over it, so the file keeps its layout and only an edited field changes.
TEST_F(ItemRecordTest, NameWithoutZeroRunsOnAndTheStoreKeepsTheLayout) {
  struct Case {
    const char* what;
    int zeroAt;  // offset of the first zero byte from the anchor
  };
  const std::vector<Case> cases = {
      {"into the class", 35},
      {"past the record", 151},
      {"past 255 characters", 400},
  };
  for (const Case& c : cases) {
    std::mt19937 random(9);
    SaveBuilder save(0);
    save.Data() = original_;
    save.Bytes(kAnchor, std::string(32, 'N'));
    for (int i = 32; i < c.zeroAt; ++i) save.Byte(kAnchor + i, static_cast<std::uint8_t>(random() % 255 + 1));
    save.Byte(kAnchor + c.zeroAt, 0);
    const Bytes built = save.Data();
    Write(built);

    ItemRecord record = Load();
    const std::string runOn(built.begin() + kAnchor, built.begin() + kAnchor + std::min(c.zeroAt, 255));
    EXPECT_EQ(record.name, runOn) << c.what;
    EXPECT_EQ(record.quality, built[kAnchor + 44] | built[kAnchor + 45] << 8) << c.what;

    Store(record);
    EXPECT_EQ(Contents(), built) << c.what;

    record.quality = 0x1234;
    Store(record);
    EXPECT_EQ(Contents(), OriginalWith(44, {0x34, 0x12})) << c.what;
  }
}

}  // namespace
}  // namespace brimlo::test
