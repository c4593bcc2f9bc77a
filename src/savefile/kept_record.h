#pragma once
// A record kept twice, as loaded and as edited, so that only a record the
// user changed is written back.
#include <string>
#include <utility>

#include "base/defer_interrupts.h"
#include "savefile/save_backup.h"
#include "savefile/save_file.h"
#include "savefile/save_store.h"

namespace brimlo {

/// The screens change `edited`; `loaded` stays as the file held it.
template <typename Record>
struct KeptRecord {
  Record loaded;
  Record edited;

  explicit KeptRecord(Record record) : loaded(record), edited(std::move(record)) {}
  bool Changed() const { return !(edited == loaded); }
};

/// Writes `kept.edited` at anchor with store(file, anchor, record) when it
/// differs from what was loaded, and returns whether it did. A record the
/// user did not change is not written: its store would zero the bytes after
/// its texts' terminators for nothing. The bytes reach the file when the
/// channel writes them out (at the latest on Close, see SaveFile).
template <typename Record, typename Store>
bool StoreIfChanged(SaveFile& file, RecordOffset anchor, const KeptRecord<Record>& kept, Store store) {
  if (!kept.Changed()) return false;
  store(file, anchor, kept.edited);
  return true;
}

/// The same on the save at path, opened only when there is something to
/// write. Signals that end the program wait until the file is closed, so a
/// write under way is finished first.
template <typename Record, typename Store>
bool StoreIfChanged(const std::string& savePath, RecordOffset anchor, const KeptRecord<Record>& kept,
                    Store store) {
  if (!kept.Changed()) return false;
  const DeferInterrupts wholeRecord;
  SaveFile file;
  file.Open(savePath);
  store(file, anchor, kept.edited);
  file.Close();
  return true;
}

/// The same on the save a run edits, as one StoreEditedSave: nothing is
/// written to a save that changed since the run read it, or whose record at
/// anchor no longer holds pattern; the first write of the run backs the save
/// up first.
template <typename Record, typename Store>
bool StoreIfChanged(EditedSave& save, RecordOffset anchor, const KeptRecord<Record>& kept, Store store,
                    const RecordPattern& pattern) {
  if (!kept.Changed()) return false;
  StoreEditedSave(save, pattern, {anchor}, [&](SaveFile& file) { store(file, anchor, kept.edited); });
  return true;
}

}  // namespace brimlo
