#pragma once
// Found-record lists made to order for the browser tests, and read back.
#include <cstdint>
#include <vector>

#include "savefile/found_record_list.h"

namespace brimlo::test {

/// A list holding the records in order, at anchors first, first + step, ...
template <typename Record>
FoundRecordList<Record> MakeFoundRecordList(const std::vector<Record>& records, RecordOffset first,
                                            RecordOffset step) {
  FoundRecordList<Record> list;
  InitFoundRecordList(list);
  RecordOffset anchor = first;
  for (const Record& record : records) {
    AppendFoundRecord(list, anchor, record);
    anchor += step;
  }
  return list;
}

/// The records of the list as edited, first to last.
template <typename Record>
std::vector<Record> EditedRecords(const FoundRecordList<Record>& list) {
  std::vector<Record> records;
  for (const auto& node : list.nodes) {
    if (node.key != kFoundRecordHeadKey && node.key != kFoundRecordTailKey) records.push_back(node.record.Shown());
  }
  return records;
}

using brimlo::FoundRecordCount;

}  // namespace brimlo::test
