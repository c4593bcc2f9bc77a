#pragma once
// Game directories and SAVETREE.DAT files made to order, for the demo game,
// the tests and the benchmarks. Byte layouts are written out here on their
// own, independent of the program's loaders, so tests can hold one against
// the other.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "savefile/character_record.h"
#include "savefile/save_file.h"

namespace brimlo::test {

/// A fresh temporary game directory (mkdtemp under $TMPDIR or /tmp), removed
/// with everything in it when destroyed, even where a test took away write
/// permission. Failures throw std::runtime_error naming the path.
class TempGameDirectory {
 public:
  TempGameDirectory();
  ~TempGameDirectory();
  TempGameDirectory(const TempGameDirectory&) = delete;
  TempGameDirectory& operator=(const TempGameDirectory&) = delete;

  /// The absolute path of the directory, ending in '/'.
  const std::string& Path() const { return path_; }
  /// Writes bytes to Path() + relative (e.g. "SAVE0/SAVETREE.DAT"), replacing
  /// any file there and creating the parent directories.
  void WriteFile(const std::string& relative, const std::vector<std::uint8_t>& bytes) const;
  void WriteFile(const std::string& relative, std::string_view bytes) const;
  /// The whole content of Path() + relative.
  std::vector<std::uint8_t> ReadFile(const std::string& relative) const;
  /// Creates Path() + relative and its parents; an existing directory is fine.
  void MakeDirectory(const std::string& relative) const;

 private:
  std::string path_;
};

/// The editable fields of one item record, plus the unnamed fields between
/// them that the program writes back as read.
struct ItemFields {
  std::string name;                 // +0, a 32-byte field
  std::int16_t itemClass = 0;       // +32
  std::int16_t itemSubtype = 0;     // +34
  std::int32_t itemValue = 0;       // +36
  std::uint16_t word40 = 0;         // +40, unnamed
  std::uint8_t idByte = 0;          // +42
  std::uint8_t byte43 = 0;          // +43, unnamed
  std::uint16_t quality = 0;        // +44
  std::uint16_t maxQuality = 0;     // +46
  std::uint16_t word48 = 0;         // +48, unnamed
  std::uint8_t pictureIndex = 0;    // +50
  std::uint8_t pictureGroup = 0;    // +51
  std::uint16_t word52 = 0;         // +52, unnamed
  std::uint8_t material = 0;        // +54
  std::uint8_t armorType = 0;       // +55
  std::uint8_t color = 0;           // +56
  std::int16_t weight = 0;          // +57
  std::uint16_t word59 = 0;         // +59, unnamed
  std::int16_t enchantPoints = 0;   // +61
  std::int32_t long63 = 0;          // +63, unnamed
  std::array<std::int32_t, 10> enchantments{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // +67 + 4k

  bool operator==(const ItemFields&) const = default;
};

/// Trigger bytes of the three record patterns.
inline constexpr std::uint8_t kPlayerTrigger = 0x04;
inline constexpr std::uint8_t kPlayerTriggerAlt = 0x6A;
inline constexpr std::uint8_t kOwnedItemTrigger = 0x34;
inline constexpr std::uint8_t kShelfItemTrigger = 0x2B;
inline constexpr std::uint8_t kMonsterTrigger = 0x2F;

/// The bytes of a save file being made: plain byte poking at chosen offsets.
/// Numbers are little-endian. A write that would reach outside the size given
/// at construction throws std::out_of_range.
class SaveBuilder {
 public:
  explicit SaveBuilder(std::size_t size, std::uint8_t fill = 0);

  SaveBuilder& Byte(std::size_t at, std::uint8_t v);
  SaveBuilder& Word(std::size_t at, std::uint16_t v);
  SaveBuilder& Long(std::size_t at, std::int32_t v);
  /// The bytes as they are, no terminator.
  SaveBuilder& Bytes(std::size_t at, std::string_view bytes);
  /// A player, monster or item pattern: the trigger at anchor - 4, three zero
  /// bytes, then the name followed by zero bytes up to and including
  /// anchor + 20 (21 bytes, as a character record's name is written) or, for
  /// the item triggers 0x34 and 0x2B, to the end of the 32-byte name field
  /// (anchor + 31). A longer name is written whole with no zero after it.
  SaveBuilder& Pattern(std::size_t anchor, std::uint8_t trigger, std::string_view name);
  /// Every field of the record at its offset from anchor (locations at -216,
  /// name at +0 padded with zeros to +20, class at +588 padded to +602, and
  /// the rest), written in the order the program stores them, so a later
  /// field wins where an over-long text runs into it. Also the trigger and
  /// three zeros at anchor - 4 (0x04 for the player, 0x2F for a monster).
  SaveBuilder& Character(std::size_t anchor, const CharacterRecord& record, std::uint8_t trigger = kPlayerTrigger);
  /// An item record: the trigger and three zeros at anchor - 4 (0x34 owned,
  /// 0x2B on a shelf), the name padded with zeros to the 32-byte field, then
  /// every field from +32 to +106.
  SaveBuilder& Item(std::size_t anchor, const ItemFields& item, std::uint8_t trigger = kOwnedItemTrigger);

  const std::vector<std::uint8_t>& Data() const { return bytes_; }
  std::vector<std::uint8_t>& Data() { return bytes_; }

 private:
  std::uint8_t* At(std::size_t at, std::size_t count);
  std::vector<std::uint8_t> bytes_;
};

/// A plausible player character ("Lyra Venn", a Spellsword, when seed is 0;
/// other seeds pick other names, classes and values in the game's ranges).
CharacterRecord MakeSampleCharacter(std::uint32_t seed = 0);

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

/// One slot directory of a game directory.
struct SlotFiles {
  std::string directory;                           // e.g. "SAVE0" or "save3"
  std::optional<std::string> saveName;             // written with one zero byte after it
  std::optional<std::vector<std::uint8_t>> saveTree;
  std::string saveNameFile = "SAVENAME.TXT";
  std::string saveTreeFile = "SAVETREE.DAT";
};

/// Writes a game directory: creates gameDirectory if needed, then each slot
/// directory with the files it is given (a slot with neither file is an empty
/// directory). Throws std::runtime_error naming the path on any failure.
void WriteGameDirectory(const std::string& gameDirectory, const std::vector<SlotFiles>& slots);

/// One slot of the bundled demo game, and who plays in it.
struct DemoGameSlot {
  SlotFiles files;
  std::string playerName;
  std::string className;
};

/// The bundled demo game's slots, the same bytes on every call: save0 to
/// save3 named saves of a few hundred KiB with a player, owned and shelf
/// items and monsters (save3 with lower-case names, as a game on a
/// case-sensitive disk may have them), save4 a save without SAVENAME.TXT.
/// There is no save5.
std::vector<DemoGameSlot> MakeDemoGameSlots();

}  // namespace brimlo::test
