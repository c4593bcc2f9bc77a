// The lists of found records, the cursors the browsers walk them with, and
// the records kept as loaded and as edited.
#include "savefile/found_record_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "savefile/kept_record.h"

namespace brimlo {
namespace {

// Each payload is the number of its record in the list, from 1.
using List = FoundRecordList<int>;

List ListOf(const std::vector<RecordOffset>& keys) {
  List list;
  InitFoundRecordList(list);
  for (std::size_t i = 0; i < keys.size(); ++i) AppendFoundRecord(list, keys[i], static_cast<int>(i) + 1);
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

TEST(FoundRecordListTest, AnEmptyListIsItsHeadAndTail) {
  EXPECT_EQ(static_cast<std::uint32_t>(kFoundRecordHeadKey), 0x80000001u);
  EXPECT_EQ(static_cast<std::uint32_t>(kFoundRecordTailKey), 0x7FFFFFFFu);
  List list = ListOf({5, 7});
  InitFoundRecordList(list);  // a list that held records is empty again
  EXPECT_EQ(NodesOf(list), (std::vector<std::pair<RecordOffset, int>>{{kFoundRecordHeadKey, 0}, {kFoundRecordTailKey, 0}}));
  EXPECT_EQ(FirstFoundRecord(list)->key, kFoundRecordTailKey);
  EXPECT_EQ(FoundRecordCount(list), 0);
  FoundRecordCursor<int> cursor = FirstFoundRecordCursor(list);
  EXPECT_FALSE(FindFoundRecord(list, cursor, [](const auto&) { return true; }));
  EXPECT_FALSE(MoveToFoundRecord(list, cursor, 1));
}

// Records appended in file order lie between the head and the tail, each
// as loaded and unchanged, up to the last file position.
TEST(FoundRecordListTest, AppendedRecordsLieInOrderBetweenHeadAndTail) {
  const List list = ListOf({0, 10, 20, kFoundRecordTailKey - 1});
  EXPECT_EQ(NodesOf(list), (std::vector<std::pair<RecordOffset, int>>{
                               {kFoundRecordHeadKey, 0}, {0, 1}, {10, 2}, {20, 3}, {kFoundRecordTailKey - 1, 4},
                               {kFoundRecordTailKey, 0}}));
  EXPECT_EQ(FoundRecordCount(list), 4);
  for (const auto& node : list.nodes) {
    EXPECT_FALSE(node.record.Changed()) << node.key;
    EXPECT_EQ(&node.record.Shown(), &node.record.Loaded()) << node.key;
  }
}

TEST(FoundRecordListTest, NextAndPreviousStopAtTheEnds) {
  List one = ListOf({50});
  EXPECT_FALSE(HasNextFoundRecord(FirstFoundRecord(one)));
  EXPECT_FALSE(HasPreviousFoundRecord(FirstFoundRecord(one)));

  List list = ListOf({10, 20, 30});
  auto node = FirstFoundRecord(list);
  EXPECT_FALSE(HasPreviousFoundRecord(node));
  std::vector<RecordOffset> forward = {node->key};
  while (HasNextFoundRecord(node)) forward.push_back((++node)->key);
  EXPECT_EQ(forward, (std::vector<RecordOffset>{10, 20, 30}));
  std::vector<RecordOffset> backward = {node->key};
  while (HasPreviousFoundRecord(node)) backward.push_back((--node)->key);
  EXPECT_EQ(backward, (std::vector<RecordOffset>{30, 20, 10}));
}

// A cursor counts its record from 1 and stays on the first or the last
// record when stepped past it.
TEST(FoundRecordCursorTest, StepsCountAndStopAtTheEnds) {
  List list = ListOf({10, 20, 30});
  FoundRecordCursor<int> cursor = FirstFoundRecordCursor(list);
  const auto at = [&] { return std::make_pair(cursor.node->key, cursor.number); };
  EXPECT_EQ(at(), std::make_pair(10, 1));
  StepToPreviousFoundRecord(cursor);
  EXPECT_EQ(at(), std::make_pair(10, 1));
  StepToNextFoundRecord(cursor);
  StepToNextFoundRecord(cursor);
  EXPECT_EQ(at(), std::make_pair(30, 3));
  StepToNextFoundRecord(cursor);
  EXPECT_EQ(at(), std::make_pair(30, 3));
  StepToPreviousFoundRecord(cursor);
  EXPECT_EQ(at(), std::make_pair(20, 2));
}

// A find looks from the record after the one shown on to the last, then
// round from the first, the shown one last of all; none found leaves the
// cursor where it was.
TEST(FoundRecordCursorTest, FindGoesRoundFromTheNextRecordAndTheShownOneLast) {
  // Payloads 1 to 5; the odd ones match.
  List list = ListOf({10, 20, 30, 40, 50});
  struct Case {
    const char* what;
    std::int32_t from;                 // the number shown
    std::function<bool(int)> matches;  // of the payload
    bool found;
    std::int32_t to;  // the number shown after
  };
  const std::vector<Case> cases = {
      {"the next one", 1, [](int p) { return p % 2 == 1; }, true, 3},
      {"past the last, round to the first", 5, [](int p) { return p % 2 == 1; }, true, 1},
      {"round past the shown one's neighbours", 4, [](int p) { return p == 3; }, true, 3},
      {"only the shown one matches", 3, [](int p) { return p == 3; }, true, 3},
      {"none matches", 2, [](int) { return false; }, false, 2},
  };
  for (const Case& c : cases) {
    FoundRecordCursor<int> cursor = FirstFoundRecordCursor(list);
    ASSERT_TRUE(MoveToFoundRecord(list, cursor, c.from));
    std::vector<int> asked;
    const bool found = FindFoundRecord(list, cursor, [&](const auto& node) {
      asked.push_back(node.record.Shown());
      return c.matches(node.record.Shown());
    });
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_EQ(cursor.number, c.to) << c.what;
    EXPECT_EQ(cursor.node->key, 10 * c.to) << c.what;
    EXPECT_EQ(asked.front(), c.from % 5 + 1) << c.what;
    if (!c.found) {
      EXPECT_EQ(asked, (std::vector<int>{3, 4, 5, 1, 2})) << c.what;
    }
  }
}

TEST(FoundRecordCursorTest, MoveTakesANumberFromOneToTheCountOnly) {
  List list = ListOf({10, 20, 30});
  FoundRecordCursor<int> cursor = FirstFoundRecordCursor(list);
  for (const std::int64_t number : {std::int64_t{3}, std::int64_t{1}, std::int64_t{2}}) {
    EXPECT_TRUE(MoveToFoundRecord(list, cursor, number)) << number;
    EXPECT_EQ(cursor.number, number);
    EXPECT_EQ(cursor.node->key, 10 * number);
  }
  for (const std::int64_t number : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{4},
                                    std::int64_t{std::numeric_limits<std::int32_t>::max()} + 3}) {
    EXPECT_FALSE(MoveToFoundRecord(list, cursor, number)) << number;
    EXPECT_EQ(cursor.number, 2) << number;
    EXPECT_EQ(cursor.node->key, 20) << number;
  }
}

// A kept record keeps what was loaded; an edit makes a copy of its own, a
// record edited back is unchanged again, and settled it drops its copy.
TEST(KeptRecordTest, KeepsTheLoadedRecordApartFromItsEdits) {
  KeptRecord<std::string> kept(std::string("Dagger"));
  EXPECT_FALSE(kept.Changed());
  EXPECT_EQ(&kept.Shown(), &kept.Loaded());

  kept.Edited() += " of Frost";
  EXPECT_TRUE(kept.Changed());
  EXPECT_EQ(kept.Shown(), "Dagger of Frost");
  EXPECT_EQ(kept.Loaded(), "Dagger");
  kept.Settle();  // a real change stays
  EXPECT_EQ(kept.Shown(), "Dagger of Frost");

  KeptRecord<std::string> copy = kept;
  copy.Edited() = "Axe";
  EXPECT_EQ(kept.Shown(), "Dagger of Frost");
  copy = kept;
  EXPECT_EQ(copy.Shown(), "Dagger of Frost");
  copy.Edited() = "Sword";
  EXPECT_EQ(kept.Shown(), "Dagger of Frost");

  kept.Edited() = "Dagger";  // changed back: as loaded again
  EXPECT_FALSE(kept.Changed());
  kept.Settle();
  EXPECT_EQ(&kept.Shown(), &kept.Loaded());
  EXPECT_FALSE(kept.Changed());
  EXPECT_TRUE(copy.Changed());
}

}  // namespace
}  // namespace brimlo
