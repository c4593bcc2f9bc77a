/*
 * Exercises a list of records kept in ascending order of key between a head and a tail node, which
 * are nodes of the list themselves. Most tests build a list by inserting keys in a chosen order
 * and then check where nodes stand, what a search gives, or where stepping ends. The last one
 * edits records in place and checks which of them are handed to the storing callback, and in what
 * order.
 */
#include "savefile/found_record_list.h"
#include "record_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace brimlo::test {
namespace {

// Each payload is the number of its insertion, so a test can tell two nodes
// of one key apart.
using List = FoundRecordList<int>;

// The payload is the index in keys: {10, 30, 20} gives key 20 the payload 2. The list is
// initialised first because the inserts place their nodes between the two sentinels. Repeated keys
// stay as separate nodes.
List ListOf(const std::vector<RecordOffset>& keys) {
  List list;
  InitFoundRecordList(list);
  for (std::size_t i = 0; i < keys.size(); ++i) InsertFoundRecord(list, keys[i], static_cast<int>(i));
  return list;
}

// Every node from the head to the tail: its key and its payload.
std::vector<std::pair<RecordOffset, int>> NodesOf(const List& list) {
  std::vector<std::pair<RecordOffset, int>> nodes;
  // The sentinels are included and show payload 0, the same as the first insertion, so the key is
  // what tells them apart.
  for (const auto& node : list.nodes) nodes.emplace_back(node.key, node.record.Shown());
  return nodes;
}

TEST(FoundRecordListTest, EmptyListIsHeadThenTailWithTheSentinelKeys) {
  // As a signed number the head's key is -2147483647, and the tail's is the largest 32-bit int, so
  // file positions from 0 up to one below the tail's key sort between them.
  EXPECT_EQ(static_cast<std::uint32_t>(kFoundRecordHeadKey), 0x80000001u);
  EXPECT_EQ(static_cast<std::uint32_t>(kFoundRecordTailKey), 0x7FFFFFFFu);

  List list = ListOf({5, 7});
  InitFoundRecordList(list);  // a list that held records is empty again
  ASSERT_EQ(list.nodes.size(), 2u);
  EXPECT_EQ(list.nodes.front().key, kFoundRecordHeadKey);
  EXPECT_EQ(list.nodes.back().key, kFoundRecordTailKey);
  // With no records the first one is the tail, so a caller has to look at the key before it uses
  // the record.
  EXPECT_EQ(FirstFoundRecord(list)->key, kFoundRecordTailKey);
  // The last probe is the largest key a record can have without equalling the tail's; it must
  // still be reported as not found.
  for (RecordOffset key : {0, 12345, kFoundRecordTailKey - 1}) {
    const auto [node, equal] = LocateFoundRecord(list, key);
    EXPECT_EQ(node->key, kFoundRecordTailKey) << key;
    EXPECT_FALSE(equal) << key;
  }
}

TEST(FoundRecordListTest, InsertsKeepAscendingOrderAndAnEqualKeyGoesFirst) {
  constexpr int H = kFoundRecordHeadKey;
  constexpr int T = kFoundRecordTailKey;
  struct Case {
    const char* what;
    std::vector<RecordOffset> inserted;
    std::vector<std::pair<RecordOffset, int>> nodes;  // (key, insertion number), head to tail
  };
  // A new node goes before those of its own key. In the case of several equals, the 20s were
  // inserted as numbers 1, 2 and 4 and stand as 4, 2, 1, while 30, inserted between them, stays
  // behind them all.
  const std::vector<Case> cases = {
      {"ascending", {10, 20, 30}, {{H, 0}, {10, 0}, {20, 1}, {30, 2}, {T, 0}}},
      {"one out of order", {10, 30, 20}, {{H, 0}, {10, 0}, {20, 2}, {30, 1}, {T, 0}}},
      {"descending", {30, 20, 10}, {{H, 0}, {10, 2}, {20, 1}, {30, 0}, {T, 0}}},
      {"before the first", {20, 30, 5}, {{H, 0}, {5, 2}, {20, 0}, {30, 1}, {T, 0}}},
      {"equal to the last", {10, 20, 20}, {{H, 0}, {10, 0}, {20, 2}, {20, 1}, {T, 0}}},
      {"equal to the first", {10, 20, 10}, {{H, 0}, {10, 2}, {10, 0}, {20, 1}, {T, 0}}},
      {"three equal", {7, 7, 7}, {{H, 0}, {7, 2}, {7, 1}, {7, 0}, {T, 0}}},
      {"equal to a middle one of several", {10, 20, 20, 30, 20},
       {{H, 0}, {10, 0}, {20, 4}, {20, 2}, {20, 1}, {30, 3}, {T, 0}}},
      {"the extreme file positions", {T - 1, 0}, {{H, 0}, {0, 1}, {T - 1, 0}, {T, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(NodesOf(ListOf(c.inserted)), c.nodes) << c.what;
}

TEST(FoundRecordListTest, InsertReturnsTheNewNodeHoldingItsOwnCopy) {
  List list = ListOf({10, 30});
  const auto node = InsertFoundRecord(list, 20, 99);
  EXPECT_EQ(node->key, 20);
  // A new node's loaded and shown values agree, so it counts as unchanged and a write-back would
  // pass over it.
  EXPECT_EQ(node->record.Loaded(), 99);
  EXPECT_EQ(node->record.Shown(), 99);
  EXPECT_FALSE(node->record.Changed());
  EXPECT_EQ(std::prev(node)->key, 10);
  EXPECT_EQ(std::next(node)->key, 30);
}

TEST(FoundRecordListTest, LocateGivesTheFirstNodeNotLessThanTheKey) {
  // 200 twice: the one inserted last (payload 3) stands first.
  List list = ListOf({100, 200, 300, 200});
  struct Case {
    RecordOffset key;
    RecordOffset nodeKey;
    int payload;  // of the node found, -1 for the tail
    bool equal;
  };
  // 101 falls between two records and gives the first 200 without a match; 301 is past the last
  // and gives the tail. Searching for the tail's own key does report a match, so the flag alone
  // does not prove that a record was found.
  const std::vector<Case> cases = {
      {0, 100, 0, false},   {100, 100, 0, true}, {101, 200, 3, false},
      {200, 200, 3, true},  {300, 300, 2, true}, {301, kFoundRecordTailKey, -1, false},
      {kFoundRecordTailKey, kFoundRecordTailKey, -1, true},
  };
  for (const Case& c : cases) {
    const auto [node, equal] = LocateFoundRecord(list, c.key);
    EXPECT_EQ(node->key, c.nodeKey) << c.key;
    // The tail holds no record of the test's, so its payload is left unchecked.
    if (c.payload >= 0) {
      EXPECT_EQ(node->record.Shown(), c.payload) << c.key;
    }
    EXPECT_EQ(equal, c.equal) << c.key;
  }
}

TEST(FoundRecordListTest, NextAndPreviousStopAtTheEnds) {
  // A single record is both first and last, so the sentinels on either side must not count as
  // neighbours.
  List one = ListOf({50});
  EXPECT_FALSE(HasNextFoundRecord(FirstFoundRecord(one)));
  EXPECT_FALSE(HasPreviousFoundRecord(FirstFoundRecord(one)));

  // Stepping with N and P as the browser does: from the first to the last
  // and back, the keys in order both ways.
  List list = ListOf({30, 10, 20});
  auto node = FirstFoundRecord(list);
  EXPECT_FALSE(HasPreviousFoundRecord(node));
  // Starts with the current key because the loop steps before it reads.
  std::vector<RecordOffset> forward = {node->key};
  while (HasNextFoundRecord(node)) forward.push_back((++node)->key);
  EXPECT_EQ(forward, (std::vector<RecordOffset>{10, 20, 30}));
  EXPECT_EQ(std::next(node)->key, kFoundRecordTailKey);
  // The node still stands on 30, where the forward walk ended, so the way back begins there.
  std::vector<RecordOffset> backward = {node->key};
  while (HasPreviousFoundRecord(node)) backward.push_back((--node)->key);
  EXPECT_EQ(backward, (std::vector<RecordOffset>{30, 20, 10}));
  EXPECT_EQ(std::prev(node)->key, kFoundRecordHeadKey);
}

TEST(FoundRecordListTest, WriteBackStoresOnlyChangedRecordsFirstToLast) {
  List list = ListOf({400, 100, 300, 200, 500});
  // The key must be in the list: for a missing one the search gives the next node, so record(250)
  // would hand out the record at 300.
  auto record = [&](RecordOffset key) -> KeptRecord<int>& { return LocateFoundRecord(list, key).first->record; };
  // Edited in a different order from the keys, so the ascending order expected below comes from
  // the list and not from the edits.
  record(500).Edited() = 55;
  record(100).Edited() = 11;
  record(300).Edited() = 33;
  record(400).Edited() = 77;
  // Whether a record changed is judged by its value against the loaded one, not by whether it was
  // ever edited, so 400 is missing from what is stored.
  record(400).Edited() = record(400).Loaded();  // changed back: as loaded again

  std::vector<std::pair<RecordOffset, int>> stored;
  const int count = WriteBackFoundRecords(list, [&](RecordOffset key, const int& r) { stored.emplace_back(key, r); });
  EXPECT_EQ(stored, (std::vector<std::pair<RecordOffset, int>>{{100, 11}, {300, 33}, {500, 55}}));
  EXPECT_EQ(count, 3);

  // With nothing changed the callback must not run at all, not even for the sentinels, and the
  // count is 0.
  List empty = ListOf({});
  EXPECT_EQ(WriteBackFoundRecords(empty, [&](RecordOffset, const int&) { ADD_FAILURE() << "stored"; }), 0);
  List unchanged = ListOf({1, 2});
  EXPECT_EQ(WriteBackFoundRecords(unchanged, [&](RecordOffset, const int&) { ADD_FAILURE() << "stored"; }), 0);
}

}  // namespace
}  // namespace brimlo::test
