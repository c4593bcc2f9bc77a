/*
 * Runs the shared record scan with an empty payload type, since only the hit's position is wanted,
 * which the hit callback leaves in a local.
 */
#include "savefile/player_search.h"

#include "savefile/character_record.h"

namespace brimlo {

std::optional<RecordOffset> SearchPlayerRecord(SaveFile& file, const ScanProgress& progress,
                                               const ScanOptions& options, const NotePattern& note) {
  struct Anchor {};
  std::optional<RecordOffset> anchor;
  ScanAndLoad<Anchor>(
      file, kPlayerPattern,
      [](RecordOffset trigger, std::uint8_t, const FileBytes&, Anchor&) {
        // With a lead of 216, a trigger at 211 (anchor 215) is passed over and one at 212 is
        // accepted.
        return AnchorOfTrigger(trigger) < kCharacterRecordLead ? HitLoad::kPassOver : HitLoad::kLoaded;
      },
      [&](RecordOffset trigger, const PatternBytes& pattern, Anchor*) {
        anchor = AnchorOfTrigger(trigger);
        if (note) note(trigger, pattern);
        return true;
      },
      progress, options);
  // Still empty when the scan accepted no hit.
  return anchor;
}

}  // namespace brimlo
