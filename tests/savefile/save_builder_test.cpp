// The save support code: SaveBuilder's layouts, the generator's guarantees,
// and the temporary game directory.
#include "save_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "generated_save.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

// Puts four bytes together, lowest first. The top byte is widened to unsigned before its shift,
// since 0x80 or more shifted by 24 does not fit in an int. The caller must keep at + 3 inside the
// vector.
std::int32_t LongAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                   static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// The cast to 16 bits brings the sign back: F9 FF gives 0xFFF9, which is -7.
std::int16_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The builder starts out filled with 0xEE, so a byte that still holds it shows that no field was
// written there.
TEST(SaveBuilderTest, CharacterPutsFieldsAtTheirOffsets) {
  CharacterRecord record = MakeSampleCharacter(3);
  record.name = "Lyra";
  record.className = "Bard";
  record.gold = -123456;
  record.reputation = {-7, 11, 12, 13, 21};  // Underworld, Nobility, Scholars, Merchants, Commoners
  record.skills[13] = {61, 9};
  record.skills[14] = {42, 3};
  record.locationX = -5;
  record.locationZ = 0x01020304;
  record.transportation = 3;
  record.hitPointsAtLevelUp = 0xAB;
  // The fields reach from 216 bytes before the anchor to 612 after it. Anchor 300 in 1000 bytes
  // leaves filler on both sides, so a write outside the record shows.
  const std::size_t a = 300;
  SaveBuilder builder(a + 700, 0xEE);
  builder.Character(a, record, kMonsterTrigger);
  const std::vector<std::uint8_t>& d = builder.Data();

  EXPECT_EQ(LongAt(d, a - 4), kMonsterTrigger);
  EXPECT_EQ(LongAt(d, a - 216), -5);
  EXPECT_EQ(LongAt(d, a - 208), 0x01020304);
  // The explicit length of 21 is needed because a string made from the bare literal would end at
  // its first zero.
  EXPECT_EQ(std::string(d.begin() + a, d.begin() + a + 21), std::string("Lyra\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 21));
  EXPECT_EQ(d[a + 21], 0xEE) << "nothing past the name's 21 bytes";
  EXPECT_EQ(std::string(d.begin() + a + 588, d.begin() + a + 603), std::string("Bard\0\0\0\0\0\0\0\0\0\0\0", 15));
  EXPECT_EQ(LongAt(d, a + 133), -123456);
  // The stored order differs from the array's: element 4 comes first, element 1 next and element 0
  // last. The values all differ, so a swap cannot pass.
  EXPECT_EQ(WordAt(d, a + 145), 21) << "Commoners first";
  EXPECT_EQ(WordAt(d, a + 147), 11);
  EXPECT_EQ(WordAt(d, a + 153), -7) << "Underworld last";
  // A skill takes six bytes, so skill 13 at a + 235 puts skill 14 at a + 241. The word at a + 239
  // between them belongs to skill 13 and keeps the filler.
  EXPECT_EQ(WordAt(d, a + 235), 61) << "skill 13 value";
  EXPECT_EQ(WordAt(d, a + 237), 9) << "skill 13 use counter";
  EXPECT_EQ(WordAt(d, a + 241), 42) << "skill 14 value";
  EXPECT_EQ(WordAt(d, a + 239), static_cast<std::int16_t>(0xEEEE)) << "a skill's third word is left alone";
  EXPECT_EQ(d[a + 65], 3);
  EXPECT_EQ(d[a + 66], 0xEE);
  EXPECT_EQ(d[a + 612], 0xAB);
  // The bytes just outside the record's two ends, a - 216 and a + 612, must be untouched.
  EXPECT_EQ(d[a - 217], 0xEE);
  EXPECT_EQ(d[a + 613], 0xEE);
}

TEST(SaveBuilderTest, ItemAndPatternWidths) {
  ItemFields item;
  item.name = "Ebony Katana";
  item.weight = -1;
  item.enchantments[0] = 0x00050003;
  item.enchantments[9] = 77;
  SaveBuilder builder(200, 0xEE);
  builder.Item(10, item, kShelfItemTrigger);
  const std::vector<std::uint8_t>& d = builder.Data();
  EXPECT_EQ(LongAt(d, 6), kShelfItemTrigger);
  EXPECT_EQ(d[10 + 31], 0) << "the name field is 32 bytes";
  EXPECT_EQ(WordAt(d, 10 + 57), -1);
  // Enchantments are longs from offset 67, so entry 9 lies at 67 + 9 * 4 = 103 and the item ends
  // before 107. An entry the test leaves unset is written as -1.
  EXPECT_EQ(LongAt(d, 10 + 67), 0x00050003);
  EXPECT_EQ(LongAt(d, 10 + 71), -1);
  EXPECT_EQ(LongAt(d, 10 + 103), 77);
  EXPECT_EQ(d[10 + 107], 0xEE);

  SaveBuilder patterns(100, 0xEE);
  // The name's width follows the trigger: 32 bytes for an owned item, 21 for a player.
  patterns.Pattern(4, kOwnedItemTrigger, "Dagger").Pattern(50, kPlayerTrigger, "Lyra");
  EXPECT_EQ(patterns.Data()[4 + 31], 0);
  EXPECT_EQ(patterns.Data()[4 + 32], 0xEE);
  EXPECT_EQ(patterns.Data()[50 + 20], 0);
  EXPECT_EQ(patterns.Data()[50 + 21], 0xEE);
  // The search gives the offset of the trigger, four bytes before the anchor: anchors 4 and 50
  // come back as 0 and 46.
  EXPECT_EQ(FindPatternTriggers(patterns.Data(), {kOwnedItemTrigger, kPlayerTrigger}), (std::vector<RecordOffset>{0, 46}));

  // A long at 7 needs bytes 7 to 10, one more than there are. A character at 215 would begin at
  // -1, although its far end fits.
  EXPECT_THROW(SaveBuilder(10).Long(7, 1), std::out_of_range);
  EXPECT_THROW(SaveBuilder(1000).Character(215, CharacterRecord{}), std::out_of_range);
}

TEST(SaveBuilderTest, FindPatternTriggersTestsThePatternInFull) {
  // Each near miss fails by one byte; the last one matches.
  SaveBuilder builder(200, 0);
  builder.Pattern(4, kPlayerTrigger, "\x07Name");                 // control first character
  builder.Pattern(34, kPlayerTrigger, "Twenty chars\nof name");  // line feed inside
  builder.Pattern(64, kPlayerTrigger, "Nam\x80");                // byte above 0x7E
  // The trigger's four bytes are at 90 to 93, so setting byte 93 spoils its last zero and leaves
  // the name valid.
  builder.Pattern(94, kMonsterTrigger, "Name").Byte(93, 1);      // 2F 00 00 01
  // Twenty printable characters, the first a space, are accepted; the trigger is at 124 - 4 = 120.
  builder.Pattern(124, kPlayerTriggerAlt, " Twenty printable ch");
  EXPECT_EQ(FindPatternTriggers(builder.Data(), {kPlayerTrigger, kPlayerTriggerAlt, kMonsterTrigger}),
            std::vector<RecordOffset>{120});
  EXPECT_TRUE(FindPatternTriggers(builder.Data(), {kPlayerTrigger}, 119).empty());
}

struct RecipeCase {
  const char* label;
  SaveRecipe recipe;
};

// The recipes differ in size, player position, player trigger and record counts, and the label
// names the one that failed.
std::vector<RecipeCase> RecipeCases() {
  std::vector<RecipeCase> cases;
  cases.push_back({"default", SaveRecipe{}});
  SaveRecipe nearEnd;
  nearEnd.seed = 7;
  nearEnd.targetSize = 4 * 1024 * 1024;
  nearEnd.playerNearEnd = true;
  cases.push_back({"4 MiB, player near the end", nearEnd});
  SaveRecipe small;
  small.seed = 99;
  small.targetSize = 8 * 1024;
  small.ownedItems = 2;
  small.shelfItems = 1;
  small.monsters = 1;
  small.playerTrigger = kPlayerTriggerAlt;
  cases.push_back({"8 KiB, trigger 0x6A", small});
  SaveRecipe bare;
  bare.seed = 5;
  bare.targetSize = 40 * 1024;
  // With no items or monsters the anchor lists must come out empty, so code that uses their first
  // entry has to test for that.
  bare.ownedItems = bare.shelfItems = bare.monsters = 0;
  bare.player = MakeSampleCharacter(5);
  cases.push_back({"no items or monsters", bare});
  return cases;
}

TEST(GenerateSaveTest, GuaranteesHold) {
  for (const RecipeCase& c : RecipeCases()) {
    SCOPED_TRACE(c.label);
    const GeneratedSave save = GenerateSave(c.recipe);
    // The check returns a description of what is broken, or an empty text, so a failure prints its
    // reason.
    EXPECT_EQ(CheckGeneratedSave(c.recipe, save), "");
    // The main guarantees once more, straight from the bytes.
    ASSERT_EQ(save.bytes.size(), c.recipe.targetSize);
    // A character's first field lies 216 bytes before its anchor; a smaller anchor would put it
    // before the start of the file.
    EXPECT_GE(save.playerAnchor, 216);
    const auto players = FindPatternTriggers(save.bytes, {0x04, 0x6A}, save.bytes.size() - 3000);
    ASSERT_FALSE(players.empty());
    EXPECT_EQ(players.front() + 4, save.playerAnchor);
    std::vector<RecordOffset> items;
    for (RecordOffset trigger : FindPatternTriggers(save.bytes, {0x34, 0x2B})) items.push_back(trigger + 4);
    // Comparing whole lists catches a missing record, an extra one and a wrong order alike.
    EXPECT_EQ(items, save.itemAnchors);
    std::vector<RecordOffset> monsters;
    for (RecordOffset trigger : FindPatternTriggers(save.bytes, {0x2F})) monsters.push_back(trigger + 4);
    EXPECT_EQ(monsters, save.monsterAnchors);
    EXPECT_EQ(save.itemAnchors.size(), static_cast<std::size_t>(c.recipe.ownedItems + c.recipe.shelfItems));
    if (c.recipe.playerNearEnd) {
      // The player's trigger must lie less than 3000 + 65536 = 68536 bytes before the end. In the
      // 4 MiB save that means past offset 4125768.
      EXPECT_GT(save.playerAnchor - 4 + 3000 + 65536, static_cast<RecordOffset>(save.bytes.size()));
    }
    if (!save.itemAnchors.empty()) {
      EXPECT_EQ(LongAt(save.bytes, save.itemAnchors[0] + 36), save.items[0].itemValue);
      EXPECT_EQ(save.bytes[save.itemAnchors[0] - 4], save.itemTriggers[0]);
    }
    EXPECT_EQ(LongAt(save.bytes, save.playerAnchor + 133), c.recipe.player.gold);
  }
}

TEST(GenerateSaveTest, DeterministicAndSeeded) {
  SaveRecipe recipe;
  recipe.targetSize = 64 * 1024;
  const GeneratedSave first = GenerateSave(recipe);
  const GeneratedSave again = GenerateSave(recipe);
  EXPECT_EQ(first.bytes, again.bytes);
  EXPECT_EQ(first.itemAnchors, again.itemAnchors);
  // Only the seed changes here, so the difference in bytes comes from it.
  recipe.seed = 2;
  EXPECT_NE(GenerateSave(recipe).bytes, first.bytes);
}

TEST(GenerateSaveTest, FillerComesCloseToThePatterns) {
  const GeneratedSave save = GenerateSave(SaveRecipe{});
  // Trigger bytes followed by three zeros that are no record: the scans must
  // test the whole pattern to tell them apart.
  int nearMisses = 0;
  // Adding 24 to p, rather than taking it from the size, cannot wrap below zero on a short save,
  // and it keeps p + 3 in range.
  for (std::size_t p = 0; p + 24 <= save.bytes.size(); ++p) {
    const std::uint8_t b = save.bytes[p];
    const bool trigger = b == 0x04 || b == 0x6A || b == 0x34 || b == 0x2B || b == 0x2F;
    if (trigger && save.bytes[p + 1] == 0 && save.bytes[p + 2] == 0 && save.bytes[p + 3] == 0) ++nearMisses;
  }
  const std::size_t matches = FindPatternTriggers(save.bytes, {0x04, 0x6A, 0x34, 0x2B, 0x2F}).size();
  // The loop counts real records too, as they begin with the same four bytes. Adding the matches
  // to the bound leaves more than 200 that are only close.
  EXPECT_GT(nearMisses, static_cast<int>(matches) + 200);
}

TEST(GenerateSaveTest, CheckCatchesBrokenGuarantees) {
  const SaveRecipe recipe;
  const GeneratedSave good = GenerateSave(recipe);
  ASSERT_EQ(CheckGeneratedSave(recipe, good), "");

  GeneratedSave strayItem = good;
  SaveBuilder bytes(0);
  // Data gives access to the builder's own bytes, so a finished save can be put in and a pattern
  // written over it.
  bytes.Data() = strayItem.bytes;
  bytes.Pattern(strayItem.bytes.size() - 800, kShelfItemTrigger, "Stray Ring");
  strayItem.bytes = bytes.Data();
  EXPECT_NE(CheckGeneratedSave(recipe, strayItem).find("unlisted item"), std::string::npos);

  GeneratedSave earlyPlayer = good;
  // Loading the good bytes again drops the stray ring, so this save is broken in one way only.
  bytes.Data() = earlyPlayer.bytes;
  // Anchor 30 puts this trigger at 26, ahead of the real player, whose anchor is at least 216.
  bytes.Pattern(30, kPlayerTrigger, "Impostor");
  earlyPlayer.bytes = bytes.Data();
  EXPECT_NE(CheckGeneratedSave(recipe, earlyPlayer).find("first player pattern"), std::string::npos);
}

TEST(GenerateSaveTest, RefusesRecipesItCannotMeet) {
  SaveRecipe tooSmall;
  tooSmall.targetSize = 4 * 1024;
  EXPECT_THROW(GenerateSave(tooSmall), std::invalid_argument);
  SaveRecipe badName;
  // A line feed keeps a name from matching the player pattern, so a scan could not find this
  // player.
  badName.player.name = "Bad\nName";
  EXPECT_THROW(GenerateSave(badName), std::invalid_argument);
}

TEST(TempGameDirectoryTest, WritesReadsAndCleansUp) {
  std::string path;
  {
    TempGameDirectory game;
    path = game.Path();
    EXPECT_EQ(path.back(), '/');
    // The length is given because the data holds a zero, which would otherwise end the text after
    // one byte.
    game.WriteFile("SAVE0/SAVETREE.DAT", std::string_view("\x01\x00\x02", 3));
    EXPECT_EQ(game.ReadFile("SAVE0/SAVETREE.DAT"), (std::vector<std::uint8_t>{1, 0, 2}));
    // The second entry has neither a name nor a save: its directory is still made, but no name
    // file. A name that is given is stored with a closing zero.
    WriteGameDirectory(game.Path(), {{"SAVE1", "Wayrest docks", std::vector<std::uint8_t>{7}},
                                     {"save2", std::nullopt, std::nullopt}});
    EXPECT_EQ(game.ReadFile("SAVE1/SAVENAME.TXT"), (std::vector<std::uint8_t>{'W', 'a', 'y', 'r', 'e', 's', 't', ' ',
                                                                              'd', 'o', 'c', 'k', 's', 0}));
    EXPECT_TRUE(std::filesystem::is_directory(path + "save2"));
    EXPECT_FALSE(std::filesystem::exists(path + "save2/SAVENAME.TXT"));
    // A test may lock a directory; the clean-up still removes it.
    game.MakeDirectory("locked/inner");
    // Mode 0500 takes away the write permission an ordinary user needs to remove the inner
    // directory.
    ASSERT_EQ(::chmod((path + "locked").c_str(), 0500), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace brimlo::test
