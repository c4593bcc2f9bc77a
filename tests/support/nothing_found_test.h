#pragma once
// The check both record editors share when their search finds nothing:
// the message below the search output, one key press, nothing written.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "end_of_keys.h"
#include "record_screen_test.h"
#include "savefile/save.h"
#include "temp_game_directory.h"
#include "test_console.h"

namespace brimlo::test {

/// An editor run on a save, as the main menu runs it.
using SaveEditor = void (*)(Console&, brimlo::Save&, std::string&);

/// Runs `editor` on a save holding `bytes`: the screen shows `heading` on
/// row 1 and `rows` from row 2 with the cursor on the row below them; the
/// editor then takes one key press (a key without a character being one),
/// leaves the key after it, and the save is as it was.
inline void ExpectNothingFound(SaveEditor editor, const std::vector<std::uint8_t>& bytes, std::string_view heading,
                               const std::vector<std::string_view>& rows) {
  TempGameDirectory dir;
  dir.WriteFile("SAVETREE.DAT", bytes);
  const std::string path = dir.Path() + "SAVETREE.DAT";

  Console waiting = MakeTestConsole("");
  ExpectEndOfKeys([&] {
    brimlo::Save save(path, SystemHost(), false);
    std::string findText;
    editor(waiting, save, findText);
  });
  ExpectRows(waiting, 1, {heading});
  ExpectRows(waiting, 2, rows);
  EXPECT_EQ(WhereX(waiting), 1);
  EXPECT_EQ(WhereY(waiting), 2 + static_cast<int>(rows.size()));

  for (const std::string& keys : {std::string("xy"), Arrow() + "y"}) {
    auto log = std::make_shared<TestConsoleLog>();
    Console console = MakeTestConsole(keys, log);
    brimlo::Save save(path, SystemHost(), false);  // no backup: the save alone is checked
    std::string findText;
    editor(console, save, findText);
    EXPECT_EQ(log->keysRead, static_cast<int>(keys.size()) - 1);
  }
  EXPECT_EQ(dir.ReadFile("SAVETREE.DAT"), bytes);
}

}  // namespace brimlo::test
