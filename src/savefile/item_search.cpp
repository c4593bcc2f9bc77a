#include "savefile/item_search.h"

#include <optional>

namespace brimlo {

HitLoad PrepareItemHit(RecordOffset anchor, std::uint8_t trigger, const FileBytes& view, ItemRecord& record) {
  // Mostly the bytes the scan holds have the whole record; else its name
  // runs on past them, and the file tells whether it ends.
  std::optional<ItemRecord> loaded = LoadItemRecordFrom(view, anchor);
  if (!loaded) return HitLoad::kLoadFromFile;
  record = std::move(*loaded);
  record.ownerTag = trigger;
  return HitLoad::kLoaded;
}

std::optional<ItemRecord> LoadItemHitFromFile(SaveFile& file, TextEndFinder& textEnds, RecordOffset anchor,
                                              std::uint8_t trigger) {
  // The fields from +32 on always lie inside the file (the scan stops 700
  // bytes before its end); only the name can run past its end.
  if (!textEnds.EndsInFile(anchor + 1)) return std::nullopt;
  ItemRecord record = LoadItemRecord(file, anchor);
  record.ownerTag = trigger;
  return record;
}

std::int32_t SearchItemRecords(SaveFile& file, FoundRecordList<ItemRecord>& list, const ScanProgress& progress,
                               const ScanOptions& options, const NotePattern& note) {
  InitFoundRecordList(list);
  TextEndFinder textEnds(file);
  return CollectFoundRecords(
      file, kItemPattern, list, PrepareItemHit,
      [&](RecordOffset anchor, std::uint8_t trigger) { return LoadItemHitFromFile(file, textEnds, anchor, trigger); },
      progress, options, note);
}

}  // namespace brimlo
