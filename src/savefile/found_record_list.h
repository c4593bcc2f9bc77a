#pragma once
// FoundRecordList: the records a scan found, in file order, each kept as
// loaded (and as edited, once it is).
#include <cstdint>
#include <iterator>
#include <deque>
#include <utility>

#include "savefile/kept_record.h"
#include "savefile/save_file.h"

namespace brimlo {

/// The keys of the two end nodes. Every real key is a file position, which
/// lies strictly between them.
inline constexpr RecordOffset kFoundRecordHeadKey = -0x7FFFFFFF;  // 0x80000001
inline constexpr RecordOffset kFoundRecordTailKey = 0x7FFFFFFF;

/// One record found: its anchor in the file and its fields.
template <typename Payload>
struct FoundRecordNode {
  RecordOffset key;
  KeptRecord<Payload> record;
};

/// The nodes in file order, between a head node (key
/// kFoundRecordHeadKey) and a tail node (key kFoundRecordTailKey), whose
/// payloads are never used; the real nodes lie between them in ascending
/// key order. Ends are told by key. A node's link holds until a record is
/// added: the searches fill the list first, the browsers then walk it.
template <typename Payload>
struct FoundRecordList {
  using Node = FoundRecordNode<Payload>;
  using Nodes = std::deque<Node>;  // grows without moving what it holds
  using Link = typename Nodes::iterator;
  Nodes nodes;
};

/// Empties the list down to its head and tail.
template <typename Payload>
void InitFoundRecordList(FoundRecordList<Payload>& list) {
  list.nodes.clear();
  list.nodes.push_back({kFoundRecordHeadKey, KeptRecord<Payload>(Payload{})});
  list.nodes.push_back({kFoundRecordTailKey, KeptRecord<Payload>(Payload{})});
}

/// Adds a node holding key and record after every real node: the searches
/// find records in ascending order.
template <typename Payload>
void AppendFoundRecord(FoundRecordList<Payload>& list, RecordOffset key, Payload record) {
  typename FoundRecordList<Payload>::Node tail = std::move(list.nodes.back());
  list.nodes.back() = {key, KeptRecord<Payload>(std::move(record))};
  list.nodes.push_back(std::move(tail));
}

/// The first real node (the tail when the list is empty).
template <typename Payload>
typename FoundRecordList<Payload>::Link FirstFoundRecord(FoundRecordList<Payload>& list) {
  return std::next(list.nodes.begin());
}

/// True when the node after `node` is not the tail.
template <typename Link>
bool HasNextFoundRecord(Link node) {
  return std::next(node)->key != kFoundRecordTailKey;
}

/// True when the node before `node` is not the head.
template <typename Link>
bool HasPreviousFoundRecord(Link node) {
  return std::prev(node)->key != kFoundRecordHeadKey;
}

/// The record a browser shows, and its 1-based position in the list.
template <typename Payload>
struct FoundRecordCursor {
  typename FoundRecordList<Payload>::Link node;
  std::int32_t number = 1;
};

/// A cursor on the first real node, numbered 1.
template <typename Payload>
FoundRecordCursor<Payload> FirstFoundRecordCursor(FoundRecordList<Payload>& list) {
  return {FirstFoundRecord(list), 1};
}

/// Moves to the next record and counts up; on the last record, stays.
template <typename Payload>
void StepToNextFoundRecord(FoundRecordCursor<Payload>& cursor) {
  if (!HasNextFoundRecord(cursor.node)) return;
  ++cursor.node;
  ++cursor.number;
}

/// Moves to the previous record and counts down; on the first, stays.
template <typename Payload>
void StepToPreviousFoundRecord(FoundRecordCursor<Payload>& cursor) {
  if (!HasPreviousFoundRecord(cursor.node)) return;
  --cursor.node;
  --cursor.number;
}

/// The number of real records in the list.
template <typename Payload>
std::int32_t FoundRecordCount(const FoundRecordList<Payload>& list) {
  return static_cast<std::int32_t>(list.nodes.size()) - 2;
}

/// Moves the cursor to the first record, after the one shown, that matches
/// (matches(node) is true): from the next record on to the last, then round
/// from the first, the shown one last of all. Returns whether one did; the
/// cursor stays where it was when none does.
template <typename Payload, typename Matches>
bool FindFoundRecord(FoundRecordList<Payload>& list, FoundRecordCursor<Payload>& cursor, Matches matches) {
  const std::int32_t count = FoundRecordCount(list);
  for (std::int32_t step = 1; step <= count; ++step) {
    const std::int32_t number = (cursor.number - 1 + step) % count + 1;
    const auto node = list.nodes.begin() + number;
    if (matches(*node)) {
      cursor = {node, number};
      return true;
    }
  }
  return false;
}

/// Moves the cursor to record `number` (1 to the count) and returns true;
/// any other number leaves it and returns false.
template <typename Payload>
bool MoveToFoundRecord(FoundRecordList<Payload>& list, FoundRecordCursor<Payload>& cursor, std::int64_t number) {
  if (number < 1 || number > FoundRecordCount(list)) return false;
  cursor = {list.nodes.begin() + number, static_cast<std::int32_t>(number)};
  return true;
}

}  // namespace brimlo
