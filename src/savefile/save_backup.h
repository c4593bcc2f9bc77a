#pragma once
// The copy of a save made before a run first changes it: SAVETREE.BAK beside
// SAVETREE.DAT.
#include <string>

#include "savefile/edited_save.h"

namespace brimlo {

/// The backup's path: "SAVETREE.BAK" in the save's directory, or the entry
/// already there of that name in another case (found as ResolveEntry does).
std::string BackupPathFor(const std::string& savePath);

/// Copies the file at savePath, whole, to backupPath, replacing any file
/// there: the copy is written to a new temporary file in backupPath's
/// directory, given the save's permissions, flushed to the disk, and only
/// then renamed to backupPath, so backupPath holds either its old content
/// or the whole copy, never a part. On any failure the temporary file is
/// removed and RuntimeError is thrown with the code of the host error
/// (HostErrorCode: 100 for a read, 101 for a write or flush the disk refuses) and a place
/// naming the backup, both paths, the step and the host's message.
void CopySaveToBackup(const std::string& savePath, const std::string& backupPath);

/// Called right before a write opens the save: the first time, when
/// save.backUp is set, copies the save to BackupPathFor(save.path); then
/// marks the save backed up, so later writes of the run copy nothing. A
/// failure leaves backedUp false and throws (see CopySaveToBackup).
void BackUpBeforeFirstWrite(EditedSave& save);

}  // namespace brimlo
