#pragma once
// The record operations the tests want beside the program's, built from its
// public pieces: a record loaded or stored by path, a store only when the
// record changed, and the list walks the write-back used to make.
#include <string>
#include <utility>

#include "savefile/character_record.h"
#include "savefile/found_record_list.h"
#include "savefile/kept_record.h"
#include "savefile/save_file.h"

namespace brimlo::test {

using brimlo::LoadCharacterRecord;
using brimlo::StoreCharacterRecord;

/// Opens the file at path, loads or stores the record at anchor, closes it.
inline CharacterRecord LoadCharacterRecord(const std::string& savePath, RecordOffset anchor) {
  SaveFile file{SystemHost()};
  file.Open(savePath);
  CharacterRecord record = LoadCharacterRecord(file, anchor);
  file.Close();
  return record;
}

inline void StoreCharacterRecord(const std::string& savePath, RecordOffset anchor, const CharacterRecord& record) {
  SaveFile file{SystemHost()};
  file.Open(savePath);
  StoreCharacterRecord(file, anchor, record);
  file.Close();
}

/// Writes the kept record as it stands at anchor with store(file, anchor, record) when it
/// differs from what was loaded, and returns whether it did.
template <typename Record, typename Store>
bool StoreIfChanged(SaveFile& file, RecordOffset anchor, const KeptRecord<Record>& kept, Store store) {
  if (!kept.Changed()) return false;
  store(file, anchor, kept.Shown());
  return true;
}

/// The same on the file at path, opened only when there is something to write.
template <typename Record, typename Store>
bool StoreIfChanged(const std::string& savePath, RecordOffset anchor, const KeptRecord<Record>& kept,
                    Store store) {
  if (!kept.Changed()) return false;
  SaveFile file{SystemHost()};
  file.Open(savePath);
  store(file, anchor, kept.Shown());
  file.Close();
  return true;
}

/// The first node, from the head on, whose key is not less than key (the
/// tail at the latest), and whether its key equals key.
template <typename Payload>
std::pair<typename FoundRecordList<Payload>::Link, bool> LocateFoundRecord(FoundRecordList<Payload>& list,
                                                                            RecordOffset key) {
  auto node = list.nodes.begin();
  while (node->key < key) ++node;
  return {node, node->key == key};
}

/// Calls store(key, record) for each real node whose record changed, first
/// to last; returns how many it stored.
template <typename Payload, typename Store>
int WriteBackFoundRecords(FoundRecordList<Payload>& list, Store store) {
  int stored = 0;
  for (auto node = FirstFoundRecord(list); node->key != kFoundRecordTailKey; ++node) {
    if (!node->record.Changed()) continue;
    store(node->key, node->record.Shown());
    ++stored;
  }
  return stored;
}

}  // namespace brimlo::test
