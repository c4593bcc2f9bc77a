#include "savefile/player_search.h"

#include "savefile/character_record.h"

namespace brimlo {

std::optional<RecordOffset> SearchPlayerRecord(SaveFile& file, const ScanProgress& progress) {
  std::optional<RecordOffset> anchor;
  ScanForRecords(
      file, kPlayerPattern,
      [&](RecordOffset trigger, std::uint8_t) {
        if (trigger + 4 < kCharacterRecordLead) return false;
        anchor = trigger + 4;
        return true;
      },
      progress);
  return anchor;
}

}  // namespace brimlo
