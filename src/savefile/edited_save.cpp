/*
 * Guards a save against changes made between the run's openings of it. Opening compares the file's
 * identity with the one kept in EditedSave, and closing keeps the new one, so each write must end
 * in CloseEditedSave for the next opening to succeed. RequirePatternAt adds a check of a single
 * record in the open file.
 */
#include "savefile/edited_save.h"

#include <array>
#include <cstdint>

#include "base/runtime_error.h"

namespace brimlo {

std::string SaveChangedPlace(const std::string& path, const std::string& why) {
  return "Open of \"" + PrintableText(path) + "\", byte 0 (the save changed since it was read: " + why +
         "; nothing was written)";
}

void OpenEditedSave(EditedSave& save, SaveFile& file) {
  file.Open(save.path);
  const FileIdentity now = file.Identity("Open");
  if (!save.identity) {
    save.identity = now;
    return;
  }
  const FileIdentity& known = *save.identity;
  std::string why;
  // Asked first, because the size and time of a different file would say nothing about the known
  // one.
  if (now.device != known.device || now.inode != known.inode) {
    why = "another file is there now";
  } else if (now.size != known.size) {
    why = "its size is " + std::to_string(now.size) + " bytes, not " + std::to_string(known.size);
  } else if (now.modifiedSeconds != known.modifiedSeconds || now.modifiedNanoseconds != known.modifiedNanoseconds) {
    why = "it was written by another program";
  }
  if (why.empty()) return;
  // The kept identity is left as it was, so a later opening is still measured against it.
  file.Discard();
  FailRuntime(kSaveChanged, SaveChangedPlace(save.path, why));
}

void CloseEditedSave(EditedSave& save, SaveFile& file) {
  // Taken while the file is still open; without it the run's own write would look like another
  // program's.
  save.identity = file.Identity("Close");
  file.Close();
}

void RequirePatternAt(const EditedSave& save, SaveFile& file, const RecordPattern& pattern, RecordOffset anchor) {
  std::array<std::uint8_t, kRecordPatternLength> bytes{};
  const RecordOffset trigger = TriggerOfAnchor(anchor);
  // The order matters: anchor 3 gives trigger -1 and is refused before the read, and a short read
  // is refused before its bytes are matched.
  const bool holds = trigger >= 0 && file.ReadBlock(trigger, bytes.data(), static_cast<std::int32_t>(bytes.size())) ==
                                           static_cast<std::int32_t>(bytes.size()) &&
                     MatchesRecordPattern(pattern, bytes.data());
  if (!holds) {
    FailRuntime(kSaveChanged,
                SaveChangedPlace(save.path, "no record is at byte " + std::to_string(anchor) + " any more"));
  }
}

}  // namespace brimlo
