#pragma once
// The save a run edits, and the rule that keeps the run's writes out of a
// save that changed under it.
#include <optional>
#include <string>

#include "savefile/record_scan.h"
#include "savefile/save_file.h"

namespace brimlo {

/// The save a run edits. Start-up makes it; the reads and writes of the run
/// take it by reference, so that the first write backs the save up and each
/// opening checks that the file is still the one the run knows.
struct EditedSave {
  std::string path;     // the SAVETREE.DAT being edited
  bool backUp = true;   // false with --no-backup
  bool backedUp = false;
  /// The file as the run last read or wrote it; none before the first opening.
  std::optional<FileIdentity> identity = std::nullopt;
};

/// Opens the run's save on file. The first opening keeps the file's
/// identity; a later one fails with kSaveChanged, having read and written
/// nothing, unless the path still leads to the same file (a symbolic link to
/// it is followed), of the same size and modification time as when the run
/// last read or wrote it.
void OpenEditedSave(EditedSave& save, SaveFile& file);

/// Writes out what file buffers, keeps the file's identity as it stands then
/// (the run's own writes included), and closes it.
void CloseEditedSave(EditedSave& save, SaveFile& file);

/// Fails with kSaveChanged, having written nothing, unless the pattern still
/// holds at the trigger 4 bytes before anchor in the open file.
void RequirePatternAt(const EditedSave& save, SaveFile& file, const RecordPattern& pattern, RecordOffset anchor);

/// The place of a kSaveChanged failure: names the file, says that it changed
/// since the program read it and that nothing was written; why says how.
std::string SaveChangedPlace(const std::string& path, const std::string& why);

}  // namespace brimlo
