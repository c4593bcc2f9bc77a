#pragma once
// The save as a JSON document: its player, items and monsters with every
// field the editors show or edit, written out for scripts and read back
// into the records as edits.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "savefile/save.h"

namespace brimlo {

/// The name and version a document gives of its format.
inline constexpr std::string_view kDocumentFormat = "brimlo-save";
inline constexpr int kDocumentVersion = 1;

/// The most problems a refused document is told with.
inline constexpr std::size_t kShownProblems = 20;

/// What a slot's save holds, as its searches found it.
struct SaveRecords {
  int slot;               // 1 to 6, as the slot list numbers it
  std::string saveName;   // the name file's bytes, as the slot list shows them
  FoundPlayer player;
  ItemList items;
  MonsterList monsters;
};

/// Takes a document as it is written, a part at a time; each part ends
/// with a whole record (or the document's end).
using DocumentSink = std::function<void(std::string_view part)>;

/// The document of the records as they stand: keys in a fixed order, two
/// spaces an indent (one line when compact), ending in a line end; given to
/// write in parts of about a MiB, so that a large save's is never held whole.
void ExportDocument(const SaveRecords& records, bool compact, const DocumentSink& write);
/// The same document, whole.
std::string ExportDocument(const SaveRecords& records, bool compact);

/// What reading a document into the records found.
struct DocumentEdits {
  /// Problems, "items[3].quality: 70000 is outside 0 to 65535", the first
  /// kShownProblems of problemCount. Any problem leaves every record as it was.
  std::vector<std::string> problems;
  std::size_t problemCount = 0;
  /// With no problem, every field the document changed, in its order:
  /// "player.gold: 120 -> 5000".
  std::vector<std::string> changes;
  /// How many records changed.
  std::size_t changedRecords = 0;
};

/// Checks every value of the document and, when all are good, edits the
/// records to match it: a record is matched by its kind and its "at"; the
/// records and fields a document leaves out stay as they are.
DocumentEdits ApplyDocument(std::string_view text, SaveRecords& records);

}  // namespace brimlo
