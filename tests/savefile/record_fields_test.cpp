#include "savefile/record_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "generated_save.h"
#include "record_spans.h"
#include "save_bytes.h"
#include "savefile/character_record.h"
#include "savefile/item_record.h"
#include "savefile/item_search.h"
#include "savefile/monster_search.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The view of bytes[from, to) of a file.
FileBytes ViewOf(const Bytes& bytes, std::int64_t from, std::int64_t to) {
  return {std::span<const std::uint8_t>(bytes).subspan(static_cast<std::size_t>(from),
                                                          static_cast<std::size_t>(to - from)),
          static_cast<RecordOffset>(from)};
}

// The position of the zero that ends a text read from `at` (the first zero
// after its first byte), or the file's size when there is none.
std::int64_t TextZero(const Bytes& bytes, std::int64_t at) {
  const auto zero = std::find(bytes.begin() + at + 1, bytes.end(), 0);
  return zero - bytes.begin();
}

// Each field read from a view gives what the file gives at its position,
// or says that it lies (a text: its zero) outside the view, exactly when it
// does: numbers at the view's edges, texts ending on its last byte or just
// past it, a text whose first byte is zero, and one of over 255 characters.
TEST(FileBytesReaderTest, ReadsEachFieldAsTheFileDoesOrSaysItLiesOutsideTheView) {
  std::mt19937 random(3);
  Bytes bytes(900);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : 1 + random() % 255);
  std::fill(bytes.begin() + 400, bytes.begin() + 700, 'x');  // a text of 300 characters from 400 on
  bytes[399] = 0;
  bytes[700] = 0;
  bytes[200] = 0;  // a text from 200 starts with a zero byte
  TempGameDirectory dir;
  dir.WriteFile("SAVETREE.DAT", bytes);
  SaveFile file{SystemHost()};
  file.Open(dir.Path() + "SAVETREE.DAT");

  struct Access {
    const char* what;
    int width;  // the bytes a number takes; 0 for a text, -1 for a text and the byte after it
    std::function<std::string(FileBytesReader&)> fromView;
    std::function<std::string()> fromFile;
  };
  const std::vector<Access> accesses = {
      {"text", 0, [](FileBytesReader& r) { std::string t = "stale"; r.Text(t, 20); return t; },
       [&] { return file.ReadText(); }},
      {"text and the byte after it", -1,
       [](FileBytesReader& r) {
         std::string t;
         std::uint8_t v = 7;
         r.Text(t, 20);
         r.Byte(v);
         return t + "|" + std::to_string(v);
       },
       [&] {
         std::string t = file.ReadText();
         return t + "|" + std::to_string(file.ReadByte());
       }},
      {"long", 4, [](FileBytesReader& r) { std::int32_t v = 7; r.Long(v); return std::to_string(v); },
       [&] { return std::to_string(file.ReadLong()); }},
      {"signed word", 2, [](FileBytesReader& r) { std::int16_t v = 7; r.Word(v); return std::to_string(v); },
       [&] { return std::to_string(static_cast<std::int16_t>(file.ReadWord())); }},
      {"word", 2, [](FileBytesReader& r) { std::uint16_t v = 7; r.Word(v); return std::to_string(v); },
       [&] { return std::to_string(file.ReadWord()); }},
      {"byte", 1, [](FileBytesReader& r) { std::uint8_t v = 7; r.Byte(v); return std::to_string(v); },
       [&] { return std::to_string(file.ReadByte()); }},
  };
  const std::pair<std::int64_t, std::int64_t> views[] = {{0, 900}, {0, 1}, {150, 260}, {198, 203}, {390, 700},
                                                         {390, 701}, {400, 702}, {401, 900}, {850, 900}};
  for (const auto& [from, to] : views) {
    const FileBytes view = ViewOf(bytes, from, to);
    // The anchor lies anywhere; the offsets sought from it may be negative.
    const RecordOffset anchor = static_cast<RecordOffset>(from) + 216;
    for (std::int64_t at = std::max<std::int64_t>(0, from - 3); at < std::min<std::int64_t>(900, to + 3); ++at) {
      for (const Access& access : accesses) {
        const std::int64_t last = access.width == 0    ? TextZero(bytes, at)
                                  : access.width == -1 ? TextZero(bytes, at) + 1
                                                       : at + access.width - 1;
        const bool inView = at >= from && last < to;
        FileBytesReader reader(view, anchor);
        reader.Seek(static_cast<RecordOffset>(at - anchor));
        const std::string value = access.fromView(reader);
        ASSERT_EQ(reader.pastView, !inView) << access.what << " at " << at << " in view " << from << ".." << to;
        if (inView) {
          file.Seek(static_cast<RecordOffset>(at));
          ASSERT_EQ(value, access.fromFile()) << access.what << " at " << at << " in view " << from << ".." << to;
        } else {
          // What an unread field holds is no record's; a lone field reads as zero or empty.
          if (access.width >= 0) {
            ASSERT_EQ(value, access.width == 0 ? "" : "0") << access.what << " at " << at;
          }
        }
      }
    }
  }
  file.Close();
}

// The loads from a view walk the same steps as the loads from the file:
// for every view that ends around a record's last byte or its texts' zeros,
// or starts around its first byte, a load from it gives the file's record
// exactly when the view holds every byte the record's walk reads.
TEST(FileBytesReaderTest, RecordLoadsFromAViewGiveTheFilesRecordWhenTheViewHoldsIt) {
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
  item.itemValue = 123456;
  save.Item(kItemAt, item);
  save.Character(kCharacterAt, MakeSampleCharacter(3), kMonsterTrigger);
  CharacterRecord longClass = MakeSampleCharacter(4);
  longClass.className = std::string(40, 'K');  // runs past +612 into the filler
  save.Character(kLongClassAt, longClass, kMonsterTrigger);
  const Bytes& bytes = save.Data();
  TempGameDirectory dir;
  dir.WriteFile("SAVETREE.DAT", bytes);
  SaveFile file{SystemHost()};
  file.Open(dir.Path() + "SAVETREE.DAT");

  // What each record's walk reads: first to last byte.
  struct Extent {
    std::int64_t first;
    std::int64_t last;
  };
  const auto itemExtent = [&](std::int64_t anchor) {
    return Extent{anchor, std::max(anchor + kItemRecordEnd, TextZero(bytes, anchor))};
  };
  const auto characterExtent = [&](std::int64_t anchor) {
    return Extent{anchor - kCharacterRecordLead,
                  std::max({anchor + 612, TextZero(bytes, anchor), TextZero(bytes, anchor + kCharacterClassOffset)})};
  };
  ASSERT_GT(itemExtent(kItemAt).last, kItemAt + 32);
  ASSERT_GT(characterExtent(kLongClassAt).last, kLongClassAt + 628);

  const auto eachView = [&](const Extent& extent, const std::function<void(std::int64_t, std::int64_t)>& check) {
    for (std::int64_t from = extent.first - 2; from <= extent.first + 2; ++from) {
      for (std::int64_t to = std::max(from + 1, extent.last - 130); to <= extent.last + 3; ++to) check(from, to);
    }
  };
  {
    const Extent extent = itemExtent(kItemAt);
    const ItemRecord expected = LoadItemRecord(file, static_cast<RecordOffset>(kItemAt));
    eachView(extent, [&](std::int64_t from, std::int64_t to) {
      const std::optional<ItemRecord> loaded =
          LoadItemRecordFrom(ViewOf(bytes, from, to), static_cast<RecordOffset>(kItemAt));
      const bool holds = from <= extent.first && extent.last < to;
      ASSERT_EQ(loaded.has_value(), holds) << "item, view " << from << ".." << to;
      if (holds) {
        ASSERT_EQ(*loaded, expected) << "item, view " << from << ".." << to;
      }
    });
  }
  for (std::int64_t anchor : {kCharacterAt, kLongClassAt}) {
    const Extent extent = characterExtent(anchor);
    const CharacterRecord expected = LoadCharacterRecord(file, static_cast<RecordOffset>(anchor));
    eachView(extent, [&](std::int64_t from, std::int64_t to) {
      const std::optional<CharacterRecord> loaded =
          LoadCharacterRecordFrom(ViewOf(bytes, from, to), static_cast<RecordOffset>(anchor));
      const bool holds = from <= extent.first && extent.last < to;
      ASSERT_EQ(loaded.has_value(), holds) << "character at " << anchor << ", view " << from << ".." << to;
      if (holds) {
        ASSERT_EQ(*loaded, expected) << "character at " << anchor << ", view " << from << ".." << to;
      }
    });
  }
  file.Close();
}

// A record whose text runs on past the bytes a scan hands its hit is read
// from the file instead: found as the file's load gives it when its zero
// lies further on, passed over when the text runs to the end of the file.
TEST(FileBytesReaderTest, SearchesReadFromTheFileARecordWhoseTextRunsPastTheView) {
  constexpr std::size_t kRun = 5000;  // well past the view's reach
  TempGameDirectory dir;
  const std::string path = dir.Path() + "SAVETREE.DAT";
  {
    SaveBuilder save(30000, 0x01);
    save.Pattern(1004, kOwnedItemTrigger, std::string(kRun, 'L'));  // its zero follows the run
    save.Byte(1004 + kRun, 0);
    ItemFields lantern;
    lantern.name = "Lantern";
    save.Item(8004, lantern, kShelfItemTrigger);
    save.Pattern(12004, kOwnedItemTrigger, std::string(30000 - 12004, 'L'));  // no zero to the end of the file
    dir.WriteFile("SAVETREE.DAT", save.Data());

    SaveFile file{SystemHost()};
    file.Open(path);
    FoundRecordList<ItemRecord> list;
    EXPECT_EQ(SearchItemRecords(file, list, nullptr), 2);
    std::vector<RecordOffset> anchors;
    for (auto node = FirstFoundRecord(list); node->key != kFoundRecordTailKey; ++node) {
      anchors.push_back(node->key);
      ItemRecord expected = LoadItemRecord(file, node->key);
      expected.ownerTag = save.Data()[static_cast<std::size_t>(node->key) - 4];
      EXPECT_EQ(node->record.Loaded(), expected) << node->key;
    }
    EXPECT_EQ(anchors, (std::vector<RecordOffset>{1004, 8004}));
    ASSERT_EQ(FirstFoundRecord(list)->record.Loaded().name, std::string(255, 'L'));
    file.Close();
  }
  {
    SaveBuilder save(40000, 0x01);
    save.Character(2000, MakeSampleCharacter(5), kMonsterTrigger);
    save.Bytes(2000 + kCharacterClassOffset, std::string(kRun, 'C'));  // its zero follows the run
    save.Byte(2000 + kCharacterClassOffset + kRun, 0);
    save.Character(12000, MakeSampleCharacter(6), kMonsterTrigger);
    save.Character(20000, MakeSampleCharacter(7), kMonsterTrigger);
    save.Bytes(20000 + kCharacterClassOffset, std::string(40000 - 20000 - kCharacterClassOffset, 'C'));
    dir.WriteFile("SAVETREE.DAT", save.Data());

    SaveFile file{SystemHost()};
    file.Open(path);
    FoundRecordList<CharacterRecord> list;
    EXPECT_EQ(SearchMonsterRecords(file, list, nullptr), 2);
    std::vector<RecordOffset> anchors;
    for (auto node = FirstFoundRecord(list); node->key != kFoundRecordTailKey; ++node) {
      anchors.push_back(node->key);
      EXPECT_EQ(node->record.Loaded(), LoadCharacterRecord(file, node->key)) << node->key;
    }
    EXPECT_EQ(anchors, (std::vector<RecordOffset>{2000, 12000}));
    ASSERT_EQ(FirstFoundRecord(list)->record.Loaded().className, std::string(255, 'C'));
    file.Close();
  }
}

// The write-back passes over an unchanged record further than a store's
// reach from every changed one: no record, with every text at its longest,
// writes a byte outside that reach.
TEST(RecordReachTest, EveryStoreWritesWithinTheReachOfItsAnchor) {
  constexpr RecordOffset kAnchor = 5000;
  const std::string longest(255, 'W');
  ItemRecord item;
  item.name = longest;
  CharacterRecord character = MakeSampleCharacter();
  character.name = longest;
  character.className = longest;
  const std::vector<std::vector<ByteSpan>> stores = {SpansOf(kAnchor, item),
                                                     SpansOf(kAnchor, character)};
  for (const std::vector<ByteSpan>& spans : stores) {
    ASSERT_FALSE(spans.empty());
    for (const ByteSpan& span : spans) {
      EXPECT_GE(span.from, kAnchor - kRecordReachBefore);
      EXPECT_LE(span.to, kAnchor + kRecordReachAfter);
    }
  }
}

}  // namespace
}  // namespace brimlo::test
