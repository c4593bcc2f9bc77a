#include "savefile/player_search.h"

#include "savefile/character_record.h"

namespace brimlo {

std::optional<RecordOffset> SearchPlayerRecord(SaveFile& file, const ScanProgress& progress,
                                               const ScanOptions& options) {
  struct Anchor {};
  std::optional<RecordOffset> anchor;
  ScanAndLoad<Anchor>(
      file, kPlayerPattern,
      [](RecordOffset trigger, std::uint8_t, const FileBytes&, Anchor&) {
        return AnchorOfTrigger(trigger) < kCharacterRecordLead ? HitLoad::kPassOver : HitLoad::kLoaded;
      },
      [&](RecordOffset trigger, std::uint8_t, Anchor*) {
        anchor = AnchorOfTrigger(trigger);
        return true;
      },
      progress, options);
  return anchor;
}

}  // namespace brimlo
