// brimlo export and brimlo import on game directories: a document read back
// unchanged writes nothing, one changed writes what the editors' own store
// would, and one with any problem is refused with the save untouched.
#include "shell/scripting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/runtime_error.h"
#include "console/cp437.h"
#include "demo_game.h"
#include "generated_save.h"
#include "save_bytes.h"
#include "savefile/save.h"
#include "shell/strict_json.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The demo game's slots, made once for every test.
const std::vector<demo::DemoGameSlot>& DemoSlots() {
  // Built on the first call and kept until the program ends. Callers get a reference to the one
  // shared copy, so a test takes the files from it and makes its changes in its own directory.
  static const std::vector<demo::DemoGameSlot> slots = demo::MakeDemoGameSlots();
  return slots;
}

// A text that does not parse fails the test with the parser's error but does not stop it: the
// caller then goes on with a null Json.
Json Parsed(const std::string& text) {
  StrictJson parsed = ParseStrictJson(text);
  EXPECT_TRUE(parsed.value) << parsed.error;
  return parsed.value ? *parsed.value : Json();
}

// Splits at each line feed. The one that ends the text adds no empty line after it, so "a\nb\n"
// gives two lines and an empty text gives none, while an empty line in the middle is kept. The
// tests count change lines this way.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // Without a last line feed, end is npos and the count is far past the text; substr stops at
    // the text's end, so the unfinished line is taken whole.
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// A game directory the commands run on: the demo game, or saves a test
// writes into slots of its own.
class ScriptingTest : public ::testing::Test {
 protected:
  // Records the directory and save file of each demo slot in the order they are written, so that
  // slot n is entry n - 1. A test that adds saves of its own calls this first: the demo slots then
  // take the numbers from 1, and AddSave goes on after them.
  void WriteDemoGame() {
    std::vector<SlotFiles> slots;
    for (const demo::DemoGameSlot& slot : DemoSlots()) {
      slots.push_back(slot.files);
      directories_.push_back(slot.files.directory);
      saveFiles_.push_back(slot.files.directory + "/" + slot.files.saveTreeFile);
    }
    WriteGameDirectory(dir_.Path(), slots);
  }
  // Writes bytes as the save of the next slot, SAVE<n>/SAVETREE.DAT, and
  // returns its number.
  int AddSave(const Bytes& bytes) {
    // Directories are numbered from 0 and slots from 1. After the five demo slots the size is 5,
    // so the save goes into SAVE5, and the size after the push, 6, is its slot number.
    const std::string directory = "SAVE" + std::to_string(directories_.size());
    directories_.push_back(directory);
    saveFiles_.push_back(directory + "/SAVETREE.DAT");
    dir_.WriteFile(saveFiles_.back(), bytes);
    return static_cast<int>(directories_.size());
  }

  ScriptOptions Options(int slot) const {
    ScriptOptions options;
    options.gameDirectory = dir_.Path();
    options.slot = slot;
    return options;
  }
  ScriptResult Export(int slot, bool compact = false) const {
    ScriptOptions options = Options(slot);
    options.compact = compact;
    return RunExport(SystemHost(), options);
  }
  // The expectations here do not stop the test, but they show a failed export by its status and
  // error text before the parser complains about its output.
  Json ExportedDocument(int slot) const {
    const ScriptResult result = Export(slot);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    return Parsed(result.output);
  }
  // Runs the import in this process on a document given as text, so no document file is needed. By
  // default it is a real import that makes a backup.
  ScriptResult Import(int slot, const std::string& document, bool dryRun = false, bool backUp = true) const {
    ScriptOptions options = Options(slot);
    options.dryRun = dryRun;
    options.backUp = backUp;
    return RunImport(SystemHost(), options, document);
  }

  // Reads the file anew at each call, so one call before a command and one after it show what the
  // command did to the save.
  Bytes SaveBytes(int slot) const { return dir_.ReadFile(saveFiles_[Index(slot)]); }
  // The path is joined without a separator, so this relies on dir_.Path() ending in one.
  std::string SavePath(int slot) const { return dir_.Path() + saveFiles_[Index(slot)]; }
  std::string BackupPath(int slot) const { return dir_.Path() + directories_[Index(slot)] + "/SAVETREE.BAK"; }
  Bytes BackupBytes(int slot) const { return dir_.ReadFile(directories_[Index(slot)] + "/SAVETREE.BAK"); }
  // The names in the slot's directory. Comparing them before and after shows a backup or another
  // file left behind, which comparing the save's bytes would not.
  std::vector<std::string> SlotEntries(int slot) const {
    return DirectoryEntries(dir_.Path() + directories_[Index(slot)]);
  }

  // The whole error text of an import that finds nothing to change. An import tells its summary in
  // errors, not in output, and its status is still 0.
  std::string NothingChanged(int slot) const {
    return "brimlo: the document changes nothing; \"" + SavePath(slot) + "\" was not written\n";
  }
  // The summary line of a real import that made a backup. The caller gives the counts in words,
  // such as "1 field of 1 record", since the singular and plural forms differ; an import without a
  // backup ends its line in another way.
  std::string Changed(int slot, const std::string& what) const {
    return "brimlo: " + what + " changed in \"" + SavePath(slot) + "\"; its backup is \"" + BackupPath(slot) + "\"\n";
  }

  TempGameDirectory dir_;

 private:
  // Slots count from 1. A slot of 0 would become the greatest std::size_t and index far outside
  // the lists.
  static std::size_t Index(int slot) { return static_cast<std::size_t>(slot - 1); }
  // This list and saveFiles_ grow together, one entry each for every slot, and both are read with
  // the same index.
  std::vector<std::string> directories_;
  std::vector<std::string> saveFiles_;
};

// ---------------------------------------------------------------------------
// A document read back as it was exported

// A save with a few thousand items and some hundreds of monsters, as a long
// game's is, in a few MiB.
Bytes LargeSave() {
  // The test that reads this save back expects 3000 items, the 2700 owned and the 300 on shelves,
  // and 300 monsters. Changing these numbers means changing its counts too. The target size, 2 <<
  // 20, is 2 MiB.
  SaveRecipe recipe;
  recipe.seed = 77;
  recipe.targetSize = 2 << 20;
  recipe.ownedItems = 2700;
  recipe.shelfItems = 300;
  recipe.monsters = 300;
  return GenerateSave(recipe).bytes;
}

// The large save is added after the demo game, so its slot is also the last one and ends the loop.
// saveNames is indexed by slot - 1 and needs an entry for each slot up to it, so a slot added to
// the demo game needs its name in this list.
TEST_F(ScriptingTest, ADocumentReadBackAsExportedChangesNothing) {
  WriteDemoGame();
  const int large = AddSave(LargeSave());
  const std::vector<std::string> saveNames = {"Before the Mages Guild", "Wayrest docks", "Privateer's Hold",
                                              "Daggerfall at dusk", "", ""};
  for (int slot = 1; slot <= large; ++slot) {
    for (const bool compact : {false, true}) {
      if (slot == large && !compact) continue;  // one form is enough to read its thousands of records
      SCOPED_TRACE("slot " + std::to_string(slot) + (compact ? ", compact" : ""));
      const Bytes before = SaveBytes(slot);
      const std::vector<std::string> entries = SlotEntries(slot);
      const ScriptResult exported = Export(slot, compact);
      // Without an export there is nothing to import, so the test stops here rather than report
      // failures that follow from this one.
      ASSERT_EQ(exported.status, 0);
      EXPECT_EQ(exported.errors, "");
      const Json document = Parsed(exported.output);
      EXPECT_EQ(document["slot"], slot);
      EXPECT_EQ(document["save_name"], saveNames[static_cast<std::size_t>(slot - 1)]);
      if (slot == large) {
        EXPECT_EQ(document["items"].size(), 3000u);
        EXPECT_EQ(document["monsters"].size(), 300u);
      }

      // The exported text goes back in byte for byte, not parsed and written again, so the import
      // is tried on the very form the export writes, indented or compact.
      const ScriptResult imported = Import(slot, exported.output);
      EXPECT_EQ(imported.status, 0);
      EXPECT_EQ(imported.output, "");
      EXPECT_EQ(imported.errors, NothingChanged(slot));
      EXPECT_EQ(SaveBytes(slot), before);
      EXPECT_EQ(SlotEntries(slot), entries) << "no backup";
    }
  }
}

// ---------------------------------------------------------------------------
// Every field of every record changed

struct Range {
  // Both ends belong to the range. Sixty-four bits hold the unsigned word and the signed 32-bit
  // ends alike, so one type serves every field.
  std::int64_t low;
  std::int64_t high;
};
constexpr Range kByte{0, 255};
constexpr Range kWord{0, 65535};
constexpr Range kShort{-32768, 32767};
constexpr Range kLong{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};

// The range of each number field by its key, as the record holds it; the
// numbers of an array or of an object of skills take their key's.
const std::map<std::string, Range> kFieldRanges = {
    {"race", kByte}, {"second_race", kByte}, {"sex", kByte}, {"face_number", kByte}, {"speed_setting", kByte},
    {"level_up_modifier", kByte}, {"hit_points_at_level_up", kByte},
    {"rep_with_underworld", kShort}, {"rep_with_nobility", kShort}, {"rep_with_scholars", kShort},
    {"rep_with_merchants", kShort}, {"rep_with_commoners", kShort},
    {"strength", kShort}, {"intelligence", kShort}, {"willpower", kShort}, {"agility", kShort},
    {"endurance", kShort}, {"personality", kShort}, {"speed", kShort}, {"luck", kShort},
    {"base_strength", kShort}, {"base_intelligence", kShort}, {"base_willpower", kShort}, {"base_agility", kShort},
    {"base_endurance", kShort}, {"base_personality", kShort}, {"base_speed", kShort}, {"base_luck", kShort},
    {"primary_skills", kByte}, {"major_skills", kByte}, {"minor_skills", kByte},
    {"skills", kShort}, {"skill_use_counters", kShort}, {"advantages", kByte},
    {"current_hit_points", kShort}, {"base_hit_points", kShort}, {"max_hit_points", kShort},
    {"magic_points", kShort}, {"fatigue", kWord}, {"level", kByte}, {"transportation", kByte}, {"gold", kLong},
    {"x_location", kLong}, {"y_location", kLong}, {"z_location", kLong},
    {"item_class", kShort}, {"item_subtype", kShort}, {"picture_group", kByte}, {"picture_index", kByte},
    {"quality", kWord}, {"max_quality", kWord}, {"id_byte", kByte}, {"material", kByte}, {"armor_type", kByte},
    {"color", kByte}, {"weight", kShort}, {"enchantment_points", kShort}, {"value", kLong},
    {"enchantments", kLong},
};

// Changes every field of a record, counting each number and text changed.
// The values turn through each range's ends and the ones next to them, so
// that over the records every field takes its type's least and greatest
// value. Texts of each width take it first, then one character less each
// time (an item's name 31 at the most: one of 32 has no zero after it, and
// is read back run on into the next field), and turn through the
// characters they may hold.
class FieldChanger {
 public:
  // The turn starts at the record's number, counted from 1, and goes up with each number changed.
  // A field at the same place in the next record thus starts one choice further on: the first
  // number of the first record takes choice 1, the range's high end, and that of the second record
  // takes choice 2, the low end plus one.
  void ChangeRecord(Json& record, std::size_t nameWidth) {
    ++records_;
    std::size_t turn = records_;
    // The member is taken by value, but it is only a view of the entry: value() refers to the Json
    // inside the record, so assigning to it below changes the document.
    for (auto member : record.items()) {
      const std::string& key = member.key();
      Json& value = member.value();
      // The import finds a record by its "at", so another value there would have the document
      // refused. It does not read "number" or the names in the "_text" keys, so changes to them
      // would be counted here but not told by the import.
      if (key == "at" || key == "number" || key.ends_with("_text")) continue;
      if (key == "name") {
        value = NewText(value, nameWidth, 32, 126);
      } else if (key == "class_name") {
        // Fourteen characters is the most the import takes for a class name, and byte 255 is left
        // out because a changed text may not hold it.
        value = NewText(value, 14, 32, 254);
      } else if (const auto range = kFieldRanges.find(key); range == kFieldRanges.end()) {
        // A key missing from the table fails the test instead of being passed over, so a field
        // added to the document has to be given its range before this test passes again.
        ADD_FAILURE() << "a field of no known range: " << key;
      } else if (value.is_number()) {
        value = NewNumber(value, range->second, turn++);
      } else {
        // Looping over a Json gives the values of an array and of an object alike, so the
        // enchantments and the skills both come through here, and each element takes a turn of its
        // own.
        for (Json& element : value) element = NewNumber(element, range->second, turn++);
      }
    }
  }
  // Each number inside an array or object counts as one change, as the import prints a line for
  // each of them. Ten new enchantments are ten changes.
  std::size_t Changes() const { return changes_; }
  std::size_t Records() const { return records_; }

 private:
  // Takes the choice the turn falls on, or the next one if the field already holds it. The four
  // choices of a range differ from each other, so the result is a real change. For a byte they are
  // 0, 255, 1 and 254: on turn 4 a field that holds 0 gets 255.
  Json NewNumber(const Json& old, Range range, std::size_t turn) {
    const std::int64_t choices[] = {range.low, range.high, range.low + 1, range.high - 1};
    std::int64_t value = choices[turn % 4];
    if (Json(value) == old) value = choices[(turn + 1) % 4];
    ++changes_;
    return Json(value);
  }
  Json NewText(const Json& old, std::size_t width, int lowest, int highest) {
    // The remainder is taken before the subtraction, so texts of width 20 are 20, 19 and so on
    // down to 1 character long, then 20 again. The length never reaches 0, which matters because
    // an empty name is refused.
    const std::size_t length = width - texts_[width]++ % width;
    const auto characters = static_cast<std::size_t>(highest - lowest + 1);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      // The multiplication and remainder come before the addition. Thirteen shares no factor with
      // 95 (32 to 126) or 223 (32 to 254), so that many steps in a row pass each character once.
      // For a name, step 0 gives byte 32, step 1 gives 45, and step 8 gives 104 % 95 = 9, so byte
      // 41.
      const auto byte = static_cast<std::uint8_t>(static_cast<std::size_t>(lowest) + next_++ * 13 % characters);
      // Bytes 32 to 126 are the same character in UTF-8 as on the DOS screen. From 127 on the
      // document needs the glyph, which takes more than one byte; just the class names reach that
      // far.
      if (byte < 0x7F) {
        text += static_cast<char>(byte);
      } else {
        text += Cp437Glyph(byte);
      }
    }
    // A text equal to the old one would be no change and would spoil the count, so another is
    // made. The counter for this width has moved on, so the next text has another length and
    // cannot equal the old one too.
    if (Json(text) == old) return NewText(old, width, lowest, highest);
    ++changes_;
    return Json(text);
  }

  std::size_t records_ = 0;
  std::map<std::size_t, std::size_t> texts_;  // how many texts of each width
  // Goes on from text to text and is never set back, so later texts start further along in the
  // characters.
  std::size_t next_ = 0;
  std::size_t changes_ = 0;
};

// The document without the names beside its fields, which follow the fields.
Json WithoutNotes(Json document) {
  // Erasing makes the iterator unusable, so the loop goes on from the one erase returns, which is
  // the member after it. The document came in by value, so the caller's own keeps its names.
  const auto strip = [](Json& record) {
    for (auto member = record.begin(); member != record.end();) {
      member = member.key().ends_with("_text") ? record.erase(member) : std::next(member);
    }
  };
  strip(document["player"]);
  for (Json& item : document["items"]) strip(item);
  for (Json& monster : document["monsters"]) strip(monster);
  return document;
}

TEST_F(ScriptingTest, EveryFieldOfEveryRecordChangedIsWrittenAndReadBack) {
  WriteDemoGame();
  const int slot = 2;
  // Read before the import, to be compared below with the backup, which must hold the save as it
  // was before the import wrote to it.
  const Bytes original = SaveBytes(slot);
  Json document = ExportedDocument(slot);
  FieldChanger changer;
  changer.ChangeRecord(document["player"], 20);
  for (Json& item : document["items"]) changer.ChangeRecord(item, 31);
  for (Json& monster : document["monsters"]) changer.ChangeRecord(monster, 20);

  const ScriptResult imported = Import(slot, document.dump(2));
  EXPECT_EQ(imported.status, 0);
  EXPECT_EQ(imported.output, "");
  const std::vector<std::string> lines = Lines(imported.errors);
  // Stops the test on a wrong count, because lines.back() below needs at least one line. Each
  // change has one line, and the summary is the line after them.
  ASSERT_EQ(lines.size(), changer.Changes() + 1) << imported.errors.substr(0, 2000);
  EXPECT_EQ(lines.back() + "\n", Changed(slot, std::to_string(changer.Changes()) + " fields of " +
                                                   std::to_string(changer.Records()) + " records"));
  EXPECT_EQ(BackupBytes(slot), original);

  // The save is searched and exported anew, so this compares what reached the file with the
  // document sent. The names beside the fields are left out: in the sent document they still
  // describe the old values.
  const Json again = ExportedDocument(slot);
  EXPECT_EQ(WithoutNotes(again), WithoutNotes(document));
  // What was written is what the document now reads back as.
  EXPECT_EQ(Import(slot, again.dump()).errors, NothingChanged(slot));
}

// ---------------------------------------------------------------------------
// The bytes an import writes are the editors' own

struct FoundRecords {
  // What the three searches find in a save, kept together so that one function type can edit any
  // of the records.
  FoundPlayer player;
  ItemList items;
  MonsterList monsters;
};
CharacterRecord& PlayerOf(FoundRecords& found) { return found.player.record.Edited(); }
// The number counts from 1, as nodes[1] is the first record of the list, while the document's
// arrays count from 0. The item at "/items/3" is therefore ItemOf(found, 4).
ItemRecord& ItemOf(FoundRecords& found, std::size_t number) { return found.items.nodes[number].record.Edited(); }
CharacterRecord& MonsterOf(FoundRecords& found, std::size_t number) {
  return found.monsters.nodes[number].record.Edited();
}

// One edit of a document, and the same edit made on the records as an
// editor makes it.
struct SampleEdit {
  // A JSON pointer into the exported document, with array indexes from 0.
  std::string pointer;
  Json value;
  // Sets the record's own bytes where the value gives the document's characters: "Ça" is "\x80"
  // "a" here. The literal is split because the escape would otherwise take the "a" as another
  // hexadecimal digit.
  std::function<void(FoundRecords&)> edit;
};

// Edits of the demo game's first slot: its player, its fourth item and
// second monster (numbers 4 and 2 in the browsers).
std::vector<SampleEdit> SampleEdits() {
  // Both halves of an edit must name the same field. The important skills are one array in the
  // record, three primary, three major and six minor, so "major_skills/1" is index 3 + 1 = 4 and
  // "minor_skills/5" is 3 + 3 + 5 = 11. Each value, and each of the ten enchantments, must differ
  // from what the slot holds, as the tests count the change lines. The gold stays first, because
  // the test without a backup uses entry 0 alone.
  return {
      {"/player/gold", 5000, [](FoundRecords& f) { PlayerOf(f).gold = 5000; }},
      {"/player/name", "Lyra the Bold", [](FoundRecords& f) { PlayerOf(f).name = "Lyra the Bold"; }},
      {"/player/class_name", "Ça", [](FoundRecords& f) { PlayerOf(f).className = "\x80" "a"; }},
      {"/player/rep_with_underworld", -40, [](FoundRecords& f) { PlayerOf(f).reputation[0] = -40; }},
      {"/player/rep_with_merchants", 33, [](FoundRecords& f) { PlayerOf(f).reputation[3] = 33; }},
      {"/player/rep_with_commoners", 41, [](FoundRecords& f) { PlayerOf(f).reputation[4] = 41; }},
      {"/player/strength", 99, [](FoundRecords& f) { PlayerOf(f).attributes[0] = 99; }},
      {"/player/base_luck", 91, [](FoundRecords& f) { PlayerOf(f).baseAttributes[7] = 91; }},
      {"/player/major_skills/1", 30, [](FoundRecords& f) { PlayerOf(f).importantSkills[4] = 30; }},
      {"/player/minor_skills/5", 31, [](FoundRecords& f) { PlayerOf(f).importantSkills[11] = 31; }},
      {"/player/skills/lockpicking", 95, [](FoundRecords& f) { PlayerOf(f).skills[13].value = 95; }},
      {"/player/skill_use_counters/critical_strike", 500,
       [](FoundRecords& f) { PlayerOf(f).skills[34].useCounter = 500; }},
      {"/player/advantages/spell_absorbtion", 5, [](FoundRecords& f) { PlayerOf(f).advantageFlags[9] = 5; }},
      {"/player/current_hit_points", 1, [](FoundRecords& f) { PlayerOf(f).currentHitPoints = 1; }},
      {"/player/fatigue", 65535, [](FoundRecords& f) { PlayerOf(f).fatigue = 65535; }},
      {"/player/hit_points_at_level_up", 255, [](FoundRecords& f) { PlayerOf(f).hitPointsAtLevelUp = 255; }},
      {"/player/second_race", 5, [](FoundRecords& f) { PlayerOf(f).secondRace = 5; }},
      {"/player/x_location", -2147483648LL, [](FoundRecords& f) { PlayerOf(f).locationX = -2147483647 - 1; }},
      {"/player/z_location", 2147483647, [](FoundRecords& f) { PlayerOf(f).locationZ = 2147483647; }},
      {"/items/3/quality", 20, [](FoundRecords& f) { ItemOf(f, 4).quality = 20; }},
      {"/items/3/max_quality", 65535, [](FoundRecords& f) { ItemOf(f, 4).maxQuality = 65535; }},
      // As many characters as the field has, with no zero after them.
      {"/items/3/name", "Daedric Dai-Katana of Hircine II",
       [](FoundRecords& f) { ItemOf(f, 4).name = "Daedric Dai-Katana of Hircine II"; }},
      {"/items/3/enchantments", Json::array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
       [](FoundRecords& f) { ItemOf(f, 4).enchantments = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; }},
      {"/items/3/picture_index", 7, [](FoundRecords& f) { ItemOf(f, 4).pictureIndex = 7; }},
      {"/items/3/value", -1, [](FoundRecords& f) { ItemOf(f, 4).itemValue = -1; }},
      {"/items/3/item_subtype", 2, [](FoundRecords& f) { ItemOf(f, 4).itemSubtype = 2; }},
      {"/monsters/1/strength", 1, [](FoundRecords& f) { MonsterOf(f, 2).attributes[0] = 1; }},
      {"/monsters/1/name", "Vampire Ancient", [](FoundRecords& f) { MonsterOf(f, 2).name = "Vampire Ancient"; }},
      {"/monsters/1/max_hit_points", 32767, [](FoundRecords& f) { MonsterOf(f, 2).maxHitPoints = 32767; }},
  };
}

Json WithEdits(Json document, const std::vector<SampleEdit>& edits) {
  // Indexing with a pointer adds a key that is not there. A mistyped field name would thus reach
  // the import as an unknown field and have the whole document refused, not be passed over.
  for (const SampleEdit& edit : edits) document[Json::json_pointer(edit.pointer)] = edit.value;
  return document;
}

TEST_F(ScriptingTest, AnImportWritesTheBytesTheEditorsStoreWrites) {
  WriteDemoGame();
  const Bytes original = SaveBytes(1);
  // The copy is made before the import, so both ways of editing start from the same bytes: the
  // import works on slot 1 and the editors' store on the copy.
  const int copy = AddSave(original);
  const std::vector<SampleEdit> edits = SampleEdits();

  const ScriptResult imported = Import(1, WithEdits(ExportedDocument(1), edits).dump(2));
  EXPECT_EQ(imported.status, 0);
  // One line a field that changed (the enchantments are ten), and the summary.
  EXPECT_EQ(Lines(imported.errors).size(), edits.size() + 9 + 1) << imported.errors;
  // The three records are the player, one item and one monster. The number of fields before these
  // words is left to the line count above.
  EXPECT_TRUE(imported.errors.ends_with(" fields of 3 records changed in \"" + SavePath(1) + "\"; its backup is \"" +
                                        BackupPath(1) + "\"\n"))
      << imported.errors;

  Save save(SavePath(copy), SystemHost(), true);
  std::optional<FoundPlayer> player = save.FindPlayer({});
  // The player is taken out of the optional on the next line, which needs one to be there.
  ASSERT_TRUE(player);
  FoundRecords found{std::move(*player), save.FindItems({}), save.FindMonsters({})};
  for (const SampleEdit& edit : edits) edit.edit(found);
  save.StoreChanged(found.items);
  save.StoreChanged(found.monsters);
  save.StoreChanged(found.player);

  // Guards the comparison after it: two saves that neither way had written to would be equal as
  // well.
  EXPECT_NE(SaveBytes(1), original);
  EXPECT_EQ(SaveBytes(1), SaveBytes(copy));
  EXPECT_EQ(BackupBytes(1), original);
  // The class name's "Ç" is byte 0x80 of the DOS code page.
  const Bytes written = SaveBytes(1);
  // The class name lies at a fixed offset from where the player's record was found. Three bytes
  // are compared, the two characters and the zero that ends them.
  const auto classAt = static_cast<std::ptrdiff_t>(found.player.anchor + kCharacterClassOffset);
  EXPECT_EQ(Bytes(written.begin() + classAt, written.begin() + classAt + 3), (Bytes{0x80, 'a', 0}));
}

// A dry run tells the changes a real import makes, in the same lines, and
// writes nothing.
TEST_F(ScriptingTest, ADryRunTellsTheChangesAndWritesNothing) {
  WriteDemoGame();
  const Bytes original = SaveBytes(1);
  const std::vector<std::string> entries = SlotEntries(1);
  // The same text is used for the dry run and the real import, so what they tell can be compared
  // line by line.
  const std::string document = WithEdits(ExportedDocument(1), SampleEdits()).dump();

  const ScriptResult dryRun = Import(1, document, true);
  EXPECT_EQ(dryRun.status, 0);
  EXPECT_EQ(SaveBytes(1), original);
  EXPECT_EQ(SlotEntries(1), entries);
  // A dry run gives its change lines as output and its summary as errors, so each line counted
  // here is one change. The number is then expected in both summaries.
  const std::size_t changes = Lines(dryRun.output).size();
  EXPECT_GT(changes, SampleEdits().size()) << "each of the enchantments is a change";
  EXPECT_EQ(dryRun.errors, "brimlo: dry run: " + std::to_string(changes) +
                               " fields of 3 records would change; nothing was written\n");
  // A dry run of a document that changes nothing says so the same way.
  EXPECT_EQ(Import(1, ExportedDocument(1).dump(), true).errors,
            "brimlo: dry run: 0 fields of 0 records would change; nothing was written\n");

  const ScriptResult real = Import(1, document);
  EXPECT_EQ(real.status, 0);
  EXPECT_EQ(real.output, "");
  // A real import leaves output empty and tells everything in errors, first the same change lines,
  // then the summary.
  EXPECT_EQ(real.errors, dryRun.output + Changed(1, std::to_string(changes) + " fields of 3 records"));
  EXPECT_NE(SaveBytes(1), original);
}

TEST_F(ScriptingTest, AnImportWithoutBackupSaysSo) {
  WriteDemoGame();
  const std::vector<std::string> entries = SlotEntries(1);
  const ScriptResult imported = Import(1, WithEdits(ExportedDocument(1), {SampleEdits()[0]}).dump(), false, false);
  EXPECT_EQ(imported.status, 0);
  // The old value is the gold of the demo game's first player, so this text changes with the demo
  // game. One change in one record is told in the singular.
  EXPECT_EQ(imported.errors, "player.gold: 4812 -> 5000\nbrimlo: 1 field of 1 record changed in \"" + SavePath(1) +
                                 "\"; no backup was made\n");
  EXPECT_EQ(SlotEntries(1), entries);
  EXPECT_EQ(ExportedDocument(1)["player"]["gold"], 5000);
}

// ---------------------------------------------------------------------------
// Refused documents

std::string Refusal(const std::vector<std::string>& problems, std::size_t count) {
  // The count is given apart from the list because a refusal may count more problems than it
  // names. The line that tells how many were left out is not added here; a caller that needs it
  // puts it after this text.
  std::string text = "brimlo: the document was refused (" + std::to_string(count) +
                     (count == 1 ? " problem" : " problems") + "); nothing was written\n";
  for (const std::string& problem : problems) text += "  " + problem + "\n";
  return text;
}

TEST_F(ScriptingTest, ADocumentWithAProblemIsRefusedAndNothingIsWritten) {
  WriteDemoGame();
  const Json exported = ExportedDocument(1);
  // The positions are taken from the export, not written out, so the expected messages hold
  // wherever the demo game places its records.
  const std::int64_t playerAt = exported["player"]["at"];
  const std::int64_t firstItemAt = exported["items"][0]["at"];
  const std::string itemAt = std::to_string(firstItemAt);
  const std::string notAt = " of the save (it changed since the export, or the document is of another save)";
  // Ten values with the bracket left open: the case that uses it adds an eleventh and closes the
  // array, one more than the field takes.
  const std::string minusOne = "[-1,-1,-1,-1,-1,-1,-1,-1,-1,-1";
  struct Case {
    std::string pointer;        // where the exported document is changed; "" is the whole of it
    // Taking the key out is written as std::nullopt. A nullptr is a value, JSON's null, which is
    // put in the document and refused as such.
    std::optional<Json> value;  // what is put there; none: the key is taken out
    std::string problem;
  };
  // Each case must cause exactly one problem, since the check below expects a refusal that counts
  // 1 and names just this text. Numbers written with a fraction are refused even when they are
  // whole: 5000.0 is no integer, and 1.0 is neither the version nor the slot.
  const Case cases[] = {
      // Numbers within their field's type, and integers only.
      {"/items/3/quality", 70000, "items[3].quality: 70000 is outside 0 to 65535"},
      {"/items/3/quality", -1, "items[3].quality: -1 is outside 0 to 65535"},
      {"/player/gold", 2147483648LL, "player.gold: 2147483648 is outside -2147483648 to 2147483647"},
      {"/player/gold", -2147483649LL, "player.gold: -2147483649 is outside -2147483648 to 2147483647"},
      {"/player/gold", Json(std::numeric_limits<std::uint64_t>::max()),
       "player.gold: 18446744073709551615 is outside -2147483648 to 2147483647"},
      {"/player/strength", 32768, "player.strength: 32768 is outside -32768 to 32767"},
      {"/player/race", 256, "player.race: 256 is outside 0 to 255"},
      {"/player/fatigue", 65536, "player.fatigue: 65536 is outside 0 to 65535"},
      {"/player/skills/lockpicking", -32769, "player.skills.lockpicking: -32769 is outside -32768 to 32767"},
      {"/player/advantages/immunities", 300, "player.advantages.immunities: 300 is outside 0 to 255"},
      {"/player/minor_skills/5", -1, "player.minor_skills[5]: -1 is outside 0 to 255"},
      {"/items/0/enchantments/9", 2147483648LL,
       "items[0].enchantments[9]: 2147483648 is outside -2147483648 to 2147483647"},
      {"/monsters/2/max_hit_points", -32769, "monsters[2].max_hit_points: -32769 is outside -32768 to 32767"},
      {"/player/gold", 1.5, "player.gold: 1.5 is not an integer"},
      {"/player/gold", 5000.0, "player.gold: 5000.0 is not an integer"},
      {"/player/gold", "5000", "player.gold: \"5000\" is not an integer"},
      {"/player/gold", true, "player.gold: true is not an integer"},
      {"/player/gold", nullptr, "player.gold: null is not an integer"},
      {"/player/gold", Json::array({5000}), "player.gold: an array is not an integer"},
      {"/items/0/enchantments/0", "none", "items[0].enchantments[0]: \"none\" is not an integer"},
      // Texts.
      {"/player/name", 5, "player.name: 5 is not a text"},
      {"/player/name", std::string(21, 'A'),
       "player.name: \"" + std::string(21, 'A') + "\" is longer than 20 characters"},
      {"/monsters/0/name", std::string(21, 'B'),
       "monsters[0].name: \"" + std::string(21, 'B') + "\" is longer than 20 characters"},
      {"/items/0/name", std::string(33, 'C'),
       "items[0].name: \"" + std::string(33, 'C') + "\" is longer than 32 characters"},
      {"/player/class_name", "Fifteen letters", "player.class_name: \"Fifteen letters\" is longer than 14 characters"},
      {"/player/name", "", "player.name: a name may not be empty"},
      {"/items/0/name", "", "items[0].name: a name may not be empty"},
      {"/monsters/0/name", "", "monsters[0].name: a name may not be empty"},
      {"/player/name", "Lyra☺", "player.name: \"☺\" (byte 1) is not taken in a name"},
      {"/player/name", "Lyra⌂", "player.name: \"⌂\" (byte 127) is not taken in a name"},
      {"/player/name", "Çelia", "player.name: \"Ç\" (byte 128) is not taken in a name"},
      {"/player/name", "Lyra\u00A0Venn", "player.name: \"\u00A0\" (byte 255) is not taken in a name"},
      {"/player/name", std::string("Lyra\0", 5), "player.name: \"\\u0000\" (byte 0) is not taken in a name"},
      {"/player/class_name", "Mage\u00A0", "player.class_name: \"\u00A0\" (byte 255) is not taken in this field"},
      {"/player/class_name", "Mage\u263A", "player.class_name: \"☺\" (byte 1) is not taken in this field"},
      {"/player/class_name", "Mage€", "player.class_name: \"€\" is not a character of the DOS screen"},
      {"/items/0/name", "Sword \U0001F5E1", "items[0].name: \"\U0001F5E1\" is not a character of the DOS screen"},
      // Fields, and the shapes of arrays and objects.
      {"/player/bogus", 1, "player.bogus: there is no such field"},
      {"/player/number", 1, "player.number: there is no such field"},
      {"/items/0/qualty", 5, "items[0].qualty: there is no such field"},
      {"/player/skills/lockpickin", 5, "player.skills.lockpickin: there is no such field"},
      {"/player/advantages/resistance", 1, "player.advantages.resistance: there is no such field"},
      {"/player/skills", 5, "player.skills: 5 is not an object"},
      {"/player/primary_skills", Json::array({1, 2}),
       "player.primary_skills: an array of 2 values is not an array of 3 numbers"},
      {"/player/major_skills", Json::array({1}),
       "player.major_skills: an array of 1 value is not an array of 3 numbers"},
      {"/player/minor_skills", Json::array(),
       "player.minor_skills: an array of 0 values is not an array of 6 numbers"},
      {"/player/minor_skills", 3, "player.minor_skills: 3 is not an array of 6 numbers"},
      {"/items/0/enchantments", Json::parse(minusOne + ",-1]"),
       "items[0].enchantments: an array of 11 values is not an array of 10 numbers"},
      {"/bogus", 1, "bogus: there is no such field"},
      // A key that is no key of the document's own is quoted, so it cannot break the line or reach the terminal.
      {"/player/a\nb", 1, "player.\"a\\nb\": there is no such field"},
      {"/\u001b[2J", 1, "\"\\u001b[2J\": there is no such field"},
      {"/player/skills/Medical", 1, "player.skills.\"Medical\": there is no such field"},
      // The document's header.
      {"/format", "brimlo", "format: \"brimlo\" is not \"brimlo-save\""},
      {"/format", std::nullopt, "format: missing; a document of this program has \"format\": \"brimlo-save\""},
      {"/version", std::nullopt, "version: missing; this program reads version 1"},
      {"/version", 2, "version: 2 is not a version this program reads (1)"},
      {"/version", "1", "version: \"1\" is not a version this program reads (1)"},
      {"/version", 1.0, "version: 1.0 is not a version this program reads (1)"},
      {"/slot", 2, "slot: 2 is not the slot imported into (1)"},
      {"/slot", "1", "slot: \"1\" is not the slot imported into (1)"},
      {"/slot", 1.0, "slot: 1.0 is not the slot imported into (1)"},
      // Which record each object is.
      {"/player/at", std::nullopt, "player.at: missing; every record names where it is"},
      {"/items/2/at", std::nullopt, "items[2].at: missing; every record names where it is"},
      {"/player/at", playerAt + 1,
       "player.at: the player's record is at byte " + std::to_string(playerAt) + ", not at byte " +
           std::to_string(playerAt + 1)},
      {"/items/0/at", 1, "items[0].at: no item is at byte 1" + notAt},
      {"/monsters/0/at", firstItemAt, "monsters[0].at: no monster is at byte " + itemAt + notAt},
      {"/items/1/at", firstItemAt, "items[1].at: the item at byte " + itemAt + " is given twice (items[0] too)"},
      {"/items/0/at", itemAt, "items[0].at: \"" + itemAt + "\" is not an integer"},
      {"/items/0/at", 2147483648LL, "items[0].at: 2147483648 is outside -2147483648 to 2147483647"},
      // The document's shape.
      {"", 5, "the document is 5, not an object"},
      {"", Json::array(), "the document is an array, not an object"},
      {"", "brimlo-save", "the document is \"brimlo-save\", not an object"},
      {"/player", Json::array(), "player: an array is not an object"},
      {"/items", Json::object(), "items: an object is not an array"},
      {"/items/0", 5, "items[0]: 5 is not an object"},
      {"/monsters", "none", "monsters: \"none\" is not an array"},
  };
  const Bytes original = SaveBytes(1);
  const std::vector<std::string> entries = SlotEntries(1);
  // Also checks that the save and its directory are as they were before the first case. No refused
  // import writes, so all cases can share one game directory.
  const auto expectRefused = [&](const std::string& document, const std::string& problem) {
    const ScriptResult result = Import(1, document);
    EXPECT_EQ(result.status, kRefusedExitStatus);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, Refusal({problem}, 1));
    EXPECT_EQ(SaveBytes(1), original);
    EXPECT_EQ(SlotEntries(1), entries) << "no backup";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer + " " + (c.value ? c.value->dump() : "taken out"));
    // Each case starts from a fresh copy, so the problem of one does not carry over into the next.
    Json document = exported;
    const Json::json_pointer pointer(c.pointer);
    if (c.value) {
      document[pointer] = *c.value;
    } else {
      // Splits the pointer into the object that holds the key and the key itself: "/items/2/at"
      // takes "at" out of "/items/2". This works for the keys of objects, not for the elements of
      // an array.
      document[pointer.parent_pointer()].erase(pointer.back());
    }
    expectRefused(document.dump(2), c.problem);
  }

  // Texts that are no JSON, or give a key twice: the player's gold is on
  // line `line`, indented by four spaces.
  const std::string text = exported.dump(2);
  // The first "gold" in the text is the player's, as the player comes before the items and
  // monsters. goldEnd is the start of the line after it.
  const std::size_t gold = text.find("\"gold\"");
  const std::size_t goldEnd = text.find('\n', gold) + 1;
  // Lines count from 1, so the line feeds before the key give its line number less one.
  const auto goldLine = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(gold), '\n') + 1;
  const std::string line = "line " + std::to_string(goldLine);
  const std::string next = "line " + std::to_string(goldLine + 1);
  const std::string rest = text.substr(goldEnd);
  // The columns come from these texts, at the last character of what is refused. After four spaces
  // the key fills columns 5 to 10. Without the colon, 5000 then fills 12 to 15. With it, 5000 ends
  // at 16 and the second "gold" fills 19 to 24. The last text stops after the comma and line feed,
  // so the parser still wants a key at the start of the next line.
  const std::pair<std::string, std::string> malformed[] = {
      {text.substr(0, gold) + "\"gold\" 5000,\n" + rest,
       line + ", column 15: syntax error while parsing object separator - unexpected number literal; expected ':'"},
      {text.substr(0, gold) + "\"gold\": 5000, \"gold\": 6000,\n" + rest,
       line + ", column 24: the key \"gold\" is given twice in one object"},
      {text.substr(0, goldEnd),
       next + ", column 1: syntax error while parsing object key - unexpected end of input; expected string literal"},
  };
  for (const auto& [document, problem] : malformed) {
    SCOPED_TRACE(problem);
    expectRefused(document, problem);
  }
}

// Every problem of a document is counted, and the first 20 are told.
TEST_F(ScriptingTest, ARefusalTellsTheFirstTwentyProblemsAndCountsTheRest) {
  WriteDemoGame();
  const Json exported = ExportedDocument(1);
  const Bytes original = SaveBytes(1);
  // Below the limit, at it, one past it, where the last line is in the singular, and well past it.
  // The slot must have more than 21 items for the last count to be a case of its own. The literals
  // are std::size_t because a braced list needs one type throughout.
  for (const std::size_t count : {std::size_t{2}, std::size_t{20}, std::size_t{21}, exported["items"].size()}) {
    SCOPED_TRACE(count);
    Json document = exported;
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < count; ++i) {
      // One field out of range in each item makes one problem each, so the number of items changed
      // is the number of problems expected.
      document["items"][i]["quality"] = 70000;
      if (i < 20) problems.push_back("items[" + std::to_string(i) + "].quality: 70000 is outside 0 to 65535");
    }
    std::string expected = Refusal(problems, count);
    if (count == 21) expected += "  and 1 problem more\n";
    if (count > 21) expected += "  and " + std::to_string(count - 20) + " problems more\n";
    const ScriptResult result = Import(1, document.dump());
    EXPECT_EQ(result.status, kRefusedExitStatus);
    EXPECT_EQ(result.errors, expected);
    EXPECT_EQ(SaveBytes(1), original);
  }
}

// A slot without a save, or whose save holds no player, has no document.
TEST_F(ScriptingTest, ASlotWithoutASaveOrAPlayerIsRefused) {
  WriteDemoGame();  // slots 1 to 5
  // This document names slot 1 but is imported into slot 6 below. The message expected is about
  // the save, not the slot, so the save is looked for before the document's header is judged.
  const std::string document = ExportedDocument(1).dump();
  // Where no file is found, the message gives the path in lower case. For a save that is there,
  // the second half of the test expects the name as it is on the disk.
  const std::string noSave = "brimlo: slot 6 holds no save: \"" + dir_.Path() +
                             "save5/savetree.dat\" is missing or is not a file\n";
  for (const ScriptResult& result : {Export(6), Import(6, document)}) {
    EXPECT_EQ(result.status, kRefusedExitStatus);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, noSave);
  }
  EXPECT_EQ(DirectoryEntries(dir_.Path()).size(), 5u) << "nothing made";

  const Bytes noPlayer(20000, 0x11);
  // Added only after the checks above, which need slot 6 to be empty.
  const int slot = AddSave(noPlayer);  // slot 6
  const std::string refusal = "brimlo: no player record was found in \"" + SavePath(slot) + "\"\n";
  for (const ScriptResult& result : {Export(slot), Import(slot, document)}) {
    EXPECT_EQ(result.status, kRefusedExitStatus);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, refusal);
  }
  EXPECT_EQ(SaveBytes(slot), noPlayer);
  EXPECT_EQ(SlotEntries(slot), std::vector<std::string>{"SAVETREE.DAT"});
}

// The glyphs of bytes 128 to 254, as the screen shows them.
const std::string kHighGlyphs =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■";

// Texts as a save may hold them, with bytes a changed text may not take:
// the class names of the player and nine monsters hold bytes 128 to 254
// between them, another's starts with byte 0 and holds byte 255, and an
// item's name runs on past the twenty characters the item search reads with
// control bytes and 255. They are written as their glyphs and read back as
// they were; a class name changed to "Ça" is written as the DOS bytes.
TEST_F(ScriptingTest, TextsOfAnyBytesAreReadBackAsTheyWereAndWrittenAsDosBytes) {
  constexpr RecordOffset kPlayerAt = 5000;
  // The player is at 5000, the ten monsters at 8000 to 17000 in steps of 1000, and the item at
  // 20000, so no record overlaps another in the 40000 bytes.
  SaveBuilder builder(40000);
  std::string high;
  for (int byte = 128; byte <= 254; ++byte) high += static_cast<char>(byte);
  CharacterRecord player = MakeSampleCharacter();
  player.className = high.substr(0, 14);
  builder.Character(kPlayerAt, player);
  for (std::size_t k = 0; k < 10; ++k) {
    // The 127 bytes from 128 to 254 are dealt out fourteen at a time: the player has the first
    // fourteen, and monster k starts at 14 * (k + 1). The ninth, k = 8, starts at 126 and gets the
    // one byte left, as substr stops at the end. The tenth name is given with its length because
    // it begins with a zero, where a plain literal would end.
    CharacterRecord monster = MakeSampleCharacter(static_cast<std::uint32_t>(k + 1));
    monster.className = k < 9 ? high.substr(14 * (k + 1), 14) : std::string("\0Ab\xFF", 4);
    builder.Character(8000 + 1000 * k, monster, kMonsterTrigger);
  }
  ItemFields item;
  item.name = "Longsword of the Old Kings\x01\x0A\x7F\xFF";
  builder.Item(20000, item);
  const Bytes original = builder.Data();
  const int slot = AddSave(original);

  const ScriptResult exported = Export(slot);
  ASSERT_EQ(exported.status, 0) << exported.errors;
  // Looks at the text before it is parsed: byte 0 must be written as a JSON escape, byte 255 as
  // the no-break space itself.
  EXPECT_NE(exported.output.find("\"class_name\": \"\\u0000Ab\u00A0\",\n"), std::string::npos);
  const Json document = Parsed(exported.output);
  // Joined in the order they were dealt out, the ten class names must give the glyphs of bytes 128
  // to 254 in order, so this one comparison covers each of them.
  std::string classes = document["player"]["class_name"];
  for (std::size_t k = 0; k < 9; ++k) classes += document["monsters"][k]["class_name"].get<std::string>();
  EXPECT_EQ(classes, kHighGlyphs);
  // Five bytes, not four: the no-break space takes two in UTF-8.
  EXPECT_EQ(document["monsters"][9]["class_name"], std::string("\0Ab\u00A0", 5));
  EXPECT_EQ(document["items"][0]["name"], "Longsword of the Old Kings☺◙⌂\u00A0");
  EXPECT_EQ(Import(slot, exported.output).errors, NothingChanged(slot));
  EXPECT_EQ(SaveBytes(slot), original);

  Json changed = document;
  changed["player"]["class_name"] = "Ça";
  const ScriptResult imported = Import(slot, changed.dump());
  EXPECT_EQ(imported.status, 0);
  // The old class name is bytes 128 to 141, and "Ä" is the glyph of byte 142, so the glyphs before
  // it are the fourteen of that name.
  EXPECT_EQ(imported.errors, "player.class_name: \"" + kHighGlyphs.substr(0, kHighGlyphs.find("Ä")) +
                                 "\" -> \"Ça\"\n" + Changed(slot, "1 field of 1 record"));
  Bytes expected = original;
  // The expected save is the original with just this field replaced, so a byte written anywhere
  // else fails the comparison. The old name filled all fourteen bytes, so the rest of the field
  // must be cleared too: two characters and one zero would leave eleven old bytes behind.
  const auto classAt = static_cast<std::size_t>(kPlayerAt + kCharacterClassOffset);
  const Bytes written = {0x80, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // padded to the field's 14, and its end
  std::copy(written.begin(), written.end(), expected.begin() + static_cast<std::ptrdiff_t>(classAt));
  EXPECT_EQ(SaveBytes(slot), expected);
}

TEST_F(ScriptingTest, ReadDocumentReadsAFileWholeAndFailsOnWhatIsNoFile) {
  const std::string text = std::string(200000, ' ') + "{}";  // more than one read takes
  dir_.WriteFile("edits.json", text);
  // The text comes back as it is in the file, leading spaces included; nothing is parsed here.
  EXPECT_EQ(ReadDocument(SystemHost(), dir_.Path() + "edits.json"), text);

  const std::string missing = dir_.Path() + "missing.json";
  // Written out as a try block because the error's code and place are both checked. If nothing is
  // thrown, the line after the call fails the test.
  try {
    ReadDocument(SystemHost(), missing);
    ADD_FAILURE() << "a missing file was read";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kFileNotFound);
    // Only the start is compared; what stands in the parentheses is left open.
    EXPECT_TRUE(error.place.starts_with("Open of \"" + missing + "\" (")) << error.place;
  }
#if !defined(_WIN32)  // POSIX-only: Windows opens no directory for reading
  const std::string folder = dir_.Path() + "folder";
  dir_.MakeDirectory("folder");
  try {
    // The expected place names a byte of the read, not an open as for the missing file: here a
    // directory can be opened for reading, and it is refused afterwards for not being a regular
    // file.
    ReadDocument(SystemHost(), folder);
    ADD_FAILURE() << "a directory was read";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kAccessDenied);
    EXPECT_EQ(error.place,
              "ReadDocument of \"" + folder + "\", byte 0 (not a regular file; give - to read standard input)");
  }
#endif
}

}  // namespace
}  // namespace brimlo::test
