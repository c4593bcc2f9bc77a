#pragma once
// Helpers for the tests of the screens that edit one CharacterRecord: the
// in-place edit check every such screen shares, and a save file holding one
// record, for following a key all the way into the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "save_builder.h"
#include "savefile/character_record.h"
#include "base/runtime_error.h"
#include "test_console.h"

namespace brimlo::test {

/// Checks the rows from `firstRow` on, one line of `lines` each, as full
/// 80-column rows (so a line may carry its trailing blanks).
inline void ExpectRows(const Console& console, int firstRow, std::initializer_list<std::string_view> lines) {
  int row = firstRow;
  for (const std::string_view line : lines) {
    EXPECT_EQ(RowBytes(console.screen, row), Padded(line)) << "row " << row;
    ++row;
  }
}

/// A screen that edits one character record until "0".
using CharacterScreen = void (*)(Console&, CharacterRecord&);

/// Runs `screen` on a copy of `record` with `keys` on a fresh `console`, and
/// returns the copy as the screen left it.
inline CharacterRecord RunScreen(CharacterScreen screen, std::string_view keys, CharacterRecord record,
                                 Console& console) {
  console = MakeTestConsole(keys);
  screen(console, record);
  return record;
}

/// Checks that typing each line of `rejected` and then "0" leaves `sample`
/// unchanged without drawing the screen again: row 1 still shows `title`,
/// and the lines stand one a row from `choiceRow` on, with the "0" below them.
inline void ExpectRejectedWithoutRedraw(CharacterScreen screen, const CharacterRecord& sample,
                                        std::string_view title, int choiceRow,
                                        std::initializer_list<std::string_view> rejected) {
  std::string keys;
  for (const std::string_view line : rejected) keys += std::string(line) + "\r";
  Console console;
  EXPECT_EQ(RunScreen(screen, keys + "0\r", sample, console), sample);
  ExpectRows(console, 1, {title});
  ExpectRows(console, choiceRow, rejected);
  ExpectRows(console, choiceRow + static_cast<int>(rejected.size()), {"0"});
}

/// Keys that empty a field editor holding up to 12 characters, then type `text`.
inline std::string Retyped(std::string_view text) { return std::string(12, '\b') + std::string(text); }

/// One value edited in place: the menu key, the row its editor runs on, the
/// text the editor starts from, the keys typed before Enter, and the change
/// the record should show afterwards (nothing else of it may change).
struct EditCase {
  std::string_view choice;
  int row;
  std::string_view shown;
  std::string typed;
  void (*expect)(CharacterRecord&);
};

/// Checks that `c.choice` on `screen` runs the editor at `column`, `c.row`
/// starting from `c.shown` (the cursor right after it), and that typing
/// `c.typed`, Enter and then leaving with "0" changes `sample` as `c.expect` says.
inline void ExpectEditsInPlace(CharacterScreen screen, const CharacterRecord& sample, int column,
                               const EditCase& c) {
  Console waiting = MakeTestConsole(std::string(c.choice) + "\r");
  CharacterRecord untouched = sample;
  EXPECT_THROW(screen(waiting, untouched), RuntimeError);  // waiting in the editor
  EXPECT_EQ(WhereY(waiting), c.row);
  EXPECT_EQ(WhereX(waiting), column + static_cast<int>(c.shown.size()));
  EXPECT_EQ(RowBytes(waiting.screen, c.row).substr(column - 1, c.shown.size()), c.shown);

  Console console;
  const std::string keys = std::string(c.choice) + "\r" + c.typed + "\r0\r";
  const CharacterRecord record = RunScreen(screen, keys, sample, console);
  CharacterRecord expected = sample;
  c.expect(expected);
  EXPECT_EQ(record, expected);
}

/// The record is written with SaveBuilder::Character at kAnchor; every other
/// byte is random, so a stray write shows as a changed byte.
class RecordFile {
 public:
  static constexpr RecordOffset kAnchor = 3000;
  using Bytes = std::vector<std::uint8_t>;

  explicit RecordFile(const CharacterRecord& record) {
    std::mt19937 random(11);
    SaveBuilder save(kAnchor + 2000);
    for (auto& b : save.Data()) b = static_cast<std::uint8_t>(random());
    save.Character(kAnchor, record);
    original_ = save.Data();
    dir_.WriteFile("SAVETREE.DAT", original_);
    path_ = dir_.Path() + "SAVETREE.DAT";
  }

  /// Loads the record, runs `screen` on it with `keys`, and stores it.
  void Edit(std::string_view keys, CharacterScreen screen) const {
    CharacterRecord record = LoadCharacterRecord(path_, kAnchor);
    Console console = MakeTestConsole(keys);
    screen(console, record);
    StoreCharacterRecord(path_, kAnchor, record);
  }

  /// The file as it is now.
  Bytes Contents() const { return dir_.ReadFile("SAVETREE.DAT"); }

  /// The file as it was built, with `bytes` in place from anchor + offset.
  Bytes OriginalWith(int offset, const Bytes& bytes) const {
    Bytes expected = original_;
    for (std::size_t i = 0; i < bytes.size(); ++i) expected[kAnchor + offset + i] = bytes[i];
    return expected;
  }

 private:
  TempGameDirectory dir_;
  std::string path_;
  Bytes original_;
};

}  // namespace brimlo::test
