#include "savefile/monster_search.h"

#include <optional>

#include "savefile/record_search.h"

namespace brimlo {

std::int32_t SearchMonsterRecords(SaveFile& file, FoundRecordList<CharacterRecord>& list,
                                  const ScanProgress& progress, const ScanOptions& options, const NotePattern& note) {
  InitFoundRecordList(list);
  TextEndFinder textEnds(file);
  return CollectFoundRecords(
      file, kMonsterPattern, list,
      [](RecordOffset anchor, std::uint8_t, const FileBytes& view, CharacterRecord& record) {
        if (anchor < kCharacterRecordLead) return HitLoad::kPassOver;
        // Mostly the bytes the scan holds have the whole record; else the file.
        std::optional<CharacterRecord> loaded = LoadCharacterRecordFrom(view, anchor);
        if (!loaded) return HitLoad::kLoadFromFile;
        record = std::move(*loaded);
        return HitLoad::kLoaded;
      },
      [&](RecordOffset anchor, std::uint8_t) -> std::optional<CharacterRecord> {
        // The numbers up to +612 always lie inside the file (the scan stops
        // 700 bytes before its end); the texts at +0 and +588 may not end there.
        if (!textEnds.EndsInFile(anchor + 1) || !textEnds.EndsInFile(anchor + kCharacterClassOffset + 1)) {
          return std::nullopt;
        }
        return LoadCharacterRecord(file, anchor);
      },
      progress, options, note);
}

}  // namespace brimlo
