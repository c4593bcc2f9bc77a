#pragma once
// One store of the records a run changed into the save it edits.
#include <string>
#include <vector>

#include "base/defer_interrupts.h"
#include "base/runtime_error.h"
#include "savefile/edited_save.h"
#include "savefile/record_scan.h"
#include "savefile/save_backup.h"
#include "savefile/save_file.h"

namespace brimlo {

/// Stores into the run's save, holding the ending signals back until the
/// file is closed: opens it (OpenEditedSave: a save that changed since the
/// run read it is not written), checks that the pattern still holds at each
/// of the anchors about to be written (RequirePatternAt), backs the save up
/// if this is the run's first write (BackUpBeforeFirstWrite), then runs
/// write(file) and closes the file (CloseEditedSave). A failure once bytes
/// may have reached the file adds to its place that the save may be partly
/// written, and where its backup is.
template <typename Write>
void StoreEditedSave(EditedSave& save, const RecordPattern& pattern, const std::vector<RecordOffset>& anchors,
                     Write write) {
  const DeferInterrupts wholeStore;
  SaveFile file;
  OpenEditedSave(save, file);
  for (RecordOffset anchor : anchors) RequirePatternAt(save, file, pattern, anchor);
  BackUpBeforeFirstWrite(save);
  try {
    write(file);
    CloseEditedSave(save, file);
  } catch (RuntimeError& error) {
    if (file.WroteAny()) {
      error.place += save.backedUp ? "; the save may be partly written, its backup is \"" +
                                         PrintableText(BackupPathFor(save.path)) + "\""
                                   : "; the save may be partly written, and no backup was made";
    }
    throw;
  }
}

}  // namespace brimlo
