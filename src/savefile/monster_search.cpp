#include "savefile/monster_search.h"

#include <optional>

namespace brimlo {

HitLoad PrepareMonsterHit(RecordOffset anchor, std::uint8_t /*trigger*/, const FileBytes& view,
                          CharacterRecord& record) {
  if (anchor < kCharacterRecordLead) return HitLoad::kPassOver;
  // Mostly the bytes the scan holds have the whole record; else the file.
  std::optional<CharacterRecord> loaded = LoadCharacterRecordFrom(view, anchor);
  if (!loaded) return HitLoad::kLoadFromFile;
  record = std::move(*loaded);
  return HitLoad::kLoaded;
}

std::optional<CharacterRecord> LoadMonsterHitFromFile(SaveFile& file, TextEndFinder& textEnds, RecordOffset anchor,
                                                      std::uint8_t /*trigger*/) {
  // The numbers up to +612 always lie inside the file (the scan stops 700
  // bytes before its end); the texts at +0 and +588 may not end there.
  if (!textEnds.EndsInFile(anchor + 1) || !textEnds.EndsInFile(anchor + kCharacterClassOffset + 1)) {
    return std::nullopt;
  }
  return LoadCharacterRecord(file, anchor);
}

std::int32_t SearchMonsterRecords(SaveFile& file, FoundRecordList<CharacterRecord>& list,
                                  const ScanProgress& progress, const ScanOptions& options, const NotePattern& note) {
  InitFoundRecordList(list);
  TextEndFinder textEnds(file);
  return CollectFoundRecords(
      file, kMonsterPattern, list, PrepareMonsterHit,
      [&](RecordOffset anchor, std::uint8_t trigger) {
        return LoadMonsterHitFromFile(file, textEnds, anchor, trigger);
      },
      progress, options, note);
}

}  // namespace brimlo
