// libFuzzer target for "brimlo import": the input, whatever its bytes, is
// the document, imported (RunImport, no backup) into slot 1 of a game
// directory whose save is laid anew before each run from one small fixed
// save (a player, items and monsters apart from one another in filler of
// bytes 0x80 to 0xFF). Every run ends in one of two ways:
//   - refused: status 1, "brimlo: the document was refused (N problems);
//     nothing was written" and the problems ApplyDocument finds, at least
//     one, each after two spaces; the records unedited, the save byte for
//     byte as it was;
//   - imported: status 0, and the save is the fixed save with each record
//     the document changed laid at its anchor (ApplyDocument's edits of the
//     records found in it), nothing else: no byte outside the bytes the
//     records' fields cover differs, and each record loaded from the file is
//     the record as edited. The same document read into the records as
//     edited then changes nothing and finds no problem.
// No exception may escape, and no runtime error may end a run: the disk
// does not fail here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/runtime_error.h"
#include "fuzz_support.h"
#include "generated_save.h"
#include "record_spans.h"
#include "save_bytes.h"
#include "savefile/character_record.h"
#include "savefile/host.h"
#include "savefile/item_record.h"
#include "savefile/save.h"
#include "shell/save_document.h"
#include "shell/scripting.h"
#include "temp_game_directory.h"

namespace brimlo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using fuzz::Violated;

constexpr const char* kSavePath = "SAVE0/SAVETREE.DAT";
constexpr std::size_t kSaveSize = 12 * 1024;
constexpr RecordOffset kPlayerAnchor = 3000;
constexpr RecordOffset kItemAnchors[] = {1024, 1200, 1400, 1600, 1800};
constexpr RecordOffset kMonsterAnchors[] = {5000, 7000};

// The fixed save: texts of every kind the import must take back as loaded
// (an item name with glyphs past its 20th character, a class with glyphs),
// numbers at the ends of their ranges.
Bytes MakeFixedSave() {
  test::SaveBuilder save(kSaveSize);
  Bytes& bytes = save.Data();
  std::uint32_t random = 0x5EED;
  for (std::uint8_t& byte : bytes) {
    random = random * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(0x80 | (random >> 24));
  }
  save.Character(kPlayerAnchor, test::MakeSampleCharacter(), test::kPlayerTrigger);
  CharacterRecord rat = test::MakeSampleCharacter(3);
  rat.name = "Rat King";
  rat.className = "Ma\x82gicien \xB0\xFE";
  rat.gold = -2147483647 - 1;
  save.Character(kMonsterAnchors[0], rat, test::kMonsterTrigger);
  save.Character(kMonsterAnchors[1], test::MakeSampleCharacter(9), test::kMonsterTrigger);

  test::ItemFields sword;
  sword.name = "Silver Longsword";
  sword.itemClass = 2;
  sword.itemSubtype = 5;
  sword.itemValue = 300;
  sword.quality = 70;
  sword.maxQuality = 120;
  save.Item(kItemAnchors[0], sword, test::kOwnedItemTrigger);
  test::ItemFields ring;
  ring.name = "Ring of the Northern Sky \x82\xE9\xFF";
  ring.itemClass = 4;
  ring.itemValue = -1;
  ring.quality = 65535;
  ring.maxQuality = 65535;
  ring.enchantments = {0x00010002, 7, -1, 2147483647, -1, -1, -1, -1, -1, 0};
  save.Item(kItemAnchors[1], ring, test::kShelfItemTrigger);
  test::ItemFields gold;
  gold.name = "G";
  gold.itemClass = 16;
  gold.weight = -32768;
  gold.enchantPoints = 32767;
  gold.idByte = 255;
  save.Item(kItemAnchors[2], gold, test::kOwnedItemTrigger);
  for (const RecordOffset anchor : {kItemAnchors[3], kItemAnchors[4]}) {
    test::ItemFields plain;
    plain.name = "Iron Dagger";
    plain.itemClass = 2;
    plain.quality = plain.maxQuality = static_cast<std::uint16_t>(anchor / 100);
    save.Item(anchor, plain, anchor == kItemAnchors[3] ? test::kShelfItemTrigger : test::kOwnedItemTrigger);
  }
  return bytes;
}

template <typename Record>
void MarkFields(std::vector<bool>& field, RecordOffset anchor, const Record& record) {
  for (const ByteSpan& span : test::SpansOf(anchor, record)) {
    for (RecordOffset at = span.from; at < span.to; ++at) field.at(static_cast<std::size_t>(at)) = true;
  }
}

// The game directory, the fixed save its slot 1 holds before each run, and
// the records a search of it finds.
struct Fixture {
  Fixture() {
    directory.WriteFile(kSavePath, save);
    directory.WriteFile("SAVE0/SAVENAME.TXT", std::string_view("Fuzzed\0", 7));
    Save found(directory.Path() + kSavePath, SystemHost(), false);
    std::optional<FoundPlayer> player = found.FindPlayer({});
    ItemList items = found.FindItems({});
    MonsterList monsters = found.FindMonsters({});
    // The save must be found as it was laid out, else every run would test
    // another save than the one described above.
    FUZZ_CHECK(player && player->anchor == kPlayerAnchor, "the fixed save's player is not found");
    FUZZ_CHECK(FoundRecordCount(items) == static_cast<std::int32_t>(std::size(kItemAnchors)),
               "the fixed save's items are not found");
    FUZZ_CHECK(FoundRecordCount(monsters) == static_cast<std::int32_t>(std::size(kMonsterAnchors)),
               "the fixed save's monsters are not found");
    records.emplace(SaveRecords{1, "Fuzzed", std::move(*player), std::move(items), std::move(monsters)});
  }

  test::TempGameDirectory directory;
  Bytes save = MakeFixedSave();
  std::optional<SaveRecords> records;
};

const Fixture& TheFixture() {
  static const Fixture fixture;
  return fixture;
}

// Calls visit(anchor, record) for each record of the save: the items, the
// monsters, then the player.
template <typename Visit>
void ForEachRecord(const SaveRecords& records, Visit visit) {
  const auto each = [&](const auto& list) {
    for (const auto& node : list.nodes) {
      if (node.key != kFoundRecordHeadKey && node.key != kFoundRecordTailKey) visit(node.key, node.record);
    }
  };
  each(records.items);
  each(records.monsters);
  visit(records.player.anchor, records.player.record);
}

template <typename Record>
void LayRecord(Bytes& bytes, RecordOffset anchor, const Record& record) {
  FileStretch whole{std::span<std::uint8_t>(bytes), 0};
  if constexpr (std::is_same_v<Record, ItemRecord>) {
    LayItemRecord(whole, anchor, record);
  } else {
    LayCharacterRecord(whole, anchor, record);
  }
}

template <typename Record>
std::optional<Record> LoadRecord(const Bytes& bytes, RecordOffset anchor) {
  const FileBytes whole{std::span<const std::uint8_t>(bytes), 0, true};
  if constexpr (std::is_same_v<Record, ItemRecord>) {
    return LoadItemRecord(whole, anchor);
  } else {
    return LoadCharacterRecord(whole, anchor);
  }
}

// The save with the changed records laid into it, the bytes their fields
// cover (as loaded and as edited) marked in field.
template <typename Record>
void Expect(Bytes& expected, std::vector<bool>& field, RecordOffset anchor, const KeptRecord<Record>& record) {
  MarkFields(field, anchor, record.Loaded());
  MarkFields(field, anchor, record.Shown());
  if (record.Changed()) LayRecord(expected, anchor, record.Shown());
}

template <typename Record>
void CheckStored(const Bytes& file, RecordOffset anchor, const KeptRecord<Record>& record) {
  std::optional<Record> stored = LoadRecord<Record>(file, anchor);
  FUZZ_CHECK(stored.has_value(), "a record of the imported save cannot be loaded");
  if constexpr (std::is_same_v<Record, ItemRecord>) stored->ownerTag = record.Shown().ownerTag;
  FUZZ_CHECK(*stored == record.Shown(), "a record of the imported save is not the record as edited");
}

void CheckRefused(std::string_view document, const ScriptResult& result, const Bytes& file, const Fixture& fixture) {
  FUZZ_CHECK(result.output.empty(), "a refused import printed on standard output");
  FUZZ_CHECK(file == fixture.save, "a refused import changed the save");
  SaveRecords records = *fixture.records;
  const DocumentEdits edits = ApplyDocument(document, records);
  FUZZ_CHECK(edits.problemCount > 0 && !edits.problems.empty(), "a refused document has no problem");
  FUZZ_CHECK(edits.problems.size() == std::min(edits.problemCount, kShownProblems), "a refusal shows too few problems");
  FUZZ_CHECK(edits.changes.empty() && edits.changedRecords == 0, "a refused document tells changes");
  ForEachRecord(records, [](RecordOffset, const auto& record) {
    FUZZ_CHECK(!record.Changed(), "a refused document changed a record");
  });
  std::string told = "brimlo: the document was refused (" + std::to_string(edits.problemCount) +
                     (edits.problemCount == 1 ? " problem" : " problems") + "); nothing was written\n";
  for (const std::string& problem : edits.problems) {
    FUZZ_CHECK(!problem.empty(), "a problem without its text");
    told += "  " + PrintableText(problem) + "\n";
  }
  if (edits.problemCount > edits.problems.size()) {
    const std::size_t more = edits.problemCount - edits.problems.size();
    told += "  and " + std::to_string(more) + (more == 1 ? " problem" : " problems") + " more\n";
  }
  FUZZ_CHECK(result.errors == told, "a refusal does not tell its document's problems");
  FUZZ_CHECK(std::none_of(result.errors.begin(), result.errors.end(),
                          [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7F; }),
             "a refusal prints a control character");
}

void CheckImported(std::string_view document, const ScriptResult& result, const Bytes& file, const Fixture& fixture) {
  FUZZ_CHECK(result.output.empty(), "an import printed on standard output");
  SaveRecords records = *fixture.records;
  const DocumentEdits edits = ApplyDocument(document, records);
  FUZZ_CHECK(edits.problemCount == 0 && edits.problems.empty(), "an imported document has problems");
  std::size_t lines = 0;
  for (const char c : result.errors) lines += c == '\n' ? 1 : 0;
  FUZZ_CHECK(lines == edits.changes.size() + 1, "an import told other changes than its document makes");
  if (edits.changes.empty()) {
    FUZZ_CHECK(result.errors.find("the document changes nothing") != std::string::npos,
               "an import that changed nothing did not say so");
    FUZZ_CHECK(file == fixture.save, "an import that changed nothing wrote into the save");
  }

  Bytes expected = fixture.save;
  std::vector<bool> field(fixture.save.size(), false);
  ForEachRecord(records, [&](RecordOffset anchor, const auto& record) { Expect(expected, field, anchor, record); });
  FUZZ_CHECK(file.size() == fixture.save.size(), "an import changed the save's size");
  for (std::size_t at = 0; at < file.size(); ++at) {
    if (!field[at]) FUZZ_CHECK(file[at] == fixture.save[at], "an import wrote outside the records' fields");
  }
  FUZZ_CHECK(file == expected, "an import left other bytes than its records' edits");
  ForEachRecord(records, [&](RecordOffset anchor, const auto& record) { CheckStored(file, anchor, record); });

  // Read in once, the document has nothing more to change.
  const DocumentEdits again = ApplyDocument(document, records);
  FUZZ_CHECK(again.problemCount == 0 && again.changes.empty(), "a document read in twice changes more the second time");
}

void RunOne(std::string_view document) {
  const Fixture& fixture = TheFixture();
  fixture.directory.WriteFile(kSavePath, fixture.save);
  const int descriptors = fuzz::OpenDescriptorCount();
  ScriptOptions options;
  options.gameDirectory = fixture.directory.Path();
  options.slot = 1;
  options.backUp = false;
  ScriptResult result;
  try {
    result = RunImport(SystemHost(), options, std::string(document));
  } catch (const RuntimeError& error) {
    std::fprintf(stderr, "import_fuzz: %s\n", RuntimeErrorMessage(error).c_str());
    Violated("an import ended with a runtime error");
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "import_fuzz: escaped: %s\n", failure.what());
    Violated("an exception escaped the import");
  }
  FUZZ_CHECK(fuzz::OpenDescriptorCount() == descriptors, "an import left a file open");
  const Bytes file = fixture.directory.ReadFile(kSavePath);
  FUZZ_CHECK(test::DirectoryEntries(fixture.directory.Path() + "SAVE0").size() == 2,
             "an import without backup left a file beside the save");
  if (result.status == kRefusedExitStatus) {
    CheckRefused(document, result, file, fixture);
  } else {
    FUZZ_CHECK(result.status == 0, "an import ended with a status other than 0 or 1");
    CheckImported(document, result, file, fixture);
  }
}

}  // namespace
}  // namespace brimlo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brimlo::RunOne(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
