/*
 * Drives EditEnchantment with scripted keys and checks the screen it draws and the 32-bit slot it
 * leaves. A slot holds a type code in its low 16 bits and a parameter in its high 16, so expected
 * values are built as parameter * kParameter + code. Tests of a finished edit go through
 * RunEditor, which also demands that the keys are used up; tests of a waiting screen go through
 * RunEditorUntilKeysEnd and read rows and cursor from the console it returns. Keys must follow the
 * order of the prompts: the group first, then the number or line it asks for.
 */
#include "enchantments/enchantment_editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "end_of_keys.h"
#include "record_screen_test.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

// Adding a code below 65536 to a multiple of this fills the low half: 3 * 65536 + 4 = 196612. A
// type without a parameter has all ones in the high half, which as a signed number is the code
// less 65536: 8 - 65536 = -65528.
constexpr std::int32_t kParameter = 65536;  // one step of the parameter half

// Keys that clear a field showing the preset "0" (or "1" in the spell list)
// and type `number` into it, then Enter.
// (Backspace as a char: at -O3 GCC 12 warns wrongly of overlapping copies in "\b" + a string.)
std::string Typed(std::string_view number) { return '\b' + std::string(number) + '\r'; }

// Runs the editor on `slot` with `keys`, which must take it to its end and
// no further, and returns the slot as it left it.
std::int32_t RunEditor(std::string_view keys, std::int32_t slot) {
  auto log = std::make_shared<TestConsoleLog>();
  Console console = MakeTestConsole(keys, log);
  EditEnchantment(console, slot);
  // Enter and Backspace count as keys too. A prompt that closes sooner than a test expects leaves
  // keys unread and fails here, even where the slot happens to be right.
  EXPECT_EQ(log->keysRead, static_cast<int>(keys.size())) << "keys left over";
  return slot;
}

// The editor on `slot`, left waiting for the key after `keys`.
Console RunEditorUntilKeysEnd(std::string_view keys, std::int32_t& slot) {
  Console console = MakeTestConsole(keys);
  // The slot is the caller's own variable, so a test can see that nothing has been stored while a
  // field still waits.
  ExpectEndOfKeys([&] { EditEnchantment(console, slot); });
  return console;
}

// Columns and rows count from 1. The cursor of a field stands just after its text, so a one-digit
// preset at column 1 gives x = 2.
void ExpectCursor(const Console& console, int x, int y) {
  EXPECT_EQ(WhereX(console), x);
  EXPECT_EQ(WhereY(console), y);
}

// Rows 1 to 18 of the menu; its field opens on row 19. The texts are matched literally, so the
// spelling here has to follow the screen's.
const std::initializer_list<std::string_view> kGroupMenu = {
    "Brimlo 2.0f by Quenwick",
    "",
    "Which Group",
    "",
    "1.  Cast when used               15. Good Rep With",
    "2.  Cast when held               16. Soul Bound",
    "3.  Cast when stikes             17. Item Deterioration",
    "4.  Increased Spell Points       18. User Takes Damage",
    "5.  Potency                      19. Low Damage Vs.",
    "6.  Health Regeneration          20. Health Leech",
    "7.  Vampiric Effect              21. Bad Reaction vs.",
    "8.  Increased Weight Allowance   22. Extra Weight",
    "9.  Repairs Objects              23. Weakens Armor",
    "10. Absorbs Spells               24. Bad Rep With",
    "11. Improves Skills              25. Special",
    "12. FeatherWeight                26. Enter Your Own",
    "13. Strengthens Armor            27. Unenchant",
    "14. Improves Talents",
};

TEST(EnchantmentGroupMenu, ShowsTheGroupsAndOpensTheFieldOnTheLineBelowThem) {
  // A filled slot shows that the menu's field starts at 0 and not at a value taken from the slot.
  std::int32_t slot = 3 * kParameter + 4;
  const Console console = RunEditorUntilKeysEnd("", slot);
  ExpectRows(console, 1, kGroupMenu);
  EXPECT_EQ(Row(console, 19), "0");
  ExpectCursor(console, 2, 19);
  EXPECT_EQ(slot, 3 * kParameter + 4);
}

// A refused group starts no new line: the next field opens where the cursor stands, so the refused
// digits stay on row 19 with the new preset 0 after them.
TEST(EnchantmentGroupMenu, AsksAgainRightAfterAGroupAboveTheLast) {
  std::int32_t slot = -1;
  Console console = RunEditorUntilKeysEnd(Typed("28"), slot);
  ExpectRows(console, 1, kGroupMenu);
  EXPECT_EQ(Row(console, 19), "280");  // the new field's "0" right after the 28
  ExpectCursor(console, 4, 19);

  // The 99 replaces the 0 at column 3, giving 2899, and the third field's 0 lands at column 5 with
  // the cursor after it.
  console = RunEditorUntilKeysEnd(Typed("28") + Typed("99"), slot);
  ExpectRows(console, 1, kGroupMenu);
  EXPECT_EQ(Row(console, 19), "28990");
  ExpectCursor(console, 6, 19);
  EXPECT_EQ(slot, -1);

  console = RunEditorUntilKeysEnd(Typed("9999"), slot);  // three digits at most
  EXPECT_EQ(Row(console, 19), "9990");

  // After the numbers too high, a group from the menu is taken as usual.
  EXPECT_EQ(RunEditor(Typed("28") + Typed("99") + Typed("27"), 5), -1);
  EXPECT_EQ(RunEditor(Typed("999") + Typed("16") + Typed("5"), -1), 5 * kParameter + 15);
}

TEST(EnchantmentEditor, WritesTheSlotEachKindOfGroupMakes) {
  struct Case {
    std::string_view what;
    // Owns its text, because the keys are joined from temporaries that a string_view would
    // outlast.
    std::string keys;
    std::int32_t slot;
    std::int32_t expected;
  };
  // Type codes run one below the group up to group 18 and one above it from 19 to 25, so codes 18
  // and 19 belong to no group and are entered through group 26. Its field opens with the slot's
  // value, hence two Backspaces for -1; eight on 327695 are two more than it has digits, and the
  // extra ones do nothing. 4294901779 less 2^32 is -65517, which is 19 - 65536.
  const Case cases[] = {
      {"Enter alone is group 0: the slot stays", "\r", 14 * kParameter + 2, 14 * kParameter + 2},
      {"group 0 keeps an empty slot", Typed("0"), -1, -1},
      {"spell 14 cast when used", Typed("1") + Typed("14"), -1, 14 * kParameter + 0},
      {"the spell list's preset 1, cast when held", Typed("2") + "\r", -1, 1 * kParameter + 1},
      {"spell 14 cast when it strikes", Typed("3") + Typed("14"), 7, 14 * kParameter + 2},
      {"a spell without a name is stored all the same", Typed("3") + Typed("5000"), -1, 5000 * kParameter + 2},
      {"a list: soul bound creature 5", Typed("16") + Typed("5"), -1, 5 * kParameter + 15},
      {"a list: the Hircine ring effect", Typed("25") + Typed("3"), -1, 3 * kParameter + 26},
      {"a list's preset 0 on Enter alone", Typed("11") + "\r", -1, 0 * kParameter + 10},
      {"two lines: vampiric effect when it strikes", Typed("7") + Typed("1"), -1, 1 * kParameter + 6},
      {"two lines: weight allowance + 25%", Typed("8") + Typed("0"), -1, 0 * kParameter + 7},
      {"two lines: damage in holy places", Typed("18") + Typed("1"), -1, 1 * kParameter + 17},
      {"repairs objects", Typed("9"), 3 * kParameter + 4, 8 - 65536},
      {"absorbs spells", Typed("10"), -1, 9 - 65536},
      {"feather weight", Typed("12"), -1, 11 - 65536},
      {"strengthens armor", Typed("13"), -1, 12 - 65536},
      {"extra weight", Typed("22"), -1, 23 - 65536},
      {"weakens armor", Typed("23"), -1, 24 - 65536},
      {"unenchant empties any slot", Typed("27"), 14 * kParameter + 2, -1},
      {"unenchant on an empty slot", Typed("27"), -1, -1},
      {"own number: Enter alone keeps the value", Typed("26") + "\r", 3 * kParameter + 26, 3 * kParameter + 26},
      {"own number: -1 empties the slot", Typed("26") + std::string(8, '\b') + "-1\r", 5 * kParameter + 15, -1},
      {"own number: a type no group offers", Typed("26") + "\b\b1179666\r", -1, 18 * kParameter + 18},
      {"own number: a type without a parameter", Typed("26") + "\b\b-65528\r", -1, 8 - 65536},
      {"own number: the high half taken modulo 2^32", Typed("26") + "\b\b4294901779\r", -1, 19 - 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunEditor(c.keys, c.slot), c.expected);
  }
}

TEST(EnchantmentEditor, OwnNumberIsEditedBelowItsPromptFromTheSlotsValue) {
  // The slot is negative, so the field must show the signed value, not 4294901768. Its six
  // characters start at column 1, which puts the cursor at column 7.
  std::int32_t slot = 8 - 65536;
  const Console console = RunEditorUntilKeysEnd(Typed("26"), slot);
  ExpectRows(console, 1, {"Enter the enchantment number", " ", "-65528", ""});
  ExpectCursor(console, 7, 3);
  EXPECT_EQ(slot, 8 - 65536);
}

// Each list group: where its field opens and how many digits it takes, that
// its last line is accepted and the number after it asked again at the same
// place, and the slot it writes.
TEST(EnchantmentParameterLists, AcceptTheirLinesAndAskAgainPastTheLast) {
  struct Case {
    int group;
    std::int32_t typeCode;
    int maximum;
    int fieldRow;  // the field opens at column 1
    // Larger than the number of digits in maximum in every case below, so numbers past the last
    // line can be typed and refused.
    int maxLen;
  };
  const Case cases[] = {
      {4, 3, 10, 15, 3},  {5, 4, 3, 8, 2},    {6, 5, 2, 7, 2},    {7, 6, 1, 7, 2},
      {8, 7, 1, 7, 2},    {11, 10, 34, 23, 4}, {14, 13, 2, 7, 2},  {15, 14, 5, 9, 2},
      {16, 15, 39, 24, 3}, {17, 16, 2, 7, 2},  {18, 17, 1, 7, 2},  {19, 20, 3, 7, 2},
      {20, 21, 2, 7, 2},  {21, 22, 2, 7, 2},  {24, 25, 5, 9, 2},  {25, 26, 3, 7, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("group " + std::to_string(c.group));
    const std::string group = Typed(std::to_string(c.group));
    const std::string pastLast = std::to_string(c.maximum + 1);
    // Stays -1 through the waiting runs below, since none of them gets a parameter accepted.
    std::int32_t slot = -1;

    Console console = RunEditorUntilKeysEnd(group, slot);
    EXPECT_EQ(RowBytes(console.screen, c.fieldRow).substr(0, 3), "0  ");
    ExpectCursor(console, 2, c.fieldRow);
    // A copy, because console is replaced by the next run while this first drawing is still needed
    // for comparison.
    const Screen listed = console.screen;

    // Unlike the group menu, a list opens its field again over the refused number. The preset
    // covers one character and the rest stays: for group 16, 40 is refused and the row then reads
    // 00.
    console = RunEditorUntilKeysEnd(group + Typed(pastLast), slot);
    // The field opens again at its place; only its first character is redrawn.
    EXPECT_EQ(Row(console, c.fieldRow), '0' + pastLast.substr(1));
    ExpectCursor(console, 2, c.fieldRow);
    for (int row = 1; row < c.fieldRow; ++row) {  // the list stays on the screen
      EXPECT_EQ(RowBytes(console.screen, row), RowBytes(listed, row)) << "row " << row;
    }
    EXPECT_EQ(slot, -1);

    // The field takes maxLen digits and ignores one more.
    console = RunEditorUntilKeysEnd(group + Typed(std::string(c.maxLen + 1, '9')), slot);
    // For group 4, four nines are typed, 999 is taken and refused, and the new 0 over its first
    // digit leaves 099.
    EXPECT_EQ(Row(console, c.fieldRow), '0' + std::string(c.maxLen - 1, '9'));

    // A refusal and then the last line in one session: for group 16 that is 40, then 39, stored as
    // 39 * 65536 + 15 = 2555919.
    EXPECT_EQ(RunEditor(group + Typed(pastLast) + Typed(std::to_string(c.maximum)), -1),
              c.maximum * kParameter + c.typeCode);
  }
}

TEST(EnchantmentParameterLists, ShowTheirLinesAboveWhichOne) {
  struct Case {
    int group;
    // The preset 0 comes last, so the number of rows is also the row of the field: 23 for group
    // 11, 24 for group 16. The arrays behind these lists live as long as cases because the struct
    // is filled by braces; a constructor taking the list would leave them dangling.
    std::initializer_list<std::string_view> rows;  // from row 1
  };
  const Case cases[] = {
      {4,
       {"",
        "0.  Extra SP in Winter",
        "1.  Extra SP in Spring",
        "2.  Extra SP in Summer",
        "3.  Extra SP in Fall",
        "4.  Extra SP during Full Moon",
        "5.  Extra SP during Half Moon",
        "6.  Extra SP during New Moon",
        "7.  Extra SP Near Undead",
        "8.  Extra SP Near Daedra",
        "9.  Extra SP Near Humanoids",
        "10. Extra SP Near Animals",
        "Which One",
        "",
        "0"}},
      {7, {"0.  Vampiric Effect at Range", "1.  Vampiric Effect when Strikes", "Which One", "", "", "", "0"}},
      {15,
       {"",
        "0.  Good Rep with Commoners",
        "1.  Good Rep with Merchants",
        "2.  Good Rep with Scholars",
        "3.  Good Rep with Nobility",
        "4.  Good Rep with Underworld",
        "5.  Good Rep with All",
        "Which One",
        "0"}},
      {25, {"0.  ", "1.  ", "2.  ", "3.  Hircine Ring Effect", "Which One", "", "0"}},
      {11,
       {"",
        "0.  Medical                       18. Climbing",
        "1.  Etiquette                     19. Backstabbing",
        "2.  Streetsmart                   20. Dodging",
        "3.  Jumping                       21. Running",
        "4.  Orcish                        22. Destruction",
        "5.  Harpy                         23. Restoration",
        "6.  Giantish                      24. Illusion",
        "7.  Dragonish                     25. Alteration",
        "8.  Nymph                         26. Thaumaturgy",
        "9.  Daedric                       27. Mysticism",
        "10. Spriggan                      28. Short Blade",
        "11. Centurian                     29. Long Blade",
        "12. Impish                        30. Hand to Hand",
        "13. Lockpicking                   31. Axe",
        "14. Mercantile                    32. Blunt Weapon",
        "15. Pickpocket                    33. Archery",
        "16. Stealth                       34. Critical Strike",
        "17. Swimming",
        "Which One",
        "",
        "",
        "0"}},
      {16,
       {"",
        "0.  Soul Bound Rat                20. Soul Bound Giant Scorpian",
        "1.  Soul Bound Imp                21. Soul Bound Orc Shaman",
        "2.  Soul Bound Spriggan           22. Soul Bound Gargoyle",
        "3.  Soul Bound Giant Bat          23. Soul Bound Wraith",
        "4.  Soul Bound Grizzley Bear      24. Soul Bound Orc Warlord",
        "5.  Soul Bound Sabertooth Tiger   25. Soul Bound Frost Daedra",
        "6.  Soul Bound Spider             26. Soul Bound Fire Daedra",
        "7.  Soul Bound Orc                27. Soul Bound Daedroth",
        "8.  Soul Bound Centaur            28. Soul Bound Vampire",
        "9.  Soul Bound Werewolf           29. Soul Bound Deadra Seducer",
        "10. Soul Bound Nymph              30. Soul Bound Ancient Vampire",
        "11. Soul Bound Slaughter Fish     31. Soul Bound Deadra Lord",
        "12. Soul Bound Orc Seargent       32. Soul Bound Lich",
        "13. Soul Bound Harpy              33. Soul Bound Ancient Lich",
        "14. Soul Bound Wereboar           34. Soul Bound Dragonling",
        "15. Soul Bound Skeletal Warrior   35. Soul Bound Fire Antrioch",
        "16. Soul Bound Giant              36. Soul Bound Earth Antrioch",
        "17. Soul Bound Zombie             37. Soul Bound Air Antrioch",
        "18. Soul Bound Ghost              38. Soul Bound Water Antrioch",
        "19. Soul Bound Mummy              39. Soul Bound Horse",
        "Which One",
        "",
        "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("group " + std::to_string(c.group));
    std::int32_t slot = -1;
    const Console console = RunEditorUntilKeysEnd(Typed(std::to_string(c.group)), slot);
    ExpectRows(console, 1, c.rows);
    ExpectRows(console, static_cast<int>(c.rows.size()) + 1, {""});  // nothing below the field
  }
}

}  // namespace
}  // namespace brimlo::test
