/*
 * Drives the save game variables editor with scripted keys and checks the drawn rows, the returned
 * record and the saved bytes. Except for the picker's own test, each test starts from
 * SampleRecord. The edit cases pair a menu key with the one field it should change. The transport
 * mode has separate tests because key 7 opens a picker instead of a number editor. The last test
 * sends edits through a record file and compares its bytes.
 */
#include "character/save_game_variables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "record_screen_test.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

using CharacterEdit = EditCase<CharacterRecord>;

// The edit cases quote these numbers as the text shown before the edit, so a value changed here
// must change there and in the drawn rows too.
CharacterRecord SampleRecord() {
  CharacterRecord record;
  record.name = "Aldric";
  record.className = "Spellsword";
  record.currentHitPoints = 45;
  record.baseHitPoints = 50;
  record.maxHitPoints = 60;
  record.magicPoints = -3;
  record.fatigue = 65535;
  record.level = 12;
  record.transportation = 2;
  record.gold = -1500;
  record.locationX = -2000000;
  record.locationY = 123456;
  record.locationZ = 0;
  return record;
}

TEST(SaveGameVariablesScreen, DrawsEveryRowWithItsValueAtColumn24) {
  Console console;
  RunScreen(EditSaveGameVariables, "0\r", SampleRecord(), console);
  ExpectRows(console, 1, {
      "Which do you want to change (0 to Exit)",
      " ",
      "1. Current Hit Points  45",
      "2. Base Hit Points     50",
      "3. Max Hit Points      60",
      "4. Magic Points        -3",
      "5. Fatigue (in 100ths) 65535",  // unsigned, not -1
      "6. Level               12",
      "7. Transportation Type Horse",
      "8. Gold                -1500",
      "A. X Location          -2000000",
      "B. Y Location          123456",
      "C. Z Location          0",
      "0",  // the choice is typed on row 14
  });
  EXPECT_EQ(WhereX(console), 1);
  EXPECT_EQ(WhereY(console), 15);
}

// Codes 0 and 1 both read Foot, and 4, 7 and 255 read Unknown. Code 2, Horse, is covered by the
// sample record.
TEST(SaveGameVariablesScreen, ShowsTransportByName) {
  const std::pair<std::uint8_t, std::string_view> cases[] = {
      {0, "Foot"}, {1, "Foot"}, {3, "Cart"}, {4, "Unknown"}, {7, "Unknown"}, {255, "Unknown"}};
  for (const auto& [code, name] : cases) {
    SCOPED_TRACE(code);
    CharacterRecord record = SampleRecord();
    record.transportation = code;
    Console console;
    RunScreen(EditSaveGameVariables, "0\r", record, console);
    EXPECT_EQ(Row(console, 9), "7. Transportation Type " + std::string(name));
  }
}

// 9 falls in the gap between 8 and A, D is one past the last entry, and an empty line is no choice
// either.
TEST(SaveGameVariablesScreen, KeysOutsideTheMenuAreRejectedWithoutRedrawing) {
  ExpectRejectedWithoutRedraw(EditSaveGameVariables, SampleRecord(), "Which do you want to change (0 to Exit)", 14,
                              {"9", "D", "d", ""});
}

class SaveGameVariablesEdit : public testing::TestWithParam<CharacterEdit> {};

// Every value starts at column 24.
TEST_P(SaveGameVariablesEdit, EditsInPlaceWithinItsWidth) {
  ExpectEditsInPlace(EditSaveGameVariables, SampleRecord(), 24, GetParam());
}

// Each case holds the menu key, the screen row, the text shown before the edit, the keys typed and
// the change expected in the record. Without Retyped the keys go on from the shown number, so 60
// followed by 0 gives 600. Level 2561 becomes 0 because only 256 fits and is taken modulo 256.
INSTANTIATE_TEST_SUITE_P(
    Fields, SaveGameVariablesEdit,
    testing::Values(
        // Seven characters at most: "-123456", taken modulo 65536.
        CharacterEdit{"1", 3, "45", Retyped("-1234567"), [](CharacterRecord& r) { r.currentHitPoints = 7616; }},
        CharacterEdit{"2", 4, "50", Retyped("32768"), [](CharacterRecord& r) { r.baseHitPoints = -32768; }},
        CharacterEdit{"3", 5, "60", "0", [](CharacterRecord& r) { r.maxHitPoints = 600; }},
        CharacterEdit{"4", 6, "-3", "\b\b250", [](CharacterRecord& r) { r.magicPoints = 250; }},
        // Six characters at most: "123456", taken modulo 65536.
        CharacterEdit{"5", 7, "65535", Retyped("1234567"), [](CharacterRecord& r) { r.fatigue = 57920; }},
        CharacterEdit{"6", 8, "12", Retyped("2561"), [](CharacterRecord& r) { r.level = 0; }},
        CharacterEdit{"8", 10, "-1500", Retyped("-2147483648"), [](CharacterRecord& r) { r.gold = INT32_MIN; }},
        CharacterEdit{"A", 11, "-2000000", Retyped("4294967295"), [](CharacterRecord& r) { r.locationX = -1; }},
        CharacterEdit{"a", 11, "-2000000", Retyped("-7"), [](CharacterRecord& r) { r.locationX = -7; }},
        CharacterEdit{"B", 12, "123456", "7", [](CharacterRecord& r) { r.locationY = 1234567; }},
        CharacterEdit{"b", 12, "123456", Retyped("-1"), [](CharacterRecord& r) { r.locationY = -1; }},
        CharacterEdit{"C", 13, "0", Retyped("42"), [](CharacterRecord& r) { r.locationZ = 42; }},
        CharacterEdit{"c", 13, "0", Retyped("-42"), [](CharacterRecord& r) { r.locationZ = -42; }}));

// The mode starts at 1, a code no picker entry stores, since Foot stores 0. That tells 0, which
// keeps the old code, apart from choosing Foot.
TEST(SaveGameVariablesScreen, TransportPickerStoresItsCodesAndZeroKeepsTheMode) {
  const std::pair<std::string_view, std::uint8_t> cases[] = {{"1", 0}, {"2", 2}, {"3", 3}, {"0", 1}};
  for (const auto& [key, stored] : cases) {
    SCOPED_TRACE(key);
    CharacterRecord record = SampleRecord();
    record.transportation = 1;
    Console console;
    record = RunScreen(EditSaveGameVariables, "7\r" + std::string(key) + "\r0\r", record, console);
    EXPECT_EQ(record.transportation, stored);
  }
}

// Starts from mode 7, so the returned 2 must come from the choice. The rejected 4, the empty line
// and A stay on rows 6 to 8, and 2 is typed on row 9.
TEST(TransportPicker, ListsTheModesAndTakesOnly0To3) {
  Console console;
  EXPECT_EQ(RunScreen(PickTransport, "4\r\rA\r2\r", 7, console), 2);
  ExpectRows(console, 1, {
      "Change to what mode (0 to Exit)",
      " ",
      "1. Foot",
      "2. Horse",
      "3. Cart",
      "4",
      "",
      "A",
      "2",
  });
}

// From a key on the screen to the bytes in the save.
TEST(SaveGameVariablesFile, EachKeyLandsInItsOwnBytes) {
  struct Case {
    std::string keys;
    int offset;
    FileBytes bytes;
  };
  // Numbers are stored low byte first: 305419896 is 0x12345678 and lands as 78 56 34 12. The
  // transport mode takes one byte.
  const Case cases[] = {
      {"7\r3\r0\r", 65, {0x03}},
      {"8\r" + Retyped("-2") + "\r0\r", 133, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"A\r" + Retyped("-2") + "\r0\r", -216, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"B\r" + Retyped("305419896") + "\r0\r", -212, {0x78, 0x56, 0x34, 0x12}},
      {"C\r" + Retyped("-305419896") + "\r0\r", -208, {0x88, 0xA9, 0xCB, 0xED}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const RecordFile file(SampleRecord());
    file.Edit(c.keys, EditSaveGameVariables);
    // Comparing the whole file also catches a write outside the edited bytes.
    EXPECT_EQ(file.Contents(), file.OriginalWith(c.offset, c.bytes));
  }
}

}  // namespace
}  // namespace brimlo::test
