/*
 * Checks two sources of spell data that are kept apart: the name SpellName gives for a number, and
 * the list PickSpell draws before it asks for one. The first is tried at the edges of its ranges,
 * the second by its rows and by the number it stores. One test ties them together by reading the
 * numbers back off the screen and comparing them with the table SpellNames, so a spell added to
 * one side alone fails there.
 */
#include "enchantments/spell_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "end_of_keys.h"
#include "record_screen_test.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

TEST(SpellName, NamesSpellsUpTo99ErrorsTo255AndLeavesTheTextFrom256) {
  struct Case {
    std::uint16_t number;
    std::string_view text;
  };
  const Case cases[] = {
      {0, "ERROR"},   {1, "Fenrik's Door Jam"}, {21, "ERROR"},       {99, "Tame"},
      {100, "ERROR"}, {255, "ERROR"},           {256, "as it was"}, {65535, "as it was"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // Set anew for each case, because numbers from 256 on write nothing and would otherwise show
    // the name of the case before. 21 lies among the named spells but has no name, so it gives
    // ERROR just as 100 does.
    std::string text = "as it was";
    SpellName(c.number, text);
    EXPECT_EQ(text, c.text);
  }
}

TEST(SpellList, ListsTheSpellsAndWaitsForANumberAfterThePrompt) {
  Console console = MakeTestConsole("");
  // Differs from the preset, so the 1 at the prompt shows that the field does not start from the
  // caller's number.
  std::uint16_t spell = 77;
  ExpectEndOfKeys([&] { PickSpell(console, spell); });
  ExpectRows(console, 1, {
      "1.Fenriks Door Jam 24.Trolls Blood     47.Spell Absorbtion   75.!Somnalius",
      "2.Bouyancy         25.Fire Storm       49.Tongues            76.!Pyrrhic Acid",
      "3.Frostbite        26.Resist Poison    50.Paralysis          77.!Mage Bane",
      "4.Levitate         27.Spell Drain      51.Sleep              78.!Thyrwort",
      "5.Light            28.Far Silence      52.Vampiric Touch     79.!Indulcet",
      "6.Invisibitity     29.Toxic Cloud      53.Hand of Sleep      80.!Sursum",
      "7.Wizards Fire     30.Shalidors Mirror 54.Magicka Leech      81.!Quaesto Vil",
      "8.Shock            31.Lightening       55.Sphere of Negation 82.Orc Strength",
      "9.Strength Leech   32.Gods Fire        56.Hand of Decay      83.Wisdom",
      "10.Free Action     33.Wildfire         57.Banish Daedra      84.Iron Will",
      "11.Resist Cold     34.Wizard Rend      58.Holy Word          85.Nimbleness",
      "12.Resist Fire     35.Medusa Gaze      59.Null Magicka       86.Feet of Notorgo",
      "13.Resist Shock    36.Force Bolt       60.Balynas Antidote   87.Fortitude",
      "14.Fireball        37.Slowfalling      61.Cure Disease       88.Charisma",
      "15.Cure Poison     38.Jumping          62.Soul Trap          89.Jack of Trades",
      "16.Ice Bolt        39.Spell Resistance 64.Heal               90.Charm Mortal",
      "17.Shield          40.Stamina          66.Spiders Touch      91.Calm Humanoid",
      "18.Open            41.Water Walking    67.Energy Leech       92.!Lycanthropy",
      "19.Wizard Lock     42.Water Breathing  71.!Nux Vomica        94.Recall",
      "20.Ice Storm       44.Chameleon        72.!Arsenic           97.Balynas Balm",
      "22.Spell Shield    45.Shadow Form      73.!Moonseed          98.Quiet Undead",
      "23.Silence         46.Spell Reflection 74.!Drothweed         99.Tame",
      "All others are either Error or Not known",
      "Which one: 1",
      "",
  });
  // The prompt fills 11 columns and the 1 stands in column 12.
  EXPECT_EQ(WhereX(console), 13);  // right after the preset
  EXPECT_EQ(WhereY(console), 24);
}

// The list and the name table are kept apart; the list must still offer
// exactly the numbers the table names, column by column in rising order.
TEST(SpellList, ShowsExactlyTheNamedSpellsInRisingOrder) {
  Console console = MakeTestConsole("");
  std::uint16_t spell = 0;
  ExpectEndOfKeys([&] { PickSpell(console, spell); });
  std::vector<int> listed;
  // The columns where the four blocks start. They form the outer loop because the numbers rise
  // down a block and go on at the top of the next: 23 in row 22, then 24 in row 1.
  for (const int column : {1, 20, 40, 62}) {
    for (int row = 1; row <= 22; ++row) {
      // Columns count from 1, the string from 0. The cut runs to the end of the row, but its first
      // dot is the one after this block's number.
      const std::string cells = RowBytes(console.screen, row).substr(static_cast<std::size_t>(column - 1));
      const std::size_t dot = cells.find('.');
      ASSERT_NE(dot, std::string::npos) << "row " << row << " column " << column;
      listed.push_back(std::atoi(cells.substr(0, dot).c_str()));
    }
  }
  std::vector<int> named;
  for (int number = 0; number < static_cast<int>(SpellNames.size()); ++number) {
    if (SpellNames[static_cast<std::size_t>(number)] != "ERROR") named.push_back(number);
  }
  // Equal vectors need the same numbers in the same order, so a missing, doubled or misplaced
  // spell fails. Names are not compared, as the spellings differ: Fenriks on the list, Fenrik's
  // from SpellName.
  EXPECT_EQ(listed, named);
}

TEST(SpellList, KeepsWhateverNumberIsTyped) {
  struct Case {
    std::string_view keys;
    std::uint16_t spell;
  };
  // Four digits reach 9999 at most, which fits in 16 bits, so a typed number cannot wrap round.
  const Case cases[] = {
      {"\r", 1},             // the preset
      {"\b2\r", 2},
      {"\b5000\r", 5000},    // not on the list, kept all the same
      {"\b99999\r", 9999},   // four digits at most
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys));
    Console console = MakeTestConsole(c.keys);
    std::uint16_t spell = 42;
    PickSpell(console, spell);
    EXPECT_EQ(spell, c.spell);
  }
}

}  // namespace
}  // namespace brimlo::test
