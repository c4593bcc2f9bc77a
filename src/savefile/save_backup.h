#pragma once
// The copy of a save made before a run first changes it: SAVETREE.BAK beside
// SAVETREE.DAT.
#include <string>

namespace brimlo {

/// The save a run edits. Start-up makes it; the writes of the run take it
/// by reference, so that the first of them backs the save up and the
/// others know it is done.
struct EditedSave {
  std::string path;     // the SAVETREE.DAT being edited
  bool backUp = true;   // false with --no-backup
  bool backedUp = false;
};

/// The backup's path: "SAVETREE.BAK" in the save's directory, or the entry
/// already there of that name in another case (found as ResolveEntry does).
std::string BackupPathFor(const std::string& savePath);

/// Copies the file at savePath, whole, to backupPath, replacing any file
/// there: the copy is written to a new temporary file in backupPath's
/// directory, given the save's permissions, flushed to the disk, and only
/// then renamed to backupPath, so backupPath holds either its old content
/// or the whole copy, never a part. On any failure the temporary file is
/// removed and RuntimeError is thrown with the code of the host error
/// (DosCodeForErrno; 101 for a write or flush the disk refuses) and a place
/// naming the backup, both paths, the step and the host's message.
void CopySaveToBackup(const std::string& savePath, const std::string& backupPath);

/// Called right before a write opens the save: the first time, when
/// save.backUp is set, copies the save to BackupPathFor(save.path); then
/// marks the save backed up, so later writes of the run copy nothing. A
/// failure leaves backedUp false and throws (see CopySaveToBackup).
void BackUpBeforeFirstWrite(EditedSave& save);

}  // namespace brimlo
