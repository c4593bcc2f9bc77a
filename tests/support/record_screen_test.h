#pragma once
// Helpers for the tests of the screens that edit one record in memory, a
// `void(Console&, Record&)` that runs until "0" (the character screens on a
// CharacterRecord, the pickers on a code byte): whole rows of the grid, a run
// on a fresh console, the rejected-line and in-place-edit checks such screens
// share, and a save file holding one record, for following a key all the way
// into the file.
//
// Every check reports a failure with the line of the test that called it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "console/console.h"
#include "end_of_keys.h"
#include "record_files.h"
#include "save_bytes.h"
#include "savefile/character_record.h"
#include "source_place.h"
#include "temp_game_directory.h"
#include "test_console.h"

namespace brimlo::test {

/// A screen that edits one record of type Record until "0".
template <typename Record>
using RecordScreen = void (*)(Console&, Record&);

/// Checks the rows from `firstRow` on, one line of `lines` each, as full
/// 80-column rows (so a line may carry its trailing blanks). `lines` is any
/// range of texts, e.g. a std::vector<std::string>.
template <typename Lines>
void ExpectRows(const Console& console, int firstRow, const Lines& lines,
                SourcePlace where = SourcePlace::Current()) {
  const ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "ExpectRows");
  int row = firstRow;
  for (const auto& line : lines) {
    EXPECT_EQ(RowBytes(console.screen, row), Padded(line)) << "row " << row;
    ++row;
  }
}

inline void ExpectRows(const Console& console, int firstRow, std::initializer_list<std::string_view> lines,
                       SourcePlace where = SourcePlace::Current()) {
  ExpectRows<std::initializer_list<std::string_view>>(console, firstRow, lines, where);
}

/// Runs `screen` on a copy of `record` with `keys` on a fresh `console`, and
/// returns the copy as the screen left it.
template <typename Record>
Record RunScreen(RecordScreen<Record> screen, std::string_view keys, std::type_identity_t<Record> record,
                 Console& console) {
  console = MakeTestConsole(keys);
  screen(console, record);
  return record;
}

/// Like RunScreen, for keys that end while the screen still waits for one:
/// checks that the run ends with the test console's end of keys
/// (ExpectEndOfKeys), and returns the copy as it was then.
template <typename Record>
Record RunScreenUntilKeysEnd(RecordScreen<Record> screen, std::string_view keys,
                             std::type_identity_t<Record> record, Console& console,
                             SourcePlace where = SourcePlace::Current()) {
  console = MakeTestConsole(keys);
  ExpectEndOfKeys([&] { screen(console, record); }, where);
  return record;
}

/// Checks that typing each line of `rejected` and then "0" leaves `sample`
/// unchanged without drawing the screen again: row 1 still shows `title`,
/// and the lines stand one a row from `choiceRow` on, with the "0" below them.
/// Returns the console as the screen left it, for checks of other rows.
template <typename Record>
Console ExpectRejectedWithoutRedraw(RecordScreen<Record> screen, const std::type_identity_t<Record>& sample,
                                    std::string_view title, int choiceRow,
                                    std::initializer_list<std::string_view> rejected,
                                    SourcePlace where = SourcePlace::Current()) {
  const ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()),
                                     "ExpectRejectedWithoutRedraw");
  std::string keys;
  for (const std::string_view line : rejected) keys += std::string(line) + "\r";
  Console console;
  EXPECT_EQ(RunScreen(screen, keys + "0\r", sample, console), sample);
  ExpectRows(console, 1, {title});
  ExpectRows(console, choiceRow, rejected);
  ExpectRows(console, choiceRow + static_cast<int>(rejected.size()), {"0"});
  return console;
}

/// Keys that empty a field editor holding up to 12 characters, then type `text`.
inline std::string Retyped(std::string_view text) { return std::string(12, '\b') + std::string(text); }

/// One value edited in place: the menu key, the row its editor runs on, the
/// text the editor starts from, the keys typed before Enter, and the change
/// the record should show afterwards (nothing else of it may change).
template <typename Record>
struct EditCase {
  std::string_view choice;
  int row;
  std::string_view shown;
  std::string typed;
  std::function<void(Record&)> expect;
  /// When not empty: what the row shows from the editor's column on, over
  /// this text's length, once the screen is drawn again after the edit.
  std::string redrawn = {};
};

/// Checks that `c.choice` on `screen` runs the editor at `column`, `c.row`
/// starting from `c.shown` (the cursor right after it), and that typing
/// `c.typed`, Enter and then leaving with "0" changes `sample` as `c.expect`
/// says (and leaves `c.redrawn` on the row).
template <typename Record>
void ExpectEditsInPlace(RecordScreen<Record> screen, const std::type_identity_t<Record>& sample, int column,
                        const EditCase<std::type_identity_t<Record>>& c,
                        SourcePlace where = SourcePlace::Current()) {
  const ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "ExpectEditsInPlace");
  Console waiting;
  RunScreenUntilKeysEnd(screen, std::string(c.choice) + "\r", sample, waiting, where);  // waiting in the editor
  EXPECT_EQ(WhereY(waiting), c.row);
  EXPECT_EQ(WhereX(waiting), column + static_cast<int>(c.shown.size()));
  EXPECT_EQ(RowBytes(waiting.screen, c.row).substr(column - 1, c.shown.size()), c.shown);

  Console console;
  const std::string keys = std::string(c.choice) + "\r" + c.typed + "\r0\r";
  const Record record = RunScreen(screen, keys, sample, console);
  Record expected = sample;
  c.expect(expected);
  EXPECT_EQ(record, expected);
  if (!c.redrawn.empty()) {
    EXPECT_EQ(RowBytes(console.screen, c.row).substr(column - 1, c.redrawn.size()), c.redrawn);
  }
}

/// How a RecordFile writes one kind of record with SaveBuilder, and loads and
/// stores it with the program's own code: specialized for each record type
/// whose screens follow a key into the file.
template <typename Record>
struct RecordFileAccess;

template <>
struct RecordFileAccess<CharacterRecord> {
  static void Write(SaveBuilder& save, std::size_t anchor, const CharacterRecord& record) {
    save.Character(anchor, record);
  }
  static CharacterRecord Load(const std::string& path, RecordOffset anchor) {
    return LoadCharacterRecord(path, anchor);
  }
  static void Store(const std::string& path, RecordOffset anchor, const CharacterRecord& record) {
    StoreCharacterRecord(path, anchor, record);
  }
};

/// The bytes of a file.
using FileBytes = std::vector<std::uint8_t>;

/// A save file holding one record, written with RecordFileAccess<Record>::Write
/// at kAnchor; every other byte is random, so a stray write shows as a
/// changed byte.
template <typename Record>
class RecordFile {
 public:
  static constexpr RecordOffset kAnchor = 3000;
  using Bytes = FileBytes;

  explicit RecordFile(const Record& record) {
    std::mt19937 random(11);
    SaveBuilder save(kAnchor + 2000);
    for (auto& b : save.Data()) b = static_cast<std::uint8_t>(random());
    RecordFileAccess<Record>::Write(save, kAnchor, record);
    original_ = save.Data();
    dir_.WriteFile("SAVETREE.DAT", original_);
    path_ = dir_.Path() + "SAVETREE.DAT";
  }

  /// Loads the record, runs `screen` on it with `keys` (any callable taking
  /// the console and the record, so one run may go through several screens),
  /// and stores it.
  template <typename Screen>
  void Edit(std::string_view keys, Screen&& screen) const {
    Record record = RecordFileAccess<Record>::Load(path_, kAnchor);
    Console console = MakeTestConsole(keys);
    screen(console, record);
    RecordFileAccess<Record>::Store(path_, kAnchor, record);
  }

  /// The file as it is now.
  Bytes Contents() const { return dir_.ReadFile("SAVETREE.DAT"); }

  /// The file as it was built, with `bytes` in place from anchor + offset.
  Bytes OriginalWith(int offset, const Bytes& bytes) const { return OriginalWith({{offset, bytes}}); }

  /// The file as it was built, with each run of bytes in place from anchor +
  /// its offset.
  Bytes OriginalWith(std::initializer_list<std::pair<int, Bytes>> runs) const {
    Bytes expected = original_;
    for (const auto& [offset, bytes] : runs) {
      for (std::size_t i = 0; i < bytes.size(); ++i) expected[kAnchor + offset + i] = bytes[i];
    }
    return expected;
  }

 private:
  TempGameDirectory dir_;
  std::string path_;
  Bytes original_;
};

}  // namespace brimlo::test
