/*
 * Writes synthetic save files to a temporary directory, scans them for item records and compares
 * the anchors, names, count and progress figures with values worked out by hand. An anchor is
 * where a name begins, and its four trigger bytes sit just before it, so a trigger at 1000 gives
 * anchor 1004. The fixture's search writes the bytes, opens the file, fills the shared list and
 * leaves the file open, because the write-back test stores through the same handle. The last test
 * checks, without the fixture, the helper that tells whether a zero byte follows a position.
 */
#include "savefile/item_search.h"
#include "record_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "item_record_file.h"
#include "save_bytes.h"
#include "savefile/record_search.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;
using ItemList = FoundRecordList<ItemRecord>;

// What a scan found: the anchors in list order, with their owner tags and
// names, and the count it returned.
struct Found {
  std::int32_t count = 0;
  std::vector<RecordOffset> anchors;
  std::vector<std::uint8_t> tags;
  std::vector<std::string> names;
};

// Each search leaves file_ open, so a test closes it before it searches again or reads the stored
// bytes back. The list and the figures are shared between searches: Search clears the figures
// itself and relies on the scan to replace the list's old nodes.
class ItemSearchTest : public ::testing::Test {
 protected:
  // Scans the save on one open file, which stays open for the write-back.
  Found Search(const SaveBuilder& save) {
    Write(save.Data());
    file_.Open(path_);
    figures_.clear();
    Found found;
    found.count = SearchItemRecords(file_, list_, [&](RecordOffset figure) { figures_.push_back(figure); });
    // The list ends in a node with the tail key, which holds no found record. On an empty list the
    // first node is already that one, so the loop body never runs.
    for (auto node = FirstFoundRecord(list_); node->key != kFoundRecordTailKey; ++node) {
      found.anchors.push_back(node->key);
      found.tags.push_back(node->record.Shown().ownerTag);
      found.names.push_back(node->record.Shown().name.str());
      EXPECT_FALSE(node->record.Changed()) << node->key;
    }
    // Also catches nodes left over from an earlier search on the same list, since they would make
    // the walk longer than the returned count.
    EXPECT_EQ(found.count, static_cast<std::int32_t>(found.anchors.size()));
    return found;
  }
  void Write(const Bytes& bytes) { dir_.WriteFile("SAVETREE.DAT", bytes); }
  Bytes Contents() const { return dir_.ReadFile("SAVETREE.DAT"); }

  // Declaration order matters: path_ is built from dir_, and file_ is destroyed before the
  // directory that holds its file.
  TempGameDirectory dir_;
  std::string path_ = dir_.Path() + "SAVETREE.DAT";
  SaveFile file_{SystemHost()};
  ItemList list_;
  std::vector<RecordOffset> figures_;
};

TEST_F(ItemSearchTest, BoundIsSizeMinus700Inclusive) {
  struct Case {
    const char* what;
    std::size_t size;
    std::size_t trigger;
    bool found;
    std::vector<RecordOffset> firstAndLast;  // progress figures, none when nothing is examined
  };
  // The bound applies to the trigger, not the anchor. With 5000 bytes the last trigger position is
  // 4300, and the last multiple of 256 up to it is 4096. A 701-byte file has bound 1, so positions
  // 0 and 1 are examined, while at 700 bytes nothing is, although a trigger at 0 would equal size
  // minus 700.
  const std::vector<Case> cases = {
      {"at the bound", 5000, 4300, true, {0, 4096}},
      {"one past it", 5000, 4301, false, {0, 4096}},
      {"at the bound of 701 bytes", 701, 1, true, {0, 0}},
      {"a file of 700 bytes", 700, 0, false, {}},
      {"a file of 500 bytes", 500, 0, false, {}},
  };
  for (const Case& c : cases) {
    SaveBuilder save(c.size);
    save.Pattern(c.trigger + 4, kOwnedItemTrigger, "Dagger");
    const Found found = Search(save);
    EXPECT_EQ(found.anchors, c.found ? std::vector<RecordOffset>{static_cast<RecordOffset>(c.trigger + 4)}
                                     : std::vector<RecordOffset>{})
        << c.what;
    if (c.firstAndLast.empty()) {
      EXPECT_EQ(figures_, std::vector<RecordOffset>{}) << c.what;
    } else {
      // Stops the test here when nothing was reported, because front and back on an empty vector
      // are undefined.
      ASSERT_FALSE(figures_.empty()) << c.what;
      EXPECT_EQ((std::vector<RecordOffset>{figures_.front(), figures_.back()}), c.firstAndLast) << c.what;
    }
    file_.Close();
  }
  // An empty file makes size minus 700 negative, which must end the scan before it starts rather
  // than wrap to a huge bound.
  EXPECT_EQ(Search(SaveBuilder(0)).count, 0);
  EXPECT_EQ(figures_, std::vector<RecordOffset>{});
}

TEST_F(ItemSearchTest, WhatTheTriggerAndNameBytesMayHold) {
  constexpr std::size_t kAnchor = 1004;
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  struct Case {
    const char* what;
    std::uint8_t trigger;
    std::string name;  // from the anchor on, then zeros to the end of the 32-byte field
    bool found;
  };
  // The first name byte must be printable, from 0x20 to 0x7E in these cases. The other nineteen
  // may also be zero, and bytes from the twenty-first on are not tested. Strings with inner zeros
  // need the s suffix, or they would be cut at the first zero.
  const std::vector<Case> cases = {
      {"owned", 0x34, "Dagger", true},
      {"on a shelf, a name starting with a space", 0x2B, " Ring", true},
      {"twenty printable characters, no zero", 0x34, twenty, true},
      {"zeros between characters", 0x2B, "A\0\0B"s, true},
      {"0x80 after the twenty bytes tested", 0x34, twenty + "\x80", true},
      {"a monster's trigger", 0x2F, "Dagger", false},
      {"a player's trigger", 0x04, "Dagger", false},
      {"the other player trigger", 0x6A, "Dagger", false},
      {"first byte zero", 0x34, "\0Dagger"s, false},
      {"first byte 0x1F", 0x34, "\x1F" "Dagger", false},
      {"first byte 0x7F", 0x2B, "\x7F" "Dagger", false},
      {"0x80 as the second byte", 0x34, "D\x80gger", false},
      {"0x0A inside", 0x2B, "Dag\nger", false},
      {"0x80 as the twentieth byte", 0x34, twenty.substr(0, 19) + "\x80", false},
      {"0x0A as the twentieth byte", 0x2B, twenty.substr(0, 19) + "\n", false},
  };
  for (const Case& c : cases) {
    SaveBuilder save(5000, 0x01);
    // Pattern with an empty name lays down only the trigger, then Bytes writes the raw name, so
    // zeros and unprintable bytes land exactly as given.
    save.Pattern(kAnchor, c.trigger, "").Bytes(kAnchor, c.name);
    const Found found = Search(save);
    if (c.found) {
      EXPECT_EQ(found.anchors, std::vector<RecordOffset>{kAnchor}) << c.what;
      EXPECT_EQ(found.tags, std::vector<std::uint8_t>{c.trigger}) << c.what;
      // The shown name ends at the first zero, so the bytes A, 0, 0, B read as "A". Without a
      // zero, find returns npos and substr keeps the whole string.
      EXPECT_EQ(found.names, std::vector<std::string>{c.name.substr(0, c.name.find('\0'))}) << c.what;
    } else {
      EXPECT_EQ(found.count, 0) << c.what;
    }
    file_.Close();
  }
  // A trigger with a non-zero byte among the three after it.
  for (int i = 1; i <= 3; ++i) {
    SaveBuilder save(5000, 0x01);
    // The trigger starts at kAnchor - 4, so i from 1 to 3 hits 1001, 1002 and 1003 and leaves the
    // trigger byte at 1000 intact.
    save.Pattern(kAnchor, 0x34, "Dagger").Byte(kAnchor - 4 + i, 0x01);
    EXPECT_EQ(Search(save).count, 0) << "byte " << i;
    file_.Close();
  }
}

TEST_F(ItemSearchTest, ScanGoesOnOneAfterEveryCandidate) {
  constexpr std::size_t p = 1000;
  struct Case {
    const char* what;
    std::string bytes;  // from p on
    std::vector<RecordOffset> anchors;
    std::vector<std::string> names;
  };
  // The characters '4' and '+' are the trigger bytes 0x34 and 0x2B. In the first case the trigger
  // at 1000 gives anchor 1004, and the '4' at 1005 is a trigger of its own with anchor 1009. In
  // the second, 1000 fails because 1003 is not zero, yet 1003 itself starts a match with anchor
  // 1007. A scan that skipped past a candidate's bytes would miss these inner patterns.
  const std::vector<Case> cases = {
      // A name "x4" whose zeros and the name after them are a second pattern.
      {"overlapping patterns", "4\0\0\0x4\0\0\0Sword\0"s, {p + 4, p + 9}, {"x4", "Sword"}},
      {"a failed candidate, then a pattern inside it", "+\0\0+\0\0\0Ring\0"s, {p + 7}, {"Ring"}},
      {"a pattern as the name of a shelf item", "+\0\0\0+\0\0\0Shield\0"s, {p + 4, p + 8}, {"+", "Shield"}},
  };
  for (const Case& c : cases) {
    SaveBuilder save(5000);
    save.Bytes(p, c.bytes);
    const Found found = Search(save);
    EXPECT_EQ(found.anchors, c.anchors) << c.what;
    EXPECT_EQ(found.names, c.names) << c.what;
    file_.Close();
  }
}

TEST_F(ItemSearchTest, ListHoldsEveryItemInFileOrderAsLoaded) {
  // The third item straddles the edge of the scan's first block.
  const std::size_t edge = 1 << 20;
  struct Placed {
    std::size_t anchor;
    std::uint8_t trigger;
    ItemFields fields;
  };
  // Anchor edge + 2 puts the trigger at edge - 2, so two of its bytes end the first block and two
  // begin the next.
  std::vector<Placed> placed = {
      {2004, kShelfItemTrigger, {}}, {2200, kOwnedItemTrigger, {}}, {edge + 2, kOwnedItemTrigger, {}}};
  std::mt19937 random(3);
  SaveBuilder save(edge + 5000, 0x01);
  for (Placed& p : placed) {
    p.fields.name = "Item " + std::to_string(p.anchor);
    // Random values with a fixed seed make a field read from the wrong offset or with the wrong
    // width show up, and keep failures repeatable.
    p.fields.itemValue = static_cast<std::int32_t>(random());
    p.fields.quality = static_cast<std::uint16_t>(random());
    p.fields.long63 = static_cast<std::int32_t>(random());
    p.fields.enchantments[9] = static_cast<std::int32_t>(random());
    save.Item(p.anchor, p.fields, p.trigger);
  }
  const Found found = Search(save);
  EXPECT_EQ(found.count, 3);
  // Has to stop the test on a mismatch, because the loop below steps through the list once per
  // placed item and would run past the tail if nodes were missing.
  ASSERT_EQ(found.anchors, (std::vector<RecordOffset>{2004, 2200, static_cast<RecordOffset>(edge + 2)}));
  auto node = FirstFoundRecord(list_);
  for (const Placed& p : placed) {
    EXPECT_EQ(node->record.Loaded(), RecordOf(p.fields, p.trigger)) << p.anchor;
    ++node;
  }
  EXPECT_EQ(node->key, kFoundRecordTailKey);
  file_.Close();
}

TEST_F(ItemSearchTest, CountIsNotLimitedTo16Bits) {
  // 40000 is above 32767, so a count held in a signed 16-bit integer would turn negative. The file
  // is about 4.5 million bytes, so the order of anchors is also checked across several scan
  // blocks.
  constexpr std::size_t kItems = 40000;
  constexpr std::size_t kStride = 112;
  SaveBuilder save(1000 + kItems * kStride + 1000, 0x01);
  ItemFields item;
  item.name = "Arrow";
  for (std::size_t i = 0; i < kItems; ++i) save.Item(1004 + i * kStride, item);
  const Found found = Search(save);
  EXPECT_EQ(found.count, 40000);
  EXPECT_EQ(found.anchors.back(), static_cast<RecordOffset>(1004 + (kItems - 1) * kStride));
  EXPECT_TRUE(std::is_sorted(found.anchors.begin(), found.anchors.end()));
  file_.Close();
}

// A hit whose name has no zero byte from its anchor to the end of the file
// is no record: it is passed over, and the items before it are still found.
TEST_F(ItemSearchTest, NameRunningToTheEndOfTheFileIsPassedOver) {
  constexpr std::size_t kSize = 3000;
  constexpr std::size_t kLast = kSize - 700 + 4;  // anchor of a trigger at the bound
  struct Case {
    const char* what;
    bool zeroAtLastByte;
    bool earlierItem;
    std::vector<RecordOffset> anchors;
  };
  // The last trigger sits on the bound, 2300, and its name fills the 696 bytes from 2304 to the
  // end. Its first twenty bytes pass the pattern test, so only the search for a terminating zero
  // can reject it. The filler 'A' is non-zero, so no stray zero ends the name.
  const std::vector<Case> cases = {
      {"no zero to the end", false, true, {1004}},
      {"no zero to the end, nothing before", false, false, {}},
      {"a zero as the last byte", true, true, {1004, kLast}},
  };
  for (const Case& c : cases) {
    SaveBuilder save(kSize, 'A');
    if (c.earlierItem) save.Pattern(1004, kShelfItemTrigger, "Lantern");
    save.Pattern(kLast, kOwnedItemTrigger, std::string(kSize - kLast, 'L'));
    if (c.zeroAtLastByte) save.Byte(kSize - 1, 0);
    const Found found = Search(save);
    EXPECT_EQ(found.anchors, c.anchors) << c.what;
    ASSERT_FALSE(figures_.empty()) << c.what;
    EXPECT_EQ(figures_.back(), 2048) << c.what;  // the scan ran to its bound
    file_.Close();
  }
}

TEST_F(ItemSearchTest, ProgressStartsAtZeroAndEndsOnTheLastPositionExamined) {
  const std::size_t edge = 1 << 20;
  struct Case {
    std::size_t size;
    RecordOffset last;
  };
  const std::vector<Case> cases = {
      {955, 0},      // bound 255
      {956, 256},    // bound 256
      {8000, 7168},  // bound 7300
      {edge + 5000, static_cast<RecordOffset>(edge + 4096)},
  };
  for (const Case& c : cases) {
    SaveBuilder save(c.size);
    save.Pattern(100, kOwnedItemTrigger, "Gloves");
    EXPECT_EQ(Search(save).count, 1) << c.size;
    // At least two figures are expected even when the bound is below 256: the opening 0 and a
    // closing figure, which is then 0 again.
    ASSERT_GE(figures_.size(), 2u) << c.size;
    EXPECT_EQ(figures_.front(), 0) << c.size;
    EXPECT_EQ(figures_.back(), c.last) << c.size;
    EXPECT_TRUE(std::is_sorted(figures_.begin(), figures_.end())) << c.size;
    for (RecordOffset figure : figures_) EXPECT_EQ(figure % 256, 0) << c.size;
    file_.Close();
  }
}

// The scan, then the write-back on the same open file: only the items the
// user changed reach the file, each exactly as its store writes it.
TEST_F(ItemSearchTest, WriteBackStoresTheChangedItemsOnly) {
  std::mt19937 random(8);
  SaveBuilder save(12000);
  // The values run from 0x01 to 0x20, below both item triggers, so the four placed items are the
  // only possible hits.
  for (auto& b : save.Data()) b = static_cast<std::uint8_t>(random() % 0x20 + 0x01);  // no triggers, no zeros
  const std::vector<std::size_t> anchors = {1004, 1200, 6000, 9000};
  for (std::size_t anchor : anchors) {
    ItemFields item;
    item.name = "Item";
    item.quality = static_cast<std::uint16_t>(anchor);
    save.Item(anchor, item, anchor == 6000 ? kShelfItemTrigger : kOwnedItemTrigger);
    save.Bytes(anchor + 5, "stale");  // after the name's zero, zeroed by a store
  }
  const auto store = [&](RecordOffset anchor, const ItemRecord& item) { StoreItemRecord(file_, anchor, item); };

  Found found = Search(save);
  ASSERT_EQ(found.count, 4);
  // With no edits the store must not run at all. Storing an unchanged item would zero its "stale"
  // bytes, and the comparison with the original bytes below would fail.
  EXPECT_EQ(WriteBackFoundRecords(list_, store), 0);
  file_.Close();
  EXPECT_EQ(Contents(), save.Data());

  // Writes the original bytes again and reloads the list, so the edits start from freshly loaded
  // records.
  found = Search(save);
  auto first = FirstFoundRecord(list_);
  auto third = std::next(first, 2);
  first->record.Edited().quality = 1;
  third->record.Edited().name = "Shield";
  third->record.Edited().weight = -5;
  EXPECT_EQ(WriteBackFoundRecords(list_, store), 2);
  file_.Close();
  // Starts from the original bytes and rewrites only the records at 1004 and 6000, so the items at
  // 1200 and 9000 must keep their "stale" bytes.
  SaveBuilder expected = save;
  expected.Item(1004, FieldsOf(first->record.Edited()), kOwnedItemTrigger);
  expected.Item(6000, FieldsOf(third->record.Edited()), kShelfItemTrigger);
  EXPECT_EQ(Contents(), expected.Data());
}

// TextEndFinder answers whether a text read from a position ends in the
// file, in any order of questions, as a plain look at the bytes would.
TEST(TextEndFinderTest, TellsWhetherAZeroFollowsInAnyOrderOfQuestions) {
  // Zeros on either side of the finder's 4096-byte blocks, and at the last byte.
  constexpr int kSize = 13000;
  Bytes bytes(kSize, 'x');
  // From 4098 the next zero is at 9000, so the answer depends on a later block. In the second
  // content every position after 9000 must give false, as the last block then holds no zero.
  for (int zero : {10, 4095, 4096, 4097, 9000, kSize - 1}) bytes[zero] = 0;
  Bytes noLastZero = bytes;
  noLastZero[kSize - 1] = 'x';
  TempGameDirectory dir;
  for (const Bytes& content : {bytes, noLastZero}) {
    dir.WriteFile("SAVETREE.DAT", content);
    const auto plain = [&](RecordOffset at) {
      // The questions go up to kSize + 1, so the position is clamped to the end, where the search
      // range is empty and the answer is false.
      return std::find(content.begin() + std::min(at, kSize), content.end(), 0) != content.end();
    };
    std::vector<RecordOffset> ascending(kSize + 2);
    for (RecordOffset at = 0; at < kSize + 2; ++at) ascending[at] = at;
    std::vector<RecordOffset> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(4));
    // A new finder for each order keeps answers remembered from one pass from helping the next.
    // The shuffled pass jumps backwards as well, which would expose a finder that only works
    // moving forward.
    for (const auto& questions : {ascending, shuffled}) {
      SaveFile file{SystemHost()};
      file.Open(dir.Path() + "SAVETREE.DAT");
      TextEndFinder finder(file);
      for (RecordOffset at : questions) ASSERT_EQ(finder.EndsInFile(at), plain(at)) << at;
      file.Close();
    }
  }
}

}  // namespace
}  // namespace brimlo::test
