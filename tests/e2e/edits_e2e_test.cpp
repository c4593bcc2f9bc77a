// One edit on each character screen of the main menu, typed into the real
// program, followed into the save file: after "0" at the main menu the
// edited field holds the new value at its place from the player's anchor and
// every other byte of the file is as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "generated_save.h"

namespace brimlo::e2e {
namespace {

using brimlo::test::GenerateSave;
using brimlo::test::GeneratedSave;
using brimlo::test::SaveRecipe;

// Bytes that an edit puts at an offset from the anchor.
struct Patch {
  int offset;
  std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> Word(std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  return {static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>(bits >> 8)};
}

std::vector<std::uint8_t> Long(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits >> 16),
          static_cast<std::uint8_t>(bits >> 24)};
}

// A name as the store writes it, padded with zeros to 21 bytes.
std::vector<std::uint8_t> PaddedName(std::string_view name) {
  std::vector<std::uint8_t> bytes(name.begin(), name.end());
  bytes.resize(21, 0);
  return bytes;
}

int Digits(std::int64_t value) { return static_cast<int>(std::to_string(value).size()); }

// A row of a skill screen: the left entry, then the right one at column 40.
std::string SkillRow(std::string_view leftLabel, int leftValue, std::string_view rightLabel, int rightValue) {
  std::string row = std::string(leftLabel) + std::to_string(leftValue);
  row.resize(39, ' ');
  return row + std::string(rightLabel) + std::to_string(rightValue);
}

// A row of the toggle screen: the flag's line, and its state from column 50.
std::string FlagRow(int flag, std::string_view label, bool enabled) {
  std::string row = std::to_string(flag) + ". " + std::string(label);
  row.resize(49, ' ');
  return enabled ? row + "       Enabled" : row;
}

// The player of the edit tests, with values that the edits change visibly:
// the byte that no advantage set shows (8) and the one set 9 edits (9), and
// two important skills that the chooser replaces.
brimlo::CharacterRecord EditPlayer() {
  brimlo::CharacterRecord player = brimlo::test::MakeSampleCharacter();
  player.advantageFlags[8] = 0xA5;
  player.advantageFlags[9] = 0x10;
  player.importantSkills[0] = 2;   // Streetwise
  player.importantSkills[11] = 5;  // Harpy
  return player;
}

using EditSteps = std::function<void(TmuxSession&, const brimlo::CharacterRecord&)>;

struct EditCase {
  const char* name;
  int rows;
  EditSteps steps;  // from the main menu back to the main menu
  std::string nameAfter;
  std::vector<Patch> patches;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class CharacterEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(CharacterEditTest, LandsInTheFieldAndNowhereElse) {
  const EditCase& param = GetParam();
  TempGameDirectory game;
  SaveRecipe recipe;
  recipe.targetSize = 96 * 1024;
  recipe.player = EditPlayer();
  recipe.verify = true;
  const GeneratedSave save = GenerateSave(recipe);
  WriteSingleSlotGame(game, save.bytes);

  std::vector<std::uint8_t> expected = save.bytes;
  for (const Patch& patch : param.patches) {
    std::copy(patch.bytes.begin(), patch.bytes.end(), expected.begin() + save.playerAnchor + patch.offset);
  }
  ASSERT_NE(expected, save.bytes) << "the edit must change the file";

  TmuxSession session(game.Path(), param.rows);
  session.WaitForRow(10, "  6. ");
  session.Choose("1");
  session.WaitForRow(2, "Name:      " + recipe.player.name + " ");
  param.steps(session, recipe.player);
  session.WaitForRow(2, "Name:      " + param.nameAfter + " ");
  session.WaitForCursor(1, 15);
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
  EXPECT_EQ(ByteDifferences(expected, game.ReadFile("SAVE0/SAVETREE.DAT"), save.playerAnchor), "");
}

void EditName(TmuxSession& session, const brimlo::CharacterRecord&) {
  session.Choose("1");
  session.WaitForRow(1, " Which do you want to change (0 to exit)");
  session.WaitForRow(3, "1. Name                        Lyra Venn");
  session.Choose("1");
  session.WaitForCursor(32 + 9, 3);
  session.PressRepeated("BSpace", 4);
  session.Type("Moon");
  session.WaitForRow(3, "1. Name                        Lyra Moon");
  session.Press({"Enter"});
  session.WaitForCursor(1, 17);
  session.Choose("0");
}

void EditStrength(TmuxSession& session, const brimlo::CharacterRecord& player) {
  session.Choose("2");
  session.WaitForRow(1, "Which do you Want to Change (0 to Exit)");
  session.Choose("1");
  session.WaitForCursor(23 + Digits(player.attributes[0]), 3);
  session.PressRepeated("BSpace", 6);
  session.Type("-7");
  session.Press({"Enter"});
  session.WaitForRow(3, "1. Strength:          -7");
  session.Choose("0");
}

void EditImportantSkills(TmuxSession& session, const brimlo::CharacterRecord&) {
  session.Choose("3");
  session.WaitForRow(1, "Which do you wish to edit");
  session.WaitForRow(4, "1. Streetwise");
  session.Choose("1");
  session.WaitForRow(1, " Change to what");
  session.Choose("d");
  session.WaitForRow(4, "1. Lockpicking");
  session.Choose("C");
  session.WaitForRow(1, " Change to what");
  session.Choose("Y");
  session.WaitForRow(19, "C. Critical Strike");
  session.Choose("0");
}

void EditLockpickingValue(TmuxSession& session, const brimlo::CharacterRecord& player) {
  session.Choose("4");
  session.WaitForRowStart(12, "A. Deadric      ");
  session.Choose("e");
  session.WaitForCursor(17 + Digits(player.skills[13].value), 16);
  session.PressRepeated("BSpace", 6);
  session.Type("99");
  session.Press({"Enter"});
  session.WaitForRow(16, SkillRow("E. Lockpicking  ", 99, "W. Axe          ", player.skills[31].value));
  session.Choose("0");
}

void EditMercantileCounter(TmuxSession& session, const brimlo::CharacterRecord& player) {
  session.Choose("5");
  session.WaitForRowStart(12, "A. Deaderic     ");
  session.Choose("F");
  session.WaitForCursor(17 + Digits(player.skills[14].useCounter), 17);
  session.PressRepeated("BSpace", 6);
  session.Type("1234");
  session.Press({"Enter"});
  session.WaitForRow(17, SkillRow("F. Mercantile   ", 1234, "X. Blunt Weapon ", player.skills[32].useCounter));
  session.Choose("0");
}

void ToggleSpellAbsorption(TmuxSession& session, const brimlo::CharacterRecord&) {
  session.Choose("6");
  session.WaitForRow(5, " Which Set do you wish to edit (0 to exit)");
  session.WaitForRow(14, "9.  Spell Absorbtion");
  session.Choose("9");
  session.WaitForRow(1, " Which Advantage or Disadvantage to you wish to Toggle");
  session.WaitForRow(3, FlagRow(1, "Spell absorbtion in Light", false));
  session.WaitForRow(7, FlagRow(5, " ", true));
  session.Choose("1");
  session.WaitForRow(3, FlagRow(1, "Spell absorbtion in Light", true));
  session.Choose("3");
  session.WaitForRow(5, FlagRow(3, "Spell absorbtion General", true));
  session.Choose("0");
  session.WaitForRow(5, " Which Set do you wish to edit (0 to exit)");
  session.Choose("0");
}

void EditGold(TmuxSession& session, const brimlo::CharacterRecord& player) {
  session.Choose("7");
  session.WaitForRow(1, "Which do you want to change (0 to Exit)");
  session.Choose("8");
  session.WaitForCursor(24 + Digits(player.gold), 10);
  session.PressRepeated("BSpace", 11);
  session.Type("-123456");
  session.Press({"Enter"});
  session.WaitForRow(10, "8. Gold                -123456");
  session.Choose("0");
}

// Keys without a character (arrows, Home, End, F1, Delete, Page Up) give a
// zero code and a scan code; neither may add a letter to the name, and an
// arrow typed before a menu choice leaves the choice as typed.
void TypeArrowsIntoTheName(TmuxSession& session, const brimlo::CharacterRecord&) {
  session.Press({"Up", "1", "Enter"});
  session.WaitForRow(1, " Which do you want to change (0 to exit)");
  session.Choose("1");
  session.WaitForCursor(32 + 9, 3);
  session.Press({"Left", "Up", "Right", "Down", "Home", "End", "F1", "DC", "PPage"});
  session.Type("X");
  session.WaitForRow(3, "1. Name                        Lyra VennX");
  session.WaitForCursor(32 + 10, 3);
  session.Press({"Enter"});
  session.WaitForCursor(1, 17);
  session.Choose("0");
}

INSTANTIATE_TEST_SUITE_P(
    OneEditPerScreen, CharacterEditTest,
    ::testing::Values(
        EditCase{"PlayerInfoName", 25, EditName, "Lyra Moon", {{0, PaddedName("Lyra Moon")}}},
        EditCase{"AttributesStrength", 25, EditStrength, "Lyra Venn", {{32, Word(-7)}}},
        EditCase{"ImportantSkills", 24, EditImportantSkills, "Lyra Venn", {{576, {13}}, {587, {34}}}},
        EditCase{"SkillValueLockpicking", 25, EditLockpickingValue, "Lyra Venn", {{235, Word(99)}}},
        EditCase{"SkillUseCounterMercantile", 24, EditMercantileCounter, "Lyra Venn", {{243, Word(1234)}}},
        // Set 9 is byte 9 (+569); byte 8 (+568) keeps its 0xA5.
        EditCase{"AdvantageSetNine", 25, ToggleSpellAbsorption, "Lyra Venn", {{569, {0x15}}}},
        EditCase{"SaveGameVariablesGold", 24, EditGold, "Lyra Venn", {{133, Long(-123456)}}},
        EditCase{"KeysWithoutCharacterIgnoredByTheEditor", 25, TypeArrowsIntoTheName, "Lyra VennX",
                 {{0, PaddedName("Lyra VennX")}}}),
    [](const ::testing::TestParamInfo<EditCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace brimlo::e2e
