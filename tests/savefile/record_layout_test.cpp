// Record layouts: where each field of an item and of a character lies, how
// a load reads them from bytes of the file in memory and a lay writes them
// back, and which bytes a record's store covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "generated_save.h"
#include "little_endian.h"
#include "record_files.h"
#include "record_spans.h"
#include "save_bytes.h"
#include "savefile/character_record.h"
#include "savefile/item_record.h"
#include "savefile/known_bytes.h"
#include "savefile/record_fields.h"
#include "savefile/record_pattern.h"

namespace brimlo::test {
namespace {

using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;

ItemRecord LoadItem(const Bytes& bytes, RecordOffset anchor) {
  return LoadWhole<ItemRecord>(bytes, anchor, LoadItemRecord);
}
void LayItem(Bytes& bytes, RecordOffset anchor, const ItemRecord& record) {
  LayWhole(bytes, anchor, record, ItemRecordSpans, LayItemRecord);
}
CharacterRecord LoadCharacter(const Bytes& bytes, RecordOffset anchor) {
  return LoadWhole<CharacterRecord>(bytes, anchor, brimlo::LoadCharacterRecord);
}
void LayCharacter(Bytes& bytes, RecordOffset anchor, const CharacterRecord& record) {
  LayWhole(bytes, anchor, record, CharacterRecordSpans, LayCharacterRecord);
}

// The view of bytes[from, to) of a file of bytes.size() bytes.
FileBytes ViewOf(const Bytes& bytes, std::int64_t from, std::int64_t to) {
  return {std::span<const std::uint8_t>(bytes).subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)),
          static_cast<RecordOffset>(from), to == static_cast<std::int64_t>(bytes.size())};
}

// ---------------------------------------------------------------------------
// The reader.

// A text is read as the game reads it: its first byte whatever it is, then
// on to a zero byte, at most 255 characters kept; one with no zero before
// the end of the file is no text, and one whose zero lies past the bytes in
// memory is asked of zeroFrom, at the first byte past them.
TEST(FileBytesReaderTest, ReadsATextAsTheGameDoes) {
  enum ZeroFurtherOn { kNotAsked, kNo, kYes };
  struct Case {
    const char* what;
    std::string bytes;  // from the text's first byte on
    bool toEnd;         // the bytes run to the end of the file
    ZeroFurtherOn zeroFrom;
    std::optional<std::string> text;  // nullopt: no text
    std::optional<int> next;          // the byte read after the text; nullopt: none there
  };
  const std::string n255(255, 'n');
  const std::vector<Case> cases = {
      {"a text and its zero", "Abc\0Z"s, true, kNotAsked, "Abc", 'Z'},
      {"a zero first byte is taken", "\0A\0Z"s, true, kNotAsked, "\0A"s, 'Z'},
      {"a zero first byte and a zero", "\0\0Z"s, true, kNotAsked, "\0"s, 'Z'},
      {"a control byte first", "\x01\0Z"s, true, kNotAsked, "\x01", 'Z'},
      {"255 characters", n255 + "\0Z"s, true, kNotAsked, n255, 'Z'},
      {"300 characters: 255 kept, read on to the zero", std::string(300, 'n') + "\0Z"s, true, kNotAsked, n255, 'Z'},
      {"no zero to the end of the file", "Abc", true, kNotAsked, std::nullopt, std::nullopt},
      {"a first byte at the end of the file", "A", true, kNotAsked, std::nullopt, std::nullopt},
      {"no zero in the bytes, none further on", "Abc", false, kNo, std::nullopt, std::nullopt},
      {"no zero in the bytes, one further on", "Abc", false, kYes, "Abc", std::nullopt},
      {"300 characters, the zero further on", std::string(300, 'n'), false, kYes, n255, std::nullopt},
  };
  constexpr RecordOffset kFirst = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes(c.bytes.begin(), c.bytes.end());
    const FileBytes view{{bytes.data(), bytes.size()}, kFirst, c.toEnd};
    std::vector<RecordOffset> asked;
    const ZeroFrom zeroFrom = [&](RecordOffset from) {
      asked.push_back(from);
      return c.zeroFrom == kYes;
    };
    FileBytesReader reader(view, kFirst + 216, zeroFrom);
    reader.Seek(-216);
    std::string text = "stale";
    reader.Text(text, 20);
    EXPECT_EQ(reader.cut, !c.text.has_value());
    if (c.text) {
      EXPECT_EQ(text, *c.text);
    }
    const bool runsPast = c.bytes.find('\0', 1) == std::string::npos;
    EXPECT_EQ(asked, (c.zeroFrom != kNotAsked && runsPast
                          ? std::vector<RecordOffset>{kFirst + static_cast<RecordOffset>(bytes.size())}
                          : std::vector<RecordOffset>{}));
    std::uint8_t next = 7;
    reader.Byte(next);
    EXPECT_EQ(reader.cut, !c.next.has_value() || !c.text.has_value());
    if (c.next) {
      EXPECT_EQ(next, *c.next);
    }
  }
  // Without a zeroFrom, a text running past the bytes is no text.
  const Bytes abc = {'A', 'b', 'c'};
  const FileBytes view{{abc.data(), abc.size()}, 0, false};
  const ZeroFrom none;
  FileBytesReader reader(view, 0, none);
  std::string text;
  reader.Text(text, 32);
  EXPECT_TRUE(reader.cut);
}

// Numbers are little-endian, the signed ones two's complement; a number
// read wholly from the bytes gives their value, one reaching outside them
// gives 0 and makes the record no whole record.
TEST(FileBytesReaderTest, ReadsLittleEndianNumbersAndNothingOutsideTheBytes) {
  const Bytes bytes = {0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80};
  constexpr RecordOffset kFirst = 500;
  const FileBytes view{{bytes.data(), bytes.size()}, kFirst, false};
  const ZeroFrom none;
  struct Read {
    int width;
    std::function<std::int64_t(FileBytesReader&)> read;
  };
  const Read reads[] = {
      {1, [](FileBytesReader& r) { std::uint8_t v = 7; r.Byte(v); return std::int64_t{v}; }},
      {2, [](FileBytesReader& r) { std::uint16_t v = 7; r.Word(v); return std::int64_t{v}; }},
      {2, [](FileBytesReader& r) { std::int16_t v = 7; r.Word(v); return std::int64_t{v}; }},
      {4, [](FileBytesReader& r) { std::int32_t v = 7; r.Long(v); return std::int64_t{v}; }},
  };
  const auto readAt = [&](const Read& read, RecordOffset at, bool& cut) {
    FileBytesReader reader(view, kFirst + 216, none);
    reader.Seek(at - kFirst - 216);
    const std::int64_t value = read.read(reader);
    cut = reader.cut;
    return value;
  };
  struct Value {
    int read;  // in reads
    RecordOffset at;
    std::int64_t value;
  };
  const Value values[] = {
      {1, kFirst, 0x1234},
      {2, kFirst + 2, -1},
      {1, kFirst + 2, 0xFFFF},
      {3, kFirst + 2, -1},
      {3, kFirst + 6, std::numeric_limits<std::int32_t>::min()},
      {0, kFirst + 9, 0x80},
  };
  bool cut = false;
  for (const Value& v : values) {
    EXPECT_EQ(readAt(reads[v.read], v.at, cut), v.value) << v.read << " at " << v.at;
    EXPECT_FALSE(cut) << v.read << " at " << v.at;
  }
  for (const Read& read : reads) {
    for (RecordOffset at = kFirst - 5; at < kFirst + 15; ++at) {
      const bool inside = at >= kFirst && at + read.width <= kFirst + static_cast<RecordOffset>(bytes.size());
      const std::int64_t value = readAt(read, at, cut);
      EXPECT_EQ(cut, !inside) << read.width << " bytes at " << at;
      if (!inside) {
        EXPECT_EQ(value, 0) << read.width << " bytes at " << at;
      }
    }
  }
}

// The position of the zero that ends a text read from `at` (the first zero
// after its first byte).
std::int64_t TextZero(const Bytes& bytes, std::int64_t at) {
  return std::find(bytes.begin() + at + 1, bytes.end(), 0) - bytes.begin();
}

// For every view that starts around a record's first byte and ends around
// its last byte or its texts' zeros, a load gives the whole file's record
// exactly when the view holds every byte the record's fields lie in.
TEST(FileBytesReaderTest, ALoadFromSomeBytesGivesTheRecordWhenTheyHoldIt) {
  constexpr std::int64_t kItemAt = 1000;
  constexpr std::int64_t kCharacterAt = 3000;
  constexpr std::int64_t kLongClassAt = 5000;
  std::mt19937 random(9);
  SaveBuilder save(7000);
  for (auto& b : save.Data()) b = static_cast<std::uint8_t>(random() % 6 == 0 ? 0 : 1 + random() % 255);
  ItemFields item;
  item.name = std::string(32, 'S');  // no zero in the name's field: the text runs into the fields after it
  item.itemClass = 0x4141;
  item.itemSubtype = 0x0041;
  save.Item(kItemAt, item);
  save.Character(kCharacterAt, MakeSampleCharacter(3), kMonsterTrigger);
  CharacterRecord longClass = MakeSampleCharacter(4);
  longClass.className = std::string(40, 'K');  // runs past +612 into the bytes after the record
  save.Character(kLongClassAt, longClass, kMonsterTrigger);
  const Bytes& bytes = save.Data();

  struct Extent {
    std::int64_t first;
    std::int64_t last;
  };
  const Extent itemExtent{kItemAt, std::max(kItemAt + kItemRecordEnd, TextZero(bytes, kItemAt))};
  ASSERT_EQ(itemExtent.last, kItemAt + kItemRecordEnd);
  ASSERT_EQ(TextZero(bytes, kItemAt), kItemAt + 35);
  const auto characterExtent = [&](std::int64_t anchor) {
    return Extent{anchor - kCharacterRecordLead,
                  std::max({anchor + 612, TextZero(bytes, anchor), TextZero(bytes, anchor + kCharacterClassOffset)})};
  };
  ASSERT_GT(characterExtent(kLongClassAt).last, kLongClassAt + kCharacterClassOffset + 40);

  const auto eachView = [](const Extent& extent, const std::function<void(std::int64_t, std::int64_t)>& check) {
    for (std::int64_t from = extent.first - 2; from <= extent.first + 2; ++from) {
      for (std::int64_t to = std::max(from + 1, extent.last - 130); to <= extent.last + 3; ++to) check(from, to);
    }
  };
  const ItemRecord expectedItem = LoadItem(bytes, kItemAt);
  eachView(itemExtent, [&](std::int64_t from, std::int64_t to) {
    const std::optional<ItemRecord> loaded = LoadItemRecord(ViewOf(bytes, from, to), kItemAt);
    const bool holds = from <= itemExtent.first && itemExtent.last < to;
    ASSERT_EQ(loaded.has_value(), holds) << "item, bytes " << from << ".." << to;
    if (holds) {
      ASSERT_EQ(*loaded, expectedItem) << "item, bytes " << from << ".." << to;
    }
  });
  for (const std::int64_t anchor : {kCharacterAt, kLongClassAt}) {
    const Extent extent = characterExtent(anchor);
    const CharacterRecord expected = LoadCharacter(bytes, static_cast<RecordOffset>(anchor));
    eachView(extent, [&](std::int64_t from, std::int64_t to) {
      const std::optional<CharacterRecord> loaded =
          brimlo::LoadCharacterRecord(ViewOf(bytes, from, to), static_cast<RecordOffset>(anchor));
      const bool holds = from <= extent.first && extent.last < to;
      ASSERT_EQ(loaded.has_value(), holds) << "character at " << anchor << ", bytes " << from << ".." << to;
      if (holds) {
        ASSERT_EQ(*loaded, expected) << "character at " << anchor << ", bytes " << from << ".." << to;
      }
    });
  }
}

// ---------------------------------------------------------------------------
// The item record.

constexpr RecordOffset kItemAnchor = 2000;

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
    SaveBuilder save(kItemAnchor + 3000);
    for (auto& b : save.Data()) b = static_cast<std::uint8_t>(random());
    save.Item(kItemAnchor, DistinctFields("Dagger"), kShelfItemTrigger);
    save.Bytes(kItemAnchor + 6, "\0\x01\x7Fjunk"s).Byte(kItemAnchor + 31, 0xEE);
    original_ = save.Data();
  }
  Bytes original_;
};

TEST_F(ItemRecordTest, LoadReadsEveryFieldAtItsOffset) {
  const ItemRecord record = LoadItem(original_, kItemAnchor);
  EXPECT_EQ(FieldsOf(record), DistinctFields("Dagger"));
  EXPECT_EQ(record.ownerTag, 0);  // the byte before the name is the scan's to read
  // The signed fields as numbers, the unsigned ones as bits.
  EXPECT_EQ(record.itemClass, -0x7D7F);      // 0x8281
  EXPECT_EQ(record.itemValue, -0x7778797B);  // 0x88878685
  EXPECT_EQ(record.quality, 0x8E8D);
  EXPECT_EQ(record.weight, -0x6466);         // 0x9B9A
  EXPECT_EQ(record.enchantPoints, -0x6062);  // 0x9F9E
  EXPECT_EQ(static_cast<std::uint32_t>(record.enchantments[0]), GetLong(&original_[kItemAnchor + 67]));
  EXPECT_EQ(static_cast<std::uint32_t>(record.enchantments[9]), GetLong(&original_[kItemAnchor + 103]));
}

// An item is laid as its name padded with zeros over the 32-byte field and
// every field from +32 to +106; the owner tag stays in memory, and nothing
// outside the record changes.
TEST_F(ItemRecordTest, LayWritesTheNameFieldAndEveryFieldAndNothingElse) {
  struct Case {
    const char* what;
    std::function<void(ItemRecord&)> edit;
  };
  const std::vector<Case> cases = {
      {"as loaded: the bytes after the name's zero become zeros", [](ItemRecord&) {}},
      {"one field", [](ItemRecord& r) { r.quality = 7; }},
      {"every field", [](ItemRecord& r) { r = ItemRecordOf(DistinctFields("Sword", 0x11), r.ownerTag); }},
      {"a shorter name", [](ItemRecord& r) { r.name = "Axe"; }},
      {"a longer name", [](ItemRecord& r) { r.name = "Dagger of the Silver Moon"; }},
      {"a 31-character name", [](ItemRecord& r) { r.name = std::string(31, 'W'); }},
      {"a 32-character name, no zero", [](ItemRecord& r) { r.name = std::string(32, 'W'); }},
      {"an empty name", [](ItemRecord& r) { r.name = ""; }},
      {"empty enchantment slots", [](ItemRecord& r) { r.enchantments.fill(kEmptyEnchantment); }},
      {"the owner tag only", [](ItemRecord& r) { r.ownerTag = kOwnedItemTag; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemRecord record = LoadItem(original_, kItemAnchor);
    c.edit(record);
    Bytes laid = original_;
    LayItem(laid, kItemAnchor, record);
    SaveBuilder expected(0);
    expected.Data() = original_;
    expected.Item(kItemAnchor, FieldsOf(record), kShelfItemTrigger);  // the shelf trigger as it was
    EXPECT_EQ(laid, expected.Data());
    // (An empty name reads back as its one zero byte, as a text's first byte is taken whatever it is.)
    if (!record.name.empty() && record.name.size() < 32) {
      EXPECT_EQ(LoadItem(laid, kItemAnchor), ItemRecordOf(FieldsOf(record), 0));
    }
  }
}

TEST_F(ItemRecordTest, NegativeNumbersAreWrittenAsTwosComplement) {
  ItemRecord record = LoadItem(original_, kItemAnchor);
  record.weight = -1;
  record.enchantPoints = -2;
  record.itemValue = -3;
  record.itemClass = -32768;
  record.enchantments[0] = -1;
  Bytes laid = original_;
  LayItem(laid, kItemAnchor, record);
  const auto at = [&](int offset, int count) {
    return Bytes(laid.begin() + kItemAnchor + offset, laid.begin() + kItemAnchor + offset + count);
  };
  EXPECT_EQ(at(57, 2), (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(at(61, 2), (Bytes{0xFE, 0xFF}));
  EXPECT_EQ(at(36, 4), (Bytes{0xFD, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(at(32, 2), (Bytes{0x00, 0x80}));
  EXPECT_EQ(at(67, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

// A name that fills its 32-byte field with no zero runs on into the fields
// (up to 255 characters kept); laid back, it is written whole and then the
// fields over it, so the file keeps its layout and only an edited field
// changes.
TEST_F(ItemRecordTest, ANameWithoutZeroRunsOnAndTheLayKeepsTheLayout) {
  for (const int zeroAt : {32, 35, 151, 255, 256, 400}) {
    SCOPED_TRACE("zero at +" + std::to_string(zeroAt));
    std::mt19937 random(9);
    Bytes built = original_;
    std::fill_n(built.begin() + kItemAnchor, 32, 'N');
    for (int i = 32; i < zeroAt; ++i) built[kItemAnchor + i] = static_cast<std::uint8_t>(random() % 255 + 1);
    built[kItemAnchor + zeroAt] = 0;

    ItemRecord record = LoadItem(built, kItemAnchor);
    EXPECT_EQ(record.name, std::string(built.begin() + kItemAnchor, built.begin() + kItemAnchor + std::min(zeroAt, 255)));
    EXPECT_EQ(record.quality, built[kItemAnchor + 44] | built[kItemAnchor + 45] << 8);

    Bytes laid = built;
    LayItem(laid, kItemAnchor, record);
    EXPECT_EQ(laid, built);

    record.quality = 0x1234;
    LayItem(laid, kItemAnchor, record);
    Bytes expected = built;
    expected[kItemAnchor + 44] = 0x34;
    expected[kItemAnchor + 45] = 0x12;
    EXPECT_EQ(laid, expected);
  }
}

// ---------------------------------------------------------------------------
// The character record.

constexpr RecordOffset kCharacterAnchor = 4000;

// One field: its offset from the anchor, its width in bytes, and how to get
// and set it as raw bits.
struct Field {
  const char* name;
  int offset;
  int width;
  std::function<std::uint32_t(const CharacterRecord&)> get;
  std::function<void(CharacterRecord&, std::uint32_t)> set;
};

#define FIELD(label, offset, width, member)                                                                 \
  Field {                                                                                                   \
    label, offset, width,                                                                                   \
        [](const CharacterRecord& r) {                                                                      \
          return static_cast<std::uint32_t>(r.member) &                                                     \
                 static_cast<std::uint32_t>((std::uint64_t{1} << (8 * (width))) - 1);                       \
        },                                                                                                  \
        [](CharacterRecord& r, std::uint32_t v) {                                                           \
          r.member = static_cast<std::remove_reference_t<decltype(r.member)>>(v);                           \
        }                                                                                                   \
  }

const std::vector<Field>& CharacterFields() {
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

std::uint32_t BitsAt(const Bytes& bytes, int offset, int width) {
  std::uint32_t value = 0;
  for (int i = 0; i < width; ++i) value |= std::uint32_t{bytes[kCharacterAnchor + offset + i]} << (8 * i);
  return value;
}

class CharacterRecordTest : public ::testing::Test {
 protected:
  // Random bytes around a record whose name is "Lyra" and class "Mage", each
  // followed by a zero and then more non-zero bytes before its field ends.
  void SetUp() override {
    std::mt19937 random(7);
    SaveBuilder save(kCharacterAnchor + 2000);
    for (auto& b : save.Data()) b = static_cast<std::uint8_t>(random());
    save.Bytes(kCharacterAnchor, "Lyra\0xyz"s).Bytes(kCharacterAnchor + 588, "Mage\0q"s);
    original_ = save.Data();
  }
  // The original bytes with the texts' tails zeroed, as every lay leaves them.
  Bytes OriginalWithTextTailsZeroed() const {
    Bytes expected = original_;
    std::fill(expected.begin() + kCharacterAnchor + 4, expected.begin() + kCharacterAnchor + 21, 0);
    std::fill(expected.begin() + kCharacterAnchor + 592, expected.begin() + kCharacterAnchor + 603, 0);
    return expected;
  }

  Bytes original_;
};

TEST_F(CharacterRecordTest, LoadReadsEveryFieldAtItsOffset) {
  const CharacterRecord record = LoadCharacter(original_, kCharacterAnchor);
  EXPECT_EQ(record.name, "Lyra");
  EXPECT_EQ(record.className, "Mage");
  for (const Field& field : CharacterFields()) {
    EXPECT_EQ(field.get(record), BitsAt(original_, field.offset, field.width)) << field.name;
  }
}

TEST_F(CharacterRecordTest, LayOfTheRecordAsLoadedOnlyZeroesTheTextTails) {
  Bytes laid = original_;
  LayCharacter(laid, kCharacterAnchor, LoadCharacter(original_, kCharacterAnchor));
  EXPECT_EQ(laid, OriginalWithTextTailsZeroed());
}

TEST_F(CharacterRecordTest, LayWritesEveryFieldAtItsOffsetAndNothingElse) {
  CharacterRecord record = LoadCharacter(original_, kCharacterAnchor);
  std::uint32_t next = 0x81828384;
  for (const Field& field : CharacterFields()) field.set(record, next++);
  Bytes laid = original_;
  LayCharacter(laid, kCharacterAnchor, record);
  next = 0x81828384;
  Bytes expected = OriginalWithTextTailsZeroed();
  for (const Field& field : CharacterFields()) {
    const std::uint32_t bits = next++;
    EXPECT_EQ(BitsAt(laid, field.offset, field.width), field.get(record)) << field.name;
    for (int i = 0; i < field.width; ++i) {
      expected[kCharacterAnchor + field.offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
  }
  EXPECT_EQ(laid, expected);
  EXPECT_EQ(LoadCharacter(laid, kCharacterAnchor), record);
}

TEST_F(CharacterRecordTest, TextsArePaddedAndNegativesAreTwosComplement) {
  CharacterRecord record = LoadCharacter(original_, kCharacterAnchor);
  record.name = "Bob";
  record.className = std::string(14, 'c');
  record.gold = -2;
  record.locationZ = -1;
  Bytes laid = original_;
  LayCharacter(laid, kCharacterAnchor, record);
  EXPECT_EQ(std::string(laid.begin() + kCharacterAnchor, laid.begin() + kCharacterAnchor + 21),
            "Bob" + std::string(18, '\0'));
  EXPECT_EQ(std::string(laid.begin() + kCharacterAnchor + 588, laid.begin() + kCharacterAnchor + 603),
            std::string(14, 'c') + '\0');
  EXPECT_EQ(BitsAt(laid, 133, 4), 0xFFFFFFFEu);
  EXPECT_EQ(BitsAt(laid, -208, 4), 0xFFFFFFFFu);
  EXPECT_EQ(LoadCharacter(laid, kCharacterAnchor), record);

  record.name = std::string(20, 'N');
  LayCharacter(laid, kCharacterAnchor, record);
  EXPECT_EQ(std::string(laid.begin() + kCharacterAnchor, laid.begin() + kCharacterAnchor + 21),
            std::string(20, 'N') + '\0');
  EXPECT_EQ(LoadCharacter(laid, kCharacterAnchor), record);
}

// A name without a zero inside its field is loaded long and laid back
// whole; the attributes laid after it put their own bytes back.
TEST_F(CharacterRecordTest, ANameRunningIntoTheAttributesKeepsThem) {
  Bytes built = original_;
  std::fill_n(built.begin() + kCharacterAnchor, 40, 'L');
  built[kCharacterAnchor + 40] = 0;
  const CharacterRecord record = LoadCharacter(built, kCharacterAnchor);
  EXPECT_EQ(record.name, std::string(40, 'L'));
  EXPECT_EQ(record.attributes[0], 0x4C4C);
  Bytes laid = built;
  LayCharacter(laid, kCharacterAnchor, record);
  EXPECT_EQ(std::string(laid.begin() + kCharacterAnchor, laid.begin() + kCharacterAnchor + 41),
            std::string(40, 'L') + '\0');
  EXPECT_EQ(LoadCharacter(laid, kCharacterAnchor), record);
}

// ---------------------------------------------------------------------------
// The bytes a store covers.

// The positions a lay of the record writes: laid over two fills, the bytes
// it writes are the same in both, every other byte differs.
template <typename Record, typename Lay>
std::set<RecordOffset> WrittenBytes(const Record& record, RecordOffset anchor, Lay lay) {
  Bytes zeros(4096, 0x00);
  Bytes ones(4096, 0xFF);
  FileStretch overZeros{{zeros.data(), zeros.size()}, 0};
  FileStretch overOnes{{ones.data(), ones.size()}, 0};
  lay(overZeros, anchor, record);
  lay(overOnes, anchor, record);
  std::set<RecordOffset> written;
  for (std::size_t i = 0; i < zeros.size(); ++i) {
    if (zeros[i] == ones[i]) written.insert(static_cast<RecordOffset>(i));
  }
  return written;
}

std::set<RecordOffset> BytesOf(const std::vector<ByteSpan>& spans) {
  std::set<RecordOffset> bytes;
  for (const ByteSpan& span : spans) {
    for (RecordOffset at = span.from; at < span.to; ++at) bytes.insert(at);
  }
  return bytes;
}

// An item's spans are the bytes its lay writes: one span from the anchor to
// the end of the record, or of a name that runs past it.
TEST(RecordSpansTest, AnItemsSpansAreTheBytesItsLayWrites) {
  constexpr RecordOffset kAnchor = 1000;
  struct Case {
    std::size_t nameLength;
    std::vector<ByteSpan> spans;
  };
  const Case cases[] = {
      {0, {{kAnchor, kAnchor + 107}}},
      {6, {{kAnchor, kAnchor + 107}}},
      {32, {{kAnchor, kAnchor + 107}}},
      {200, {{kAnchor, kAnchor + 200}}},
      {255, {{kAnchor, kAnchor + 255}}},
  };
  for (const Case& c : cases) {
    const ItemRecord item = ItemRecordOf(DistinctFields(std::string(c.nameLength, 'W')), kOwnedItemTag);
    EXPECT_EQ(SpansOf(kAnchor, item), c.spans) << c.nameLength;
    EXPECT_EQ(BytesOf(c.spans), WrittenBytes(item, kAnchor, LayItemRecord)) << c.nameLength;
  }
}

// A character's spans are the bytes its lay writes: its fields only, never
// a byte between them.
TEST(RecordSpansTest, ACharactersSpansAreItsFieldsBytesOnly) {
  constexpr RecordOffset kAnchor = 1000;
  const std::string longest(255, 'W');
  CharacterRecord longTexts = MakeSampleCharacter(2);
  longTexts.name = longest;
  longTexts.className = longest;
  for (const CharacterRecord& record : {MakeSampleCharacter(1), longTexts}) {
    SCOPED_TRACE(record.name.size());
    const std::set<RecordOffset> spanned = BytesOf(SpansOf(kAnchor, record));
    EXPECT_EQ(spanned, WrittenBytes(record, kAnchor, LayCharacterRecord));
    for (const Field& field : CharacterFields()) {
      for (int i = 0; i < field.width; ++i) EXPECT_TRUE(spanned.count(kAnchor + field.offset + i)) << field.name;
    }
    // Bytes between the fields: after the locations, between the sex and the
    // race, a skill's third word, after the second race, after the class.
    for (const int between : {-204, -5, 66, 68, 87, 94, 123, 131, 132, 161, 162, 499, 559, 605, 611, 613}) {
      if (record.name.size() > 20 && between >= 21 && between < 255) continue;           // under the long name
      if (record.className.size() > 14 && between >= 603 && between < 588 + 255) continue;  // under the long class
      EXPECT_FALSE(spanned.count(kAnchor + between)) << "byte +" << between;
    }
  }
}

// No record, with every text at its longest, covers more than the longest
// stretch from its first byte (its trigger, or a character's locations) to
// its last.
TEST(RecordSpansTest, EveryRecordLiesWithinTheLongestStretch) {
  constexpr RecordOffset kAnchor = 5000;
  const std::string longest(255, 'W');
  const ItemRecord item = ItemRecordOf(DistinctFields(longest), kOwnedItemTag);
  CharacterRecord character = MakeSampleCharacter();
  character.name = longest;
  character.className = longest;
  const ByteSpan pattern{TriggerOfAnchor(kAnchor), TriggerOfAnchor(kAnchor) + kRecordPatternLength};
  for (std::vector<ByteSpan> spans : {SpansOf(kAnchor, item), SpansOf(kAnchor, character)}) {
    spans.push_back(pattern);
    const ByteSpan hull = HullOf(spans);
    EXPECT_LE(hull.to - hull.from, kLongestRecordStretch);
  }
}

// A record's hull is the smallest span holding every byte its lay writes,
// for texts short, at their field's width and running past it.
TEST(RecordSpansTest, ARecordsHullHoldsExactlyItsSpans) {
  constexpr RecordOffset kAnchor = 5000;
  const ByteSpan none{kAnchor, kAnchor};
  for (const std::size_t length : {0, 1, 14, 15, 20, 21, 32, 33, 107, 108, 255}) {
    SCOPED_TRACE(length);
    const std::string text(length, 'W');
    const ItemRecord item = ItemRecordOf(DistinctFields(text), kOwnedItemTag);
    EXPECT_EQ(ItemRecordHull(kAnchor, item, none), HullOf(SpansOf(kAnchor, item)));
    for (const bool longName : {false, true}) {
      CharacterRecord character = MakeSampleCharacter();
      (longName ? character.name : character.className) = text;
      EXPECT_EQ(CharacterRecordHull(kAnchor, character, none), HullOf(SpansOf(kAnchor, character)));
    }
  }
}

}  // namespace
}  // namespace brimlo::test
