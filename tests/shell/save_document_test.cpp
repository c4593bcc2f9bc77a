// The save as a document, on records held in memory: the keys a script
// reads, texts as their screen glyphs, and a document read back as edits.
#include "shell/save_document.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "generated_save.h"
#include "shell/strict_json.h"

namespace brimlo::test {
namespace {

constexpr RecordOffset kPlayerAt = 5000;

// The item a search loads from these fields, owned by the player.
ItemRecord SampleItem(const std::string& name, std::uint16_t quality) {
  ItemFields fields;
  fields.name = name;
  fields.itemClass = 3;
  fields.itemSubtype = 5;
  fields.quality = quality;
  fields.maxQuality = 600;
  fields.itemValue = 630;
  fields.enchantments[0] = 7;
  return ItemRecordOf(fields, kOwnedItemTag);
}

// Records as the searches give them: the player at kPlayerAt, the items
// from 10000 and the monsters from 20000, a thousand bytes apart.
SaveRecords Records(const CharacterRecord& player, const std::vector<ItemRecord>& items,
                    const std::vector<CharacterRecord>& monsters) {
  SaveRecords records{1, "A save", FoundPlayer{kPlayerAt, KeptRecord<CharacterRecord>(player)}, {}, {}};
  InitFoundRecordList(records.items);
  for (std::size_t i = 0; i < items.size(); ++i) {
    AppendFoundRecord(records.items, static_cast<RecordOffset>(10000 + 1000 * i), items[i]);
  }
  InitFoundRecordList(records.monsters);
  for (std::size_t i = 0; i < monsters.size(); ++i) {
    AppendFoundRecord(records.monsters, static_cast<RecordOffset>(20000 + 1000 * i), monsters[i]);
  }
  return records;
}

Json Parsed(const std::string& text) {
  StrictJson parsed = ParseStrictJson(text);
  EXPECT_TRUE(parsed.value) << parsed.error;
  return parsed.value ? *parsed.value : Json();
}

std::vector<std::string> KeysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// The document's keys are what scripts are written against: each one, in
// its order, for every kind of record, and the keys of the skill and
// advantage objects.
TEST(ExportDocument, NamesEveryFieldWithTheKeysScriptsRead) {
  const SaveRecords records =
      Records(MakeSampleCharacter(), {SampleItem("Elven Broadsword", 371)}, {MakeSampleCharacter(7)});
  const std::string compact = ExportDocument(records, true);
  EXPECT_EQ(compact.find('\n'), compact.size() - 1) << "one line, and its end";
  const Json document = Parsed(compact);

  EXPECT_EQ(KeysOf(document),
            (std::vector<std::string>{"format", "version", "slot", "save_name", "player", "items", "monsters"}));
  EXPECT_EQ(document["format"], "brimlo-save");
  EXPECT_EQ(document["version"], 1);
  EXPECT_EQ(document["slot"], 1);
  EXPECT_EQ(document["save_name"], "A save");

  const std::vector<std::string> characterKeys = {
      "name", "class_name", "race", "race_text", "second_race", "second_race_text", "sex", "sex_text",
      "face_number", "speed_setting", "speed_setting_text", "level_up_modifier", "hit_points_at_level_up",
      "rep_with_underworld", "rep_with_nobility", "rep_with_scholars", "rep_with_merchants", "rep_with_commoners",
      "strength", "intelligence", "willpower", "agility", "endurance", "personality", "speed", "luck",
      "base_strength", "base_intelligence", "base_willpower", "base_agility", "base_endurance", "base_personality",
      "base_speed", "base_luck", "primary_skills", "primary_skills_text", "major_skills", "major_skills_text",
      "minor_skills", "minor_skills_text", "skills", "skill_use_counters", "advantages", "current_hit_points",
      "base_hit_points", "max_hit_points", "magic_points", "fatigue", "level", "transportation",
      "transportation_text", "gold", "x_location", "y_location", "z_location"};
  std::vector<std::string> playerKeys = {"at"};
  playerKeys.insert(playerKeys.end(), characterKeys.begin(), characterKeys.end());
  EXPECT_EQ(KeysOf(document["player"]), playerKeys);
  std::vector<std::string> monsterKeys = {"number", "at"};
  monsterKeys.insert(monsterKeys.end(), characterKeys.begin(), characterKeys.end());
  ASSERT_EQ(document["monsters"].size(), 1u);
  EXPECT_EQ(KeysOf(document["monsters"][0]), monsterKeys);
  ASSERT_EQ(document["items"].size(), 1u);
  EXPECT_EQ(KeysOf(document["items"][0]),
            (std::vector<std::string>{"number", "at", "owner_text", "name", "item_class", "item_subtype",
                                      "item_type_text", "picture_group", "picture_index", "picture_text", "quality",
                                      "max_quality", "id_byte", "id_byte_text", "material", "material_text",
                                      "armor_type", "armor_type_text", "color", "weight", "enchantment_points",
                                      "value", "enchantments", "enchantments_text"}));

  const std::vector<std::string> skills = {
      "medical", "etiquette", "streetwise", "jumping", "orcish", "harpy", "giantish", "dragonish", "nymph",
      "daedric", "spriggan", "centauran", "impish", "lockpicking", "mercantile", "pickpocket", "stealth",
      "swimming", "climbing", "backstabbing", "dodging", "running", "destruction", "restoration", "illusion",
      "alteration", "thaumaturgy", "mysticism", "short_blade", "long_blade", "hand_to_hand", "axe", "blunt",
      "archery", "critical_strike"};
  EXPECT_EQ(KeysOf(document["player"]["skills"]), skills);
  EXPECT_EQ(KeysOf(document["player"]["skill_use_counters"]), skills);
  EXPECT_EQ(KeysOf(document["player"]["advantages"]),
            (std::vector<std::string>{"resistances", "immunities", "low_tolerances", "critical_weaknesses",
                                      "mischellaneous_set_1", "mischellaneous_set_2", "rapid_healing",
                                      "regeneration", "spell_absorbtion", "bonuses_and_phobias",
                                      "forbidden_materials_set_1", "forbidden_materials_set_2", "weapon_expertise",
                                      "forbidden_weapons_and_armor_set_1", "forbidden_weapons_and_armor_set_2"}));

  // The values as the record holds them, the names beside them as the screens show them.
  const CharacterRecord& player = records.player.record.Shown();
  EXPECT_EQ(document["player"]["at"], kPlayerAt);
  EXPECT_EQ(document["player"]["name"], "Lyra Venn");
  EXPECT_EQ(document["player"]["gold"], player.gold);
  EXPECT_EQ(document["player"]["rep_with_underworld"], player.reputation[0]);
  EXPECT_EQ(document["player"]["rep_with_commoners"], player.reputation[4]);
  EXPECT_EQ(document["player"]["minor_skills"][5], player.importantSkills[11]);
  EXPECT_EQ(document["player"]["skill_use_counters"]["critical_strike"], player.skills[34].useCounter);
  const Json& item = document["items"][0];
  EXPECT_EQ(item["number"], 1);
  EXPECT_EQ(item["at"], 10000);
  EXPECT_EQ(item["owner_text"], "Item is owned by Player");
  EXPECT_EQ(item["item_type_text"], "BroadSword");
  EXPECT_EQ(item["quality"], 371);
  EXPECT_EQ(item["enchantments"], Json::parse("[7,-1,-1,-1,-1,-1,-1,-1,-1,-1]"));
  EXPECT_EQ(document["monsters"][0]["number"], 1);
  EXPECT_EQ(document["monsters"][0]["at"], 20000);

  // Two spaces an indent otherwise, and the same document.
  const std::string indented = ExportDocument(records, false);
  EXPECT_TRUE(indented.starts_with("{\n  \"format\": \"brimlo-save\",\n  \"version\": 1,\n  \"slot\": 1,\n"));
  EXPECT_TRUE(indented.ends_with("\n}\n"));
  EXPECT_EQ(Parsed(indented), document);

  // A save without items or monsters has empty lists of them.
  const Json bare = Parsed(ExportDocument(Records(MakeSampleCharacter(), {}, {}), true));
  EXPECT_EQ(bare["items"], Json::array());
  EXPECT_EQ(bare["monsters"], Json::array());
}

// Every byte a text may hold, 0 to 255, in order, as the document writes it:
// the screen's glyph for each, but U+0000 for byte 0 and the no-break space
// for byte 255.
const std::string kEveryByteGlyphs = std::string("\0", 1) +
    "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

std::string EveryByte() {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

// A text as loaded, whatever bytes it holds, is written as their glyphs and
// read back as the same bytes: the document changes nothing.
TEST(ExportDocument, WritesEachByteOfATextAsItsGlyphAndReadsItBack) {
  CharacterRecord player = MakeSampleCharacter();
  player.className = std::string("\0Ab\xFF", 4);
  CharacterRecord monster = MakeSampleCharacter(3);
  monster.name = EveryByte();
  monster.className = EveryByte().substr(128, 127);
  ItemRecord item = SampleItem("Longsword of the Old Kings \x01\x0A\x7F\xFF", 10);
  SaveRecords records = Records(player, {item}, {monster});

  const std::string text = ExportDocument(records, false);
  EXPECT_NE(text.find("\"class_name\": \"\\u0000Ab\u00A0\",\n"), std::string::npos) << text.substr(0, 400);
  const Json document = Parsed(text);
  EXPECT_EQ(document["monsters"][0]["name"], kEveryByteGlyphs);
  const std::size_t high = kEveryByteGlyphs.find("Ç");
  const std::size_t last = kEveryByteGlyphs.size() - std::string_view("\u00A0").size();
  EXPECT_EQ(document["monsters"][0]["class_name"], kEveryByteGlyphs.substr(high, last - high));
  EXPECT_EQ(document["items"][0]["name"], "Longsword of the Old Kings ☺◙⌂\u00A0");

  const DocumentEdits edits = ApplyDocument(text, records);
  EXPECT_EQ(edits.problems, std::vector<std::string>{});
  EXPECT_EQ(edits.changes, std::vector<std::string>{});
  EXPECT_EQ(edits.changedRecords, 0u);
  EXPECT_FALSE(records.player.record.Changed());
  EXPECT_FALSE(records.items.nodes[1].record.Changed());
  EXPECT_FALSE(records.monsters.nodes[1].record.Changed());
}

std::string Header() { return "\"format\": \"brimlo-save\", \"version\": 1, \"slot\": 1"; }

// A changed class name takes the glyphs of bytes 32 to 254, given as
// characters or as JSON escapes; a changed name takes 32 to 126.
TEST(ApplyDocument, TakesTheBytesOfTheGlyphsAChangedTextGives) {
  struct Case {
    std::string field;  // JSON key and value
    std::string className;
    std::string name;
    std::string change;
  };
  const Case cases[] = {
      {"\"class_name\": \"Ça\"", "\x80" "a", "Lyra Venn", "player.class_name: \"Spellsword\" -> \"Ça\""},
      {"\"class_name\": \"\\u00c7a\"", "\x80" "a", "Lyra Venn", "player.class_name: \"Spellsword\" -> \"Ça\""},
      {"\"class_name\": \"αßΓπΣσµτΦΘΩδ∞■\"", "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xFE", "Lyra Venn",
       "player.class_name: \"Spellsword\" -> \"αßΓπΣσµτΦΘΩδ∞■\""},
      {"\"class_name\": \"~⌂ \"", "~\x7F ", "Lyra Venn", "player.class_name: \"Spellsword\" -> \"~⌂ \""},
      {"\"class_name\": \"\"", "", "Lyra Venn", "player.class_name: \"Spellsword\" -> \"\""},
      {"\"name\": \"~Bob \\\"the\\\" \\\\ Brave!~\"", "Spellsword", "~Bob \"the\" \\ Brave!~",
       "player.name: \"Lyra Venn\" -> \"~Bob \\\"the\\\" \\\\ Brave!~\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    SaveRecords records = Records(MakeSampleCharacter(), {}, {});
    const DocumentEdits edits =
        ApplyDocument("{" + Header() + ", \"player\": {\"at\": 5000, " + c.field + "}}", records);
    EXPECT_EQ(edits.problems, std::vector<std::string>{});
    EXPECT_EQ(edits.changes, std::vector<std::string>{c.change});
    EXPECT_EQ(records.player.record.Shown().className, c.className);
    EXPECT_EQ(records.player.record.Shown().name, c.name);
  }
}

// Only what the document gives changes: the records it leaves out, and the
// fields and skills it leaves out of a record, stay as they are; the names
// beside the fields, an item's owner and the numbers are not read.
TEST(ApplyDocument, ChangesOnlyTheFieldsAndRecordsItGives) {
  CharacterRecord player = MakeSampleCharacter();
  player.gold = 120;
  player.skills[13].value = 54;
  SaveRecords records =
      Records(player, {SampleItem("Dagger", 10), SampleItem("Book", 20), SampleItem("Ring", 30)},
              {MakeSampleCharacter(2)});
  const DocumentEdits edits = ApplyDocument(
      "{" + Header() + ",\n"
      " \"player\": {\"at\": 5000, \"race_text\": \"Argonian\", \"gold\": 5000, \"skills\": {\"lockpicking\": 60}},\n"
      " \"items\": [{\"number\": 99, \"at\": 12000, \"owner_text\": \"none\", \"quality\": 45, \"max_quality\": 600},\n"
      "            {\"at\": 10000, \"name\": \"Dagger\"}],\n"
      " \"monsters\": []}",
      records);
  EXPECT_EQ(edits.problems, std::vector<std::string>{});
  EXPECT_EQ(edits.problemCount, 0u);
  // In each record's screen order, the records in the document's.
  EXPECT_EQ(edits.changes, (std::vector<std::string>{"player.skills.lockpicking: 54 -> 60", "player.gold: 120 -> 5000",
                                                     "items[0].quality: 30 -> 45"}));
  EXPECT_EQ(edits.changedRecords, 2u);

  CharacterRecord expectedPlayer = player;
  expectedPlayer.gold = 5000;
  expectedPlayer.skills[13].value = 60;
  EXPECT_EQ(records.player.record.Shown(), expectedPlayer);
  ItemRecord expectedRing = SampleItem("Ring", 30);
  expectedRing.quality = 45;
  EXPECT_EQ(records.items.nodes[3].record.Shown(), expectedRing);
  EXPECT_FALSE(records.items.nodes[1].record.Changed());
  EXPECT_FALSE(records.items.nodes[2].record.Changed());
  EXPECT_FALSE(records.monsters.nodes[1].record.Changed());
}

// The rules of a changed text are not asked of a text as it was loaded: a
// name longer than its field, or with bytes a name may not take, is taken
// back as it is; changed, it must keep them.
TEST(ApplyDocument, TakesATextBackAsLoadedWhateverItHolds) {
  CharacterRecord player = MakeSampleCharacter();
  player.name = "Lyra \x01 Venn of the Far Hills";  // 25 characters, one a control byte
  player.className = "\xFF\x80 a long class name";
  SaveRecords records = Records(player, {SampleItem(std::string(40, 'x') + "\x7F", 10)}, {});
  const Json document = Parsed(ExportDocument(records, true));
  const DocumentEdits same = ApplyDocument(document.dump(), records);
  EXPECT_EQ(same.problems, std::vector<std::string>{});
  EXPECT_EQ(same.changes, std::vector<std::string>{});

  Json changed = document;
  changed["player"]["name"] = "Lyra ☺ Venn of the Far Hill";
  changed["player"]["class_name"] = "\u00A0Ç a long class nam";
  changed["items"][0]["name"] = std::string(39, 'x') + "⌂";
  const DocumentEdits edits = ApplyDocument(changed.dump(), records);
  EXPECT_EQ(edits.problems, (std::vector<std::string>{
                                "player.name: \"Lyra ☺ Venn of the Far Hill\" is longer than 20 characters",
                                "player.class_name: \"\u00A0Ç a long class nam\" is longer than 14 characters",
                                "items[0].name: \"" + std::string(39, 'x') + "⌂\" is longer than 32 characters"}));
  EXPECT_EQ(records.player.record.Shown(), player);
}

// One problem anywhere, and no record takes any of the document's edits.
TEST(ApplyDocument, AnyProblemLeavesEveryRecordAsItWas) {
  const CharacterRecord player = MakeSampleCharacter();
  SaveRecords records = Records(player, {SampleItem("Dagger", 10), SampleItem("Book", 20)}, {MakeSampleCharacter(2)});
  const DocumentEdits edits = ApplyDocument(
      "{" + Header() + ", \"player\": {\"at\": 5000, \"gold\": 5000},"
      " \"items\": [{\"at\": 10000, \"quality\": 11}, {\"at\": 11000, \"quality\": 70000}],"
      " \"monsters\": [{\"at\": 20000, \"name\": \"Renamed\"}]}",
      records);
  EXPECT_EQ(edits.problems, std::vector<std::string>{"items[1].quality: 70000 is outside 0 to 65535"});
  EXPECT_EQ(edits.problemCount, 1u);
  EXPECT_EQ(edits.changes, std::vector<std::string>{});
  EXPECT_EQ(edits.changedRecords, 0u);
  EXPECT_FALSE(records.player.record.Changed());
  EXPECT_FALSE(records.items.nodes[1].record.Changed());
  EXPECT_FALSE(records.items.nodes[2].record.Changed());
  EXPECT_FALSE(records.monsters.nodes[1].record.Changed());
}

}  // namespace
}  // namespace brimlo::test
