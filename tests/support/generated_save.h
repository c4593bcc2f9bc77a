#pragma once
// Realistic SAVETREE.DAT files made to order, for the demo game, the tests
// and the benchmarks, and the checks that they hold what they promise. The
// records in them are written with SaveBuilder, never with the program's
// stores.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "save_bytes.h"
#include "savefile/character_record.h"
#include "savefile/item_record.h"

namespace brimlo::test {

/// A plausible player character ("Lyra Venn", a Spellsword, when seed is 0;
/// other seeds pick other names, classes and values in the game's ranges).
CharacterRecord MakeSampleCharacter(std::uint32_t seed = 0);

/// The record a load gives for an item laid out from fields, with ownerTag
/// (the trigger byte before it).
ItemRecord ItemRecordOf(const ItemFields& fields, std::uint8_t ownerTag);

/// The fields of record, ownerTag aside, for SaveBuilder::Item and for
/// comparing a loaded record with the fields a test wrote.
ItemFields FieldsOf(const ItemRecord& record);

/// What GenerateSave puts in a file.
struct SaveRecipe {
  std::uint32_t seed = 1;
  std::size_t targetSize = 300 * 1024;
  /// Needs a name of 1 to 20 printable characters and a class of at most 14.
  CharacterRecord player = MakeSampleCharacter();
  std::uint8_t playerTrigger = kPlayerTrigger;  // or kPlayerTriggerAlt
  int ownedItems = 30;
  int shelfItems = 10;
  int monsters = 5;
  /// Puts the player record within the last 64 KiB before the player scan's
  /// bound (file size - 3000), so a scan for it reads nearly the whole file.
  bool playerNearEnd = false;
  /// Runs CheckGeneratedSave on the result and throws std::logic_error when
  /// a guarantee does not hold.
  bool verify = false;
};

/// A generated save and where its records are. The anchor lists are in
/// ascending order; items, itemTriggers and monsters run parallel to them.
struct GeneratedSave {
  std::vector<std::uint8_t> bytes;
  RecordOffset playerAnchor = 0;
  std::vector<RecordOffset> itemAnchors;
  std::vector<RecordOffset> monsterAnchors;
  std::vector<ItemFields> items;
  std::vector<std::uint8_t> itemTriggers;  // 0x34 owned, 0x2B on a shelf
  std::vector<CharacterRecord> monsters;
};

/// A realistic SAVETREE.DAT: a 19-byte header, then records one after
/// another, each a 32-bit little-endian length (not counting itself) and a
/// one-byte type; zero-length records end the four sections (town; character,
/// monster and item records; quests; dungeon information), the last one
/// ending the file. Filler holds small numbers, zeros, minute counts, names,
/// and near misses of the patterns (a trigger and three zeros followed by a
/// control byte, a 0x80 or 0x0A in the name, 2F 00 00 01, ...).
///
/// Deterministic for a recipe. Guarantees: the file is targetSize bytes; the
/// first player pattern match at positions 0 to size - 3000 is the player's
/// trigger, with an anchor of 216 or more; every item and monster pattern
/// match anywhere in the file is a listed anchor, each with its trigger at or
/// before size - 700; item and monster records lie after the player record
/// and apart from each other, each monster a full character record (216
/// bytes before its anchor, 612 after), each item the 107-byte item layout.
/// Throws std::invalid_argument when the recipe cannot be met (a target too
/// small for its records, a name the pattern cannot match). A 256 MiB save
/// takes a second or two.
GeneratedSave GenerateSave(const SaveRecipe& recipe);

/// The trigger positions p from 0 to lastTrigger (clipped to size - 24) where
/// byte p is one of triggers, bytes p + 1 to p + 3 are zero, byte p + 4 is
/// printable (0x20 to 0x7E) and bytes p + 5 to p + 23 are printable or zero.
/// A plain byte-by-byte test, kept apart from the program's scanner.
std::vector<RecordOffset> FindPatternTriggers(const std::vector<std::uint8_t>& bytes,
                                              std::initializer_list<std::uint8_t> triggers,
                                              std::size_t lastTrigger = SIZE_MAX);

/// Checks every guarantee GenerateSave makes for recipe on save, and the
/// chain of records from the header to the end of the file. Returns an empty
/// string when all hold, otherwise what is wrong.
std::string CheckGeneratedSave(const SaveRecipe& recipe, const GeneratedSave& save);

}  // namespace brimlo::test
