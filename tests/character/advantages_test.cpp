#include "character/advantages.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "record_screen_test.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

CharacterRecord RecordWithFlags() {
  CharacterRecord record;
  record.name = "Arlen";
  record.className = "Spellsword";
  // A different value in every byte, so a set that edits the wrong byte shows.
  for (std::size_t i = 0; i < record.advantageFlags.size(); ++i)
    record.advantageFlags[i] = static_cast<std::uint8_t>(16 * i + 2);
  return record;
}

/// The full 80 columns of toggle line i: the number, the label, and from
/// column 50 on "       Enabled" when the flag is on, blanks when it is off.
std::string FlagRow(int i, const std::string& label, bool on) {
  std::string row = std::to_string(i) + ". " + label;
  row.resize(49, ' ');
  if (on) row += "       Enabled";
  return Padded(row);
}

TEST(AdvantageSetScreen, ShowsHeaderAndFifteenSetsWithChoiceOnRow21) {
  const std::vector<std::string> expected = {
      "Brimlo v2.0f by Quenwick",
      "Name:      Arlen ",
      "Class:     Spellsword ",
      " ",
      " Which Set do you wish to edit (0 to exit)",
      "1.  Resistances",
      "2.  Immunities",
      "3.  Low Tolerances",
      "4.  Critical Weaknesses",
      "5.  Mischellaneous Set #1",
      "6.  Mischellaneous Set #2",
      "7.  Rapid Healing",
      "8.  Regeneration",
      "9.  Spell Absorbtion",
      "A.  Bonuses & Phobias",
      "B.  Forbidden Materials Set #1",
      "C.  Forbidden Materials Set #2",
      "D.  Weapon Expertise",
      "E.  Forbidden Weapons & Armor Set #1",
      "F.  Forbidden Weapons & Armor Set #2",
  };
  // G only redraws: the final "0" lands on row 21 of a fresh list. A key
  // outside the set is rejected without a redraw: the next line goes below.
  struct Case {
    std::string keys;
    std::string row21;
    std::string row22;
  };
  for (const Case& c : {Case{"0\r", "0", ""}, Case{"G\r0\r", "0", ""}, Case{"g\r0\r", "0", ""},
                        Case{"H\r0\r", "H", "0"}}) {
    SCOPED_TRACE(c.keys);
    Console console;
    EXPECT_EQ(RunScreen(EditAdvantageSets, c.keys, RecordWithFlags(), console), RecordWithFlags());
    ExpectRows(console, 1, expected);
    ExpectRows(console, 21, {c.row21, c.row22});
  }
}

TEST(AdvantageSetScreen, EachSetTogglesItsOwnByteAndNeverByte8) {
  struct Case {
    std::string key;
    std::size_t byteIndex;
  };
  const Case cases[] = {{"1", 0},  {"2", 1},  {"3", 2},  {"4", 3},  {"5", 4},
                        {"6", 5},  {"7", 6},  {"8", 7},  {"9", 9},  {"A", 10},
                        {"b", 11}, {"C", 12}, {"d", 13}, {"E", 14}, {"f", 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    CharacterRecord expected = RecordWithFlags();
    expected.advantageFlags[c.byteIndex] ^= 1;  // flag 1 is the lowest bit
    Console console;
    const CharacterRecord record = RunScreen(EditAdvantageSets, c.key + "\r1\r0\r0\r", RecordWithFlags(), console);
    EXPECT_EQ(record, expected);
    EXPECT_EQ(record.advantageFlags[8], 16 * 8 + 2);
  }
}

TEST(AdvantageToggleScreen, ShowsEachLineWithItsStateFromColumn50) {
  struct Case {
    std::string keys;  // the set's key, then toggles; the keys run out on the toggle screen
    std::size_t byteIndex;
    std::uint8_t value;
    std::array<std::string, 8> labels;
    unsigned shownOn;  // bit i - 1 set: line i shows "Enabled"
  };
  const Case cases[] = {
      {"1\r", 0, 0,
       {"Resistant to Paralysis", "Resistant to Magic", "Resistant to Poison", "Resistant to Fire",
        "Resistant to Frost", "Resistant to Shock", "Resistant to Disease", " "},
       0},
      {"7\r", 6, 255,
       {"Rapid Healing in Light", "Rapid Healing in Darkness", "Rapid Healing General", " ", " ",
        " ", " ", " "},
       255},
      // Toggling redraws at once; the longest labels still end before column 50.
      {"5\r1\r8\r", 4, 0,
       {"Acute Hearing", "Athleticism", "Adrenalin Rush", "Inability to regen spell points",
        "Damage from sunlight", "Damage from holy places",
        "Light Powered Magery,No magic in Darkness",
        "Light Powered Magery,Lower Casting in Darkness"},
       129},
      {"6\r", 5, 0x0F,
       {"Dark Powered Magery,No magic in Daylight", "Dark Powered Magery,Lower Casting in Daylight",
        "Spell point 1 (for normal select 1&3 )", "Spell point 2 (for Int    select 3   )",
        "Spell point 3 (for 1.5x   select 1&2 )", "              (for 1.75x  select 2   )",
        "              (for 2x     select 1   )", "              (for 3x     select none)"},
       0x0F},
      {"a\r", 10, 0xF0,
       {"Bonus to Hit Undead", "Bonus to Hit Daedara", "Bonus to Hit Humanoid",
        "Bonus to Hit Animals", "Phobia vs. Undead", "Phobia vs. Daedara", "Phobia vs. Humanoid",
        "Phobia vs. Animals "},
       0xF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    CharacterRecord start = RecordWithFlags();
    start.advantageFlags[c.byteIndex] = c.value;
    Console console;
    const CharacterRecord record = RunScreenUntilKeysEnd(EditAdvantageSets, c.keys, start, console);
    std::vector<std::string> rows = {" Which Advantage or Disadvantage to you wish to Toggle", " "};
    for (int i = 1; i <= 8; ++i)
      rows.push_back(FlagRow(i, c.labels[static_cast<std::size_t>(i - 1)], (c.shownOn >> (i - 1)) & 1U));
    rows.push_back("0. Exit & Save");
    rows.push_back("");
    ExpectRows(console, 1, rows);
    EXPECT_EQ(WhereX(console), 1);
    EXPECT_EQ(WhereY(console), 12);
    // Nothing is stored while the toggle screen is still open.
    EXPECT_EQ(record.advantageFlags[c.byteIndex], c.value);
  }
}

TEST(AdvantageToggleScreen, StoresTheToggledBitsOnExit) {
  struct Case {
    std::uint8_t start;
    std::string keys;
    std::uint8_t stored;
  };
  const Case cases[] = {
      {0, "1\r8\r0\r", 129},
      {0, "2\r0\r", 2},               // flag 2 is bit value 2
      {0x5A, "3\r3\r0\r", 0x5A},      // the same line twice leaves the bit
      {255, "0\r", 255},              // leaving at once keeps the byte
      {0, "9\rx\r\r55\r0\r", 16},     // rejected lines do nothing; "55" is 5
  };
  const AdvantageLabels labels = MakeAdvantageLabels({" ", " ", " ", " ", " ", " ", " ", " "});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::uint8_t flagByte = c.start;
    Console console = MakeTestConsole(c.keys);
    ToggleAdvantageFlags(console, flagByte, labels);
    EXPECT_EQ(flagByte, c.stored);
  }
}

TEST(AdvantageSetScreen, Set9LandsInTheFileAt569AndLeaves568) {
  const RecordFile file(RecordWithFlags());
  file.Edit("9\r2\r0\r0\r", EditAdvantageSets);
  // Flag 2 of byte 9 (146 becomes 144); byte 8 at +568 stays 130.
  EXPECT_EQ(file.Contents(), file.OriginalWith(569, {(16 * 9 + 2) ^ 2}));
  EXPECT_EQ(file.Contents()[file.kAnchor + 568], 16 * 8 + 2);
}

TEST(AdvantageFlags, ByteAndFlagsRoundTripWithFlag1AsLowestBit) {
  EXPECT_EQ(ByteToFlags(6), (AdvantageFlags{false, true, true, false, false, false, false, false}));
  EXPECT_EQ(ByteToFlags(128), (AdvantageFlags{false, false, false, false, false, false, false, true}));
  for (int value = 0; value < 256; ++value)
    EXPECT_EQ(FlagsToByte(ByteToFlags(static_cast<std::uint8_t>(value))), value) << value;
}

TEST(AdvantageFlags, LabelsAreCutTo47Characters) {
  const std::string longText(60, 'x');
  const AdvantageLabels labels =
      MakeAdvantageLabels({longText, "Forbidden Armor Chain ", " ", "", "a", "b", "c", "d"});
  EXPECT_EQ(labels[0], std::string(47, 'x'));
  EXPECT_EQ(labels[1], "Forbidden Armor Chain ");
  EXPECT_EQ(labels[2], " ");
}

}  // namespace
}  // namespace brimlo::test
