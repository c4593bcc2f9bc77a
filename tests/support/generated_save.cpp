/*
 * Builds a synthetic save in memory from a recipe and can then check it against its own record
 * lists. GenerateSave settles the section and gap sizes first, writes header, filler and records
 * front to back through one SaveWriter, breaks accidental pattern matches, and runs
 * CheckGeneratedSave if asked. Within one call, layout, filler and sample values share one seeded
 * Random, so the order of the draws is part of the result. Records are located by anchors, four
 * bytes past their trigger. Anchors and protected spans must be collected in file order, because
 * later steps walk or binary-search them.
 */
#include "generated_save.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "little_endian.h"

namespace brimlo::test {
namespace {

// ---------------------------------------------------------------------------
// Patterns

constexpr bool IsPrintable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

// The 24-byte pattern after its trigger byte: three zeros, a printable first
// name character, nineteen bytes printable or zero.
bool HoldsPatternTail(const std::uint8_t* p) {
  // The trigger p[0] is left to the caller, and 24 bytes must be readable from p.
  if (p[1] != 0 || p[2] != 0 || p[3] != 0 || !IsPrintable(p[4])) return false;
  // Zeros and printable bytes may mix here: text after a zero still matches, and so does a name
  // with no zero at all.
  for (int i = 5; i < 24; ++i) {
    if (p[i] != 0 && !IsPrintable(p[i])) return false;
  }
  return true;
}

// One trigger byte, three zeros and a name field of 20 bytes.
constexpr std::size_t kPatternLength = 24;
// The player's trigger is looked for no later than this many bytes before the end of the file.
constexpr std::size_t kPlayerEndMargin = 3000;
// An item's or monster's trigger may lie no later than this many bytes before the end.
constexpr std::size_t kRecordEndMargin = 700;
// With playerNearEnd, the player's trigger must lie within this many bytes before the last
// position of the player scan.
constexpr std::size_t kNearEndWindow = 64 * 1024;

// ---------------------------------------------------------------------------
// Deterministic random numbers (the same on every platform, unlike the
// standard distributions).

class Random {
 public:
  // The added constant keeps seed 0 from starting at state 0, and the multiplication puts
  // neighbouring seeds far apart.
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  // One SplitMix64 step: the state moves on by a fixed odd amount, and only the returned copy is
  // mixed.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// 0 to n - 1.
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32); }
  /// lo to hi inclusive.
  int Range(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<std::uint32_t>(hi - lo + 1))); }
  // Takes one draw whatever the percentage, so changing a percentage leaves this call's use of the
  // sequence as it was.
  bool Chance(int percent) { return Below(100) < static_cast<std::uint32_t>(percent); }
  // The array is taken by reference so that its length is deduced; the result refers into the
  // table and lives as long as it does.
  template <typename T, std::size_t N>
  const T& Pick(const T (&table)[N]) { return table[Below(N)]; }

 private:
  // Each draw advances this, so a draw added or removed anywhere changes what a seed yields from
  // there on.
  std::uint64_t state_;
};

// ---------------------------------------------------------------------------
// Record layouts: the byte ranges each record's fields cover, relative to the
// anchor. The generator keeps these bytes as written; every other byte of a
// record is free for it to change.

struct Span {
  // Relative to an anchor in the layout tables, an absolute file position in SaveWriter's
  // protected_. Signed because fields also lie before the anchor.
  std::int64_t from;  // inclusive
  std::int64_t to;    // exclusive
};

// The first field starts this far before the anchor, so a character's anchor can't be below 216.
constexpr std::int64_t kCharacterLead = 216;
constexpr std::int64_t kCharacterTail = 613;  // the last field is at +612
// Counted from the anchor. With the trigger and its three zeros an item covers 4 + 107 = 111
// bytes.
constexpr std::int64_t kItemLength = 107;

// The spans must ascend and not overlap, since IsProtected binary-searches them once they are made
// absolute. A field left out of this list would be neither kept by BreakStrayPatterns nor compared
// by FieldsMatch.
std::vector<Span> CharacterFieldSpans() {
  std::vector<Span> spans = {
      {-216, -204},  // locations
      {-4, 21},      // trigger, three zeros, name with its padding
      {32, 66},      // attributes, base attributes, sex, transportation
      {67, 68},      // race
      {88, 89},      // level-up modifier
      {92, 94},      // base hit points
      {124, 131},    // hit points, face, level, speed
      {133, 137},    // gold
      {141, 143},    // magic points
      {145, 157},    // reputations, fatigue
  };
  // Four bytes out of every six belong to a skill: skill 0 covers 157 to 160, skill 1 covers 163
  // to 166. The two bytes between them stay free.
  for (std::int64_t k = 0; k < kSkillCount; ++k) spans.push_back({157 + 6 * k, 161 + 6 * k});
  spans.push_back({498, 499});  // second race
  spans.push_back({560, 603});  // advantage flags, important skills, class with its padding
  spans.push_back({612, 613});  // hit points at level up
  return spans;
}

// Built on first use and kept for the rest of the run, so the writer and the checker work from the
// same spans.
const std::vector<Span>& CharacterSpans() {
  static const std::vector<Span> spans = CharacterFieldSpans();
  return spans;
}

// One unbroken span: an item has no free byte between its trigger and its last field, so a pattern
// lying wholly inside it can't be broken afterwards.
const std::vector<Span>& ItemSpans() {
  static const std::vector<Span> spans = {{-4, kItemLength}};
  return spans;
}

// True when the record, written between bytes that can be part of no
// pattern, holds an item or monster pattern within its own fields: one the
// generator could not break without changing a field.
bool HoldsStrayPattern(const SaveBuilder& scratch) {
  // Player triggers are left out because a player match after the real player is allowed, and one
  // before it is dealt with in BreakStrayPatterns.
  return !FindPatternTriggers(scratch.Data(), {kOwnedItemTrigger, kShelfItemTrigger, kMonsterTrigger}).empty();
}

// The record is written with 0x01 in place of its trigger, so its own pattern isn't reported. The
// 24 bytes behind it let a match that starts on the last field byte be tested too.
bool CharacterHoldsStrayPattern(const CharacterRecord& record) {
  SaveBuilder scratch(kCharacterLead + kCharacterTail + kPatternLength, 0x01);
  scratch.Character(kCharacterLead, record, 0x01);
  return HoldsStrayPattern(scratch);
}

// Same test for an item: the anchor is at 4, leaving room for the trigger and zeros, and the
// buffer is 4 + 107 + 24 = 135 bytes.
bool ItemHoldsStrayPattern(const ItemFields& item) {
  SaveBuilder scratch(4 + kItemLength + kPatternLength, 0x01);
  scratch.Item(4, item, 0x01);
  return HoldsStrayPattern(scratch);
}

// ---------------------------------------------------------------------------
// Sample contents

constexpr std::string_view kFirstNames[] = {"Lyra", "Tarn", "Corvin", "Mira", "Aldous", "Sefa", "Brannoc",
                                            "Ilsa", "Dagny", "Oren", "Thessa", "Calder", "Yselde", "Rook"};
// First name, space and last name must fit the 20 characters CheckPlayerRecipe allows; the longest
// pair, Brannoc Blackbriar, has 18.
constexpr std::string_view kLastNames[] = {"Venn", "Holloway", "Ashe", "Thessaly", "Marrow", "Quill",
                                           "Dunmere", "Sorrel", "Blackbriar", "Vale", "Corr", "Wendt"};
// MakeSampleCharacter takes the player's class from here, so an entry over 14 characters would
// make GenerateSave refuse that sample.
constexpr std::string_view kClassNames[] = {"Spellsword", "Warrior", "Nightblade", "Bard", "Battlemage",
                                            "Knight", "Ranger", "Acrobat", "Sorcerer", "Healer",
                                            "Monk", "Assassin", "Barbarian", "Thief", "Archer",
                                            "Burglar", "Rogue", "Mage"};
// A name must start with a printable character and hold no control bytes, or the monster's record
// would not match its own pattern.
constexpr std::string_view kMonsterNames[] = {"Orc Sentry", "Giant Rat", "Skeletal Warrior", "Harpy",
                                              "Spriggan", "Zombie", "Imp", "Wererat", "Dreugh", "Centaur",
                                              "Orc Shaman", "Giant Bat", "Ghost", "Mummy", "Grizzly Bear",
                                              "Fire Atronach", "Wraith", "Lamia", "Nymph", "Gargoyle"};
constexpr std::string_view kMonsterClasses[] = {"Monster", "Warrior", "Mage", "Archer", "Rogue", "Battlemage"};

// Item templates: the kinds of item a traveller carries or a shop sells.
struct ItemTemplate {
  // Without material or armor type, which MakeItemName puts in front.
  std::string_view name;
  std::int16_t itemClass;
  std::int16_t itemSubtype;
  // Worth at material 0, before the material and enchantment factors. Not used for class 28, whose
  // value is drawn.
  std::int32_t value;
  // Stored as four times this plus 0 to 3: a Dagger's 2 becomes 8 to 11.
  std::int16_t weight;
  std::uint8_t pictureGroup;
  std::uint8_t pictureIndex;
  bool usesMaterial;  // weapons and armor: the name starts with the material
  // Adds the draw of an armor type and lets that type decide the first word of the name.
  bool isArmor;
};

// The armor rows set usesMaterial as well, because armor of type 2 is named after its material.
// Bows and arrows do not set it, yet being class 3 they can still be enchanted.
constexpr ItemTemplate kItemTemplates[] = {
    {"Dagger", 3, 0, 30, 2, 103, 133, true, false},      {"Tanto", 3, 1, 35, 2, 103, 133, true, false},
    {"Staff", 3, 2, 40, 8, 103, 135, true, false},       {"Shortsword", 3, 3, 60, 5, 103, 129, true, false},
    {"Broadsword", 3, 5, 90, 8, 103, 130, true, false},  {"Saber", 3, 6, 90, 7, 103, 130, true, false},
    {"Longsword", 3, 7, 120, 9, 103, 131, true, false},  {"Katana", 3, 8, 150, 8, 103, 143, true, false},
    {"Claymore", 3, 9, 180, 14, 103, 130, true, false},  {"Mace", 3, 11, 70, 10, 103, 134, true, false},
    {"Warhammer", 3, 13, 110, 16, 103, 134, true, false}, {"War Axe", 3, 15, 100, 12, 103, 132, true, false},
    {"Short Bow", 3, 16, 80, 3, 103, 136, false, false}, {"Long Bow", 3, 17, 130, 4, 103, 136, false, false},
    {"Arrow", 3, 18, 1, 1, 103, 144, false, false},      {"Cuirass", 2, 0, 250, 29, 103, 139, true, true},
    {"Gauntlets", 2, 1, 60, 6, 103, 141, true, true},    {"Greaves", 2, 2, 120, 18, 103, 139, true, true},
    {"Helm", 2, 5, 70, 9, 103, 140, true, true},         {"Boots", 2, 6, 50, 7, 103, 139, true, true},
    {"Buckler", 2, 7, 60, 9, 103, 137, true, true},      {"Kite Shield", 2, 9, 110, 18, 103, 138, true, true},
    {"Casual Pants", 6, 10, 8, 2, 119, 140, false, false}, {"Formal Cloak", 6, 14, 40, 3, 119, 148, false, false},
    {"Plain Robes", 6, 22, 12, 3, 119, 156, false, false}, {"Short Tunic", 6, 17, 10, 2, 119, 164, false, false},
    {"Book", 7, 4, 25, 2, 100, 15, false, false},        {"Torch", 9, 0, 2, 2, 100, 10, false, false},
    {"Bandage", 9, 2, 3, 1, 100, 20, false, false},      {"Holy Water", 10, 4, 60, 1, 100, 2, false, false},
    {"Ruby", 14, 0, 500, 1, 100, 25, false, false},      {"Red Rose", 15, 11, 4, 1, 102, 12, false, false},
    {"Silver", 21, 8, 80, 1, 102, 30, false, false},     {"Ring", 25, 2, 300, 1, 108, 4, false, false},
    {"Amulet", 25, 0, 280, 1, 102, 21, false, false},    {"Bracelet", 25, 3, 150, 1, 108, 21, false, false},
    {"Gold Pieces", 28, 0, 1, 0, 108, 1, false, false},  {"Potion Recipe", 27, 4, 90, 1, 100, 17, false, false},
};

// Indexed by the item's material, so the number of names has to agree with the Below(10) in
// MakeSampleItem.
constexpr std::string_view kMaterialNames[] = {"Iron", "Steel", "Silver", "Elven", "Dwarven",
                                               "Mithril", "Adamantium", "Ebony", "Orcish", "Daedric"};

// Words that fill the names of the records the editor does not read.
constexpr std::string_view kFillerWords[] = {
    "Daggerfall", "Wayrest", "Sentinel", "Privateer's Hold", "Orsinium", "Castle Llugwych", "Mages Guild",
    "Fighters Guild", "Temple of Arkay", "Shedungent", "Direnni Tower", "Scourg Barrow", "Lysandus",
    "Gortwog", "Mynisera", "Nulfaga", "Fireball", "Heal", "Levitate", "Recall", "Shock", "Light",
    "Water Walking", "Resist Cold", "Dark Brotherhood", "Thieves Guild", "Order of the Hour",
    "Knights of the Rose", "Glenumbra Moors", "Alik'r Desert", "Dragontail", "Iliac Bay", "Betony",
    "Anticlere", "Northmoor", "Tulune", "Isle of Balfiera", "Medora", "King Eadwyre", "Lord Woodborne",
    "Barenziah", "Mannimarco", "Totem of Tiber Septim", "Mantella", "Numidium", "Blade of Woe"};

// For armor the type wins over the material: a Cuirass of material 3 and type 1 is called Chain
// Cuirass, though the material stays 3 and still raises the value. Only type 2 shows the
// material's name.
std::string MakeItemName(Random& random, const ItemTemplate& kind, std::uint8_t material, std::uint8_t armorType) {
  std::string name;
  if (kind.isArmor) {
    name = std::string(armorType == 0 ? "Leather" : armorType == 1 ? "Chain" : kMaterialNames[material]) + " ";
  } else if (kind.usesMaterial) {
    name = std::string(kMaterialNames[material]) + " ";
  }
  name += kind.name;
  // The class is tested first, so items of other classes use no draw here.
  if (kind.itemClass == 25 && random.Chance(40)) name += " of Resistance";
  return name;
}

// Draws whole items until one holds no pattern inside its own fields. Rejected items use up draws,
// but the result for a given seed stays the same.
ItemFields MakeSampleItem(Random& random, bool onShelf) {
  for (;;) {
    const ItemTemplate& kind = random.Pick(kItemTemplates);
    ItemFields item;
    item.itemClass = kind.itemClass;
    item.itemSubtype = kind.itemSubtype;
    item.pictureGroup = kind.pictureGroup;
    item.pictureIndex = kind.pictureIndex;
    item.material = kind.usesMaterial ? static_cast<std::uint8_t>(random.Below(10)) : 0;
    item.armorType = kind.isArmor ? static_cast<std::uint8_t>(random.Below(3)) : 0;
    // A multiple of 4 from 0 to 80.
    item.color = static_cast<std::uint8_t>(random.Range(0, 20) * 4);
    item.name = MakeItemName(random, kind, item.material, kind.isArmor ? item.armorType : 0);
    // Runs from 1 for material 0 to 19 for material 9. A Longsword of value 120 and material 4
    // comes to 120 * 9 = 1080.
    const int valueFactor = 1 + item.material * 2;
    item.itemValue = kind.itemClass == 28 ? random.Range(10, 2000) : kind.value * valueFactor;
    item.weight = static_cast<std::int16_t>(kind.weight * 4 + random.Range(0, 3));
    item.maxQuality = static_cast<std::uint16_t>(random.Range(100, 3000));
    // Shelf items are unworn; carried ones have lost up to half of their maximum.
    item.quality = onShelf ? item.maxQuality
                           : static_cast<std::uint16_t>(item.maxQuality - random.Range(0, item.maxQuality / 2));
    item.word48 = static_cast<std::uint16_t>(random.Below(3));
    item.word52 = static_cast<std::uint16_t>(random.Below(2) * 0x100);
    // Class 25 and class 3 items are enchanted three times in ten; the others skip the draw.
    const bool magic = (kind.itemClass == 25 || kind.itemClass == 3) && random.Chance(30);
    if (magic) {
      const int count = random.Range(1, 4);
      // Gives 32, 36, 40 or 44 for one to four enchantments.
      item.idByte = static_cast<std::uint8_t>(32 + 4 * (count - 1));
      for (int k = 0; k < count; ++k) {
        const int type = random.Range(0, 30);
        const int parameter = random.Range(0, 40);
        // The parameter goes in the upper 16 bits and the type in the lower: parameter 5 and type
        // 12 give 0x0005000C.
        item.enchantments[k] = (parameter << 16) | type;
      }
      item.enchantPoints = static_cast<std::int16_t>(random.Range(100, 1500));
      // Applied on top of the material factor: times 5 for one enchantment, up to times 8 for
      // four.
      item.itemValue *= 4 + count;
    } else {
      item.idByte = kind.itemClass == 3 ? 4 : 0;
    }
    // All of an item's bytes are protected, so a pattern in them would later make
    // BreakStrayPatterns throw. Drawing again here avoids that.
    if (!ItemHoldsStrayPattern(item)) return item;
  }
}

// Sets the numbers but not the name or class, which callers choose beforehand. Everything it sets
// is overwritten on each call, so callers can repeat it on the same record until the values suit.
void FillCharacterValues(Random& random, CharacterRecord& record, int levelLow, int levelHigh) {
  record.locationX = random.Range(800'000, 30'000'000);
  record.locationY = random.Range(-4'000, 1'200);
  record.locationZ = random.Range(800'000, 15'000'000);
  for (int i = 0; i < 8; ++i) {
    record.baseAttributes[i] = static_cast<std::int16_t>(random.Range(30, 80));
    // At or above the base value, by at most 8.
    record.attributes[i] = static_cast<std::int16_t>(record.baseAttributes[i] + random.Range(0, 8));
  }
  record.sex = static_cast<std::uint8_t>(random.Below(2));
  record.transportation = static_cast<std::uint8_t>(random.Chance(70) ? 1 : random.Range(2, 3));
  record.race = static_cast<std::uint8_t>(random.Below(8));
  record.secondRace = record.race;
  record.levelUpModifier = static_cast<std::uint8_t>(random.Range(0, 3));
  record.level = static_cast<std::uint8_t>(random.Range(levelLow, levelHigh));
  record.baseHitPoints = static_cast<std::int16_t>(random.Range(20, 40));
  // One draw serves for all levels rather than one per level: base 30, level 10 and a draw of 8
  // give 110.
  record.maxHitPoints = static_cast<std::int16_t>(record.baseHitPoints + record.level * random.Range(6, 14));
  // Between about two thirds of the maximum and the full maximum.
  record.currentHitPoints = static_cast<std::int16_t>(record.maxHitPoints - random.Range(0, record.maxHitPoints / 3));
  record.faceNumber = static_cast<std::uint8_t>(random.Below(10));
  // Setting 2 comes up in about 68 percent of records: 60 directly, and a fifth of the remaining
  // 40.
  record.speedSetting = static_cast<std::uint8_t>(random.Chance(60) ? 2 : random.Below(5));
  record.gold = random.Range(0, 40'000);
  record.magicPoints = static_cast<std::int16_t>(random.Range(20, 180));
  for (auto& reputation : record.reputation) reputation = static_cast<std::int16_t>(random.Range(-12, 30));
  // Attributes run from 30 to 88, so the result lies between 60 * 64 - 900 = 2940 and 176 * 64 =
  // 11264 and fits 16 bits without going negative.
  record.fatigue = static_cast<std::uint16_t>((record.attributes[0] + record.attributes[4]) * 64 - random.Range(0, 900));
  for (auto& skill : record.skills) {
    skill.value = static_cast<std::int16_t>(random.Range(5, 75));
    skill.useCounter = static_cast<std::int16_t>(random.Range(0, 40));
  }
  // Cleared first because the loop below only sets bits, and an earlier attempt may have left some
  // behind.
  record.advantageFlags = {};
  for (int i = random.Range(0, 3); i > 0; --i) {
    // The same bit can be drawn twice, so three rounds may set fewer than three flags.
    record.advantageFlags[random.Below(16)] |= static_cast<std::uint8_t>(1u << random.Below(8));
  }
  // Twelve different skill numbers: a shuffled prefix of 0 .. 34.
  std::array<std::uint8_t, kSkillCount> numbers{};
  for (int i = 0; i < kSkillCount; ++i) numbers[i] = static_cast<std::uint8_t>(i);
  // Place i is swapped with itself or a later place, so numbers already chosen are not touched
  // again and the first twelve stay distinct.
  for (int i = 0; i < 12; ++i) std::swap(numbers[i], numbers[i + random.Below(kSkillCount - i)]);
  std::copy_n(numbers.begin(), 12, record.importantSkills.begin());
  record.hitPointsAtLevelUp = static_cast<std::uint8_t>(random.Range(6, 16));
}

// Name and class are picked once and only the numbers are redrawn, so the table texts must not
// form an item or monster pattern by themselves.
CharacterRecord MakeSampleMonster(Random& random) {
  CharacterRecord monster;
  monster.name = random.Pick(kMonsterNames);
  monster.className = random.Pick(kMonsterClasses);
  do {
    FillCharacterValues(random, monster, 1, 16);
    // Replaces the larger amount just drawn; that draw is still used up.
    monster.gold = random.Range(0, 300);
  } while (CharacterHoldsStrayPattern(monster));
  return monster;
}

// ---------------------------------------------------------------------------
// The generator

// Record types of the save's sections.
constexpr std::uint8_t kTypePosition = 0x01;
// Filler in the records section can carry this type too, so a listed item is told apart by its
// pattern and not by its record type.
constexpr std::uint8_t kTypeItem = 0x02;
constexpr std::uint8_t kTypeCharacter = 0x03;
// Also the value of a player trigger, which is why WriteFillerRecord looks at the byte that
// follows it.
constexpr std::uint8_t kTypeCharacterParent = 0x04;
constexpr std::uint8_t kTypeDungeon = 0x07;
constexpr std::uint8_t kTypeSpell = 0x09;
constexpr std::uint8_t kTypeGuild = 0x0A;
constexpr std::uint8_t kTypeQuest = 0x0B;  // no type is known for quest records; this one stands in
constexpr std::uint8_t kTypeItemGroup = 0x34;
constexpr std::uint8_t kTypeRepair = 0x36;

// The chain of records starts directly behind the header, at byte 19.
constexpr std::size_t kHeaderLength = 19;
constexpr std::size_t kSectionEnd = 4;  // a zero-length record
constexpr std::size_t kMinFillerRecord = 13;  // length, type and eight body bytes

// A character record sits in a record of its own: length, type, eleven bytes,
// then the record's 216 bytes before the anchor; 640 bytes from the anchor to
// the end, so the last field (+612) has room after it.
constexpr std::size_t kCharacterAnchorInRecord = 5 + 11 + kCharacterLead;
// 232 + 640 = 872 bytes, with 868 stored as the length.
constexpr std::size_t kCharacterRecordSize = kCharacterAnchorInRecord + 640;
// An item: length, type, seven bytes, the trigger and three zeros, then the
// 107 bytes of the item and 33 more.
constexpr std::size_t kItemAnchorInRecord = 5 + 7 + 4;
// 16 + 140 = 156 bytes, with 152 stored as the length.
constexpr std::size_t kItemRecordSize = kItemAnchorInRecord + 140;

// In file order. Each section closes with a zero length, and the player, items and monsters all go
// into kRecords.
enum class Section { kTown, kRecords, kQuests, kDungeon };
// kQuiet writes only zeros and small numbers and surrounds the fields of real records; kFull adds
// names, times, coordinates and near misses for filler.
enum class FillerStyle { kFull, kQuiet };

// Takes the stored length, which is the record's size less 4: a record of 110 bytes stores 106,
// read as 6A 00 00 00.
bool IsForbiddenLength(std::size_t length) {
  // Lengths whose four bytes would read as a trigger and three zeros.
  return length == 4 || length == 43 || length == 47 || length == 52 || length == 106;
}

// Fills a buffer of fixed size from front to back. The calls must follow file order, and the sizes
// asked for must add up to the buffer, because the writes themselves do not test for its end.
class SaveWriter {
 public:
  SaveWriter(std::size_t size, std::uint32_t seed) : builder_(size), data_(builder_.Data().data()), random_(seed) {}

  std::size_t Position() const { return position_; }
  SaveBuilder& Builder() { return builder_; }
  // Absolute spans of the record fields written so far, in ascending order.
  std::vector<Span>& Protected() { return protected_; }
  // Handed out so that GenerateSave plans the layout from the same sequence that fills the bytes.
  Random& Rng() { return random_; }

  void WriteHeader() {
    std::uint8_t* h = data_ + position_;
    PutLong(h, 0x00000001);
    // Zero about six times in ten, otherwise 0 to 15.
    for (std::size_t i = 4; i < kHeaderLength; ++i) h[i] = static_cast<std::uint8_t>(random_.Chance(60) ? 0 : random_.Below(16));
    position_ += kHeaderLength;
  }

  void WriteSectionEnd() {
    PutLong(data_ + position_, 0);
    position_ += kSectionEnd;
  }

  /// Records of the section's kinds, exactly length bytes in all (0 or at
  /// least kMinFillerRecord).
  void WriteFiller(std::size_t length, Section section) {
    // A length of 0 writes nothing. The steps below keep the rest at 0 or at least 13 bytes, so
    // the loop ends exactly on the requested length.
    while (length > 0) {
      std::size_t size = PickRecordSize();
      // With 100 bytes left and a pick of 90, the 10 left over could not hold a record, so this
      // one takes all 100.
      if (size + kMinFillerRecord > length) size = length;
      // One byte less gives an allowed length and leaves one more byte for the rest. When the
      // record was to take everything, a 13-byte one goes first: 47 bytes become 13 and 34.
      if (IsForbiddenLength(size - 4)) size = size == length ? kMinFillerRecord : size - 1;
      WriteFillerRecord(size, PickType(section));
      length -= size;
    }
  }

  RecordOffset WriteCharacter(const CharacterRecord& record, std::uint8_t trigger) {
    const std::size_t start = position_;
    WriteRecordHead(kCharacterRecordSize, kTypeCharacter);
    // The filler goes in first and the fields are laid over it; the other way round it would
    // overwrite them.
    FillBody(data_ + start + 5, kCharacterRecordSize - 5, FillerStyle::kQuiet);
    const std::size_t anchor = start + kCharacterAnchorInRecord;
    builder_.Character(anchor, record, trigger);
    // Registered as the record is written, which keeps protected_ sorted as long as records are
    // written front to back.
    Protect(anchor, CharacterSpans());
    position_ = start + kCharacterRecordSize;
    // The anchor is returned, not the start of the record, which lies 232 bytes earlier.
    return static_cast<RecordOffset>(anchor);
  }

  // Works like WriteCharacter with the item layout; the trigger decides whether the item counts as
  // owned or on a shelf.
  RecordOffset WriteItem(const ItemFields& item, std::uint8_t trigger) {
    const std::size_t start = position_;
    WriteRecordHead(kItemRecordSize, kTypeItem);
    FillBody(data_ + start + 5, kItemRecordSize - 5, FillerStyle::kQuiet);
    const std::size_t anchor = start + kItemAnchorInRecord;
    builder_.Item(anchor, item, trigger);
    Protect(anchor, ItemSpans());
    position_ = start + kItemRecordSize;
    return static_cast<RecordOffset>(anchor);
  }

 private:
  // Turns spans relative to the anchor into file positions and appends them without sorting.
  void Protect(std::size_t anchor, const std::vector<Span>& spans) {
    for (const Span& span : spans) {
      protected_.push_back({static_cast<std::int64_t>(anchor) + span.from, static_cast<std::int64_t>(anchor) + span.to});
    }
  }

  void WriteRecordHead(std::size_t size, std::uint8_t type) {
    // The stored length counts the type byte and the body but not its own four bytes. position_
    // stays put, so the caller has to move it past the record.
    PutLong(data_ + position_, static_cast<std::int32_t>(size - 4));
    data_[position_ + 4] = type;
  }

  // 70 percent small (13 to 130 bytes), 25 percent medium (130 to 600) and 5 percent large (600 to
  // 4000).
  std::size_t PickRecordSize() {
    const std::uint32_t roll = random_.Below(100);
    if (roll < 70) return static_cast<std::size_t>(random_.Range(kMinFillerRecord, 130));
    if (roll < 95) return static_cast<std::size_t>(random_.Range(130, 600));
    return static_cast<std::size_t>(random_.Range(600, 4000));
  }

  std::uint8_t PickType(Section section) {
    switch (section) {
      case Section::kTown: {
        static constexpr std::uint8_t kTypes[] = {kTypePosition, kTypeCharacterParent, kTypeGuild};
        return random_.Pick(kTypes);
      }
      case Section::kRecords: {
        // Listing kTypeItem twice doubles its odds to two in eight.
        static constexpr std::uint8_t kTypes[] = {kTypeCharacterParent, kTypePosition, kTypeItem, kTypeItem,
                                                  kTypeSpell, kTypeGuild, kTypeItemGroup, kTypeRepair};
        return random_.Pick(kTypes);
      }
      case Section::kQuests: {
        static constexpr std::uint8_t kTypes[] = {kTypeQuest, kTypeQuest, kTypePosition};
        return random_.Pick(kTypes);
      }
      case Section::kDungeon:
        // Only one type is possible, so no draw is taken.
        return kTypeDungeon;
    }
    // Reached only by a value outside the enumeration.
    return kTypePosition;
  }

  void WriteFillerRecord(std::size_t size, std::uint8_t type) {
    const std::size_t start = position_;
    WriteRecordHead(size, type);
    std::uint8_t* body = data_ + start + 5;
    // The body begins after the type byte and is at least 8 bytes, given the 13-byte minimum of
    // filler records.
    FillBody(body, size - 5, FillerStyle::kFull);
    // A record type that is also a trigger byte must not be followed by zeros.
    if ((type == kTypeCharacterParent || type == kTypeItemGroup) && body[0] == 0) body[0] = static_cast<std::uint8_t>(1 + random_.Below(15));
    position_ = start + size;
  }

  /// Fills n bytes with the fields a save is made of.
  void FillBody(std::uint8_t* out, std::size_t n, FillerStyle style) {
    // Roomier than the longest field, a 32-byte name, so a field can be built whole before it is
    // cut.
    std::uint8_t field[64];
    while (n >= sizeof field) {  // room for any field: write it in place
      const std::size_t length = style == FillerStyle::kQuiet ? QuietField(out) : Field(out);
      out += length;
      n -= length;
    }
    // Near the end a field is built aside and cut to what is left: with 3 bytes to go, a 4-byte
    // number loses its last byte.
    while (n > 0) {
      const std::size_t length = style == FillerStyle::kQuiet ? QuietField(field) : Field(field);
      const std::size_t take = std::min(length, n);
      std::memcpy(out, field, take);
      out += take;
      n -= take;
    }
  }

  // The fields below take one 64-bit draw each: 16 bits pick the kind, 32
  // bits a value (Scaled), 16 bits a small extra.
  static std::uint32_t Roll(std::uint64_t x) { return static_cast<std::uint32_t>(((x & 0xFFFF) * 100) >> 16); }
  // Maps the middle 32 bits onto 0 to n - 1 by multiplying and shifting, without a division. The
  // bits do not overlap those used by Roll and Extra, so one draw serves all three.
  static std::uint32_t Scaled(std::uint64_t x, std::uint32_t n) {
    return static_cast<std::uint32_t>((((x >> 16) & 0xFFFFFFFFull) * n) >> 32);
  }
  static std::uint32_t Extra(std::uint64_t x) { return static_cast<std::uint32_t>(x >> 48); }

  // 45 percent a run of 1 to 12 zeros, 35 percent a word of 0 to 20, 20 percent a long of 0 to
  // 299. These can still line up as a pattern, such as a long 4, a long 65 and then zeros, so
  // BreakStrayPatterns is needed here as well.
  std::size_t QuietField(std::uint8_t* f) {
    const std::uint64_t x = random_.Next();
    const std::uint32_t roll = Roll(x);
    if (roll < 45) {
      const std::size_t run = 1 + Extra(x) % 12;
      std::memset(f, 0, run);
      return run;
    }
    if (roll < 80) {
      PutWord(f, static_cast<std::uint16_t>(Scaled(x, 21)));
      return 2;
    }
    PutLong(f, static_cast<std::int32_t>(Scaled(x, 300)));
    return 4;
  }

  static std::size_t Name(std::uint8_t* f, std::size_t width, std::uint32_t pick) {
    const std::string_view word = kFillerWords[pick % std::size(kFillerWords)];
    // Keeps at least one zero at the end: in a width of 16 the 21 letters of Totem of Tiber Septim
    // are cut to 15.
    const std::size_t length = std::min(word.size(), width - 1);
    std::memcpy(f, word.data(), length);
    std::memset(f + length, 0, width - length);
    return width;
  }
  // For callers that have no bits left over from a draw of their own; takes one more.
  std::size_t Name(std::uint8_t* f, std::size_t width) { return Name(f, width, random_.Below(1u << 16)); }

  // The limits add up: each kind's share is the distance from the limit before it, for example 54
  // to 60 is 6 percent, and the last 7 percent are near misses. The return value is the number of
  // bytes written, at most 32.
  std::size_t Field(std::uint8_t* f) {
    const std::uint64_t x = random_.Next();
    const std::uint32_t roll = Roll(x);
    if (roll < 22) {
      const std::size_t run = 1 + (Extra(x) & 15);
      std::memset(f, 0, run);
      return run;
    }
    if (roll < 42) {
      PutWord(f, static_cast<std::uint16_t>(Scaled(x, 21)));
      return 2;
    }
    if (roll < 54) {
      PutLong(f, static_cast<std::int32_t>(Scaled(x, 300)));
      return 4;
    }
    if (roll < 60) {  // a time: minutes since the game's epoch
      PutLong(f, static_cast<std::int32_t>(204'000'000 + Scaled(x, 3'000'000)));
      return 4;
    }
    if (roll < 66) {  // a map coordinate
      // About one in five (51 of 256) is moved down by 15,000,000, which makes some of the
      // coordinates negative.
      PutLong(f, static_cast<std::int32_t>(Scaled(x, 30'000'000)) - ((Extra(x) & 0xFF) < 51 ? 15'000'000 : 0));
      return 4;
    }
    if (roll < 76) {
      static constexpr std::size_t kWidths[] = {16, 20, 24, 32};
      return Name(f, kWidths[Extra(x) & 3], Scaled(x, 1u << 16));
    }
    if (roll < 84) {
      f[0] = static_cast<std::uint8_t>(Extra(x));
      return 1;
    }
    if (roll < 89) {
      PutLong(f, -1);
      return 4;
    }
    if (roll < 93) {
      PutWord(f, static_cast<std::uint16_t>(Extra(x)));
      return 2;
    }
    return NearMiss(f);
  }

  /// A trigger byte, zeros and a name that miss one of the patterns by one byte.
  std::size_t NearMiss(std::uint8_t* f) {
    static constexpr std::uint8_t kTriggers[] = {kPlayerTrigger, kPlayerTriggerAlt, kOwnedItemTrigger,
                                                 kShelfItemTrigger, kMonsterTrigger};
    // The trigger and zeros are right to begin with, and each case then spoils one thing. At most
    // 25 bytes are written.
    f[0] = random_.Pick(kTriggers);
    f[1] = f[2] = f[3] = 0;
    std::uint8_t* name = f + 4;
    switch (random_.Below(7)) {
      case 0:  // a control byte where the name should start
        // From 1 to 31, never 0, so this stays different from the case with a leading zero.
        name[0] = static_cast<std::uint8_t>(1 + random_.Below(31));
        return 5 + Name(name + 1, 20);
      case 1: {  // twenty printable characters with a line feed among them
        static constexpr std::string_view kLong = "Northern Gate Keeper of Wayrest";
        std::memcpy(name, kLong.data(), 20);
        // Replaces one of the characters 5 to 15 of the name. A line feed is neither printable nor
        // zero, so the match fails in the middle.
        name[5 + random_.Below(11)] = 0x0A;
        return 24;
      }
      case 2:  // a byte above 0x7E in the name
        Name(name, 20);
        // Positions 1 to 19, so the first character stays good and the fault lies further on.
        name[1 + random_.Below(19)] = static_cast<std::uint8_t>(0x80 + random_.Below(128));
        return 24;
      case 3:  // 2F 00 00 01 and the like: the three zeros are not all there
        // One of the three zeros becomes 1, 2 or 3 while the name stays good.
        f[1 + random_.Below(3)] = static_cast<std::uint8_t>(1 + random_.Below(3));
        return 4 + Name(name, 20);
      case 4:  // the name starts with a zero byte
        // Zeros are accepted later in the name but not as its first byte.
        name[0] = 0;
        return 5 + Name(name + 1, 20);
      case 5:  // the name starts with 0x7F
        // The first value above the printable range, which ends at 0x7E.
        name[0] = 0x7F;
        return 5 + Name(name + 1, 20);
      default: {  // the last byte of the name field is a control byte
        static constexpr std::string_view kLong = "Castle Wayrest Hall of Records";
        std::memcpy(name, kLong.data(), 19);
        // This is byte 23, the last one the pattern covers; a scan that stopped one byte early
        // would take it for a match.
        name[19] = static_cast<std::uint8_t>(1 + random_.Below(31));
        return 24;
      }
    }
  }

  // Declared before data_ because members are initialised in this order and data_ is taken from
  // it.
  SaveBuilder builder_;
  // Points into builder_'s bytes, so that buffer must not be resized or moved away while writing
  // goes on.
  std::uint8_t* data_;
  // Where the next record starts; GenerateSave compares it with the target size at the end.
  std::size_t position_ = 0;
  Random random_;
  // Sorted and free of overlaps because records are written in ascending order, which IsProtected
  // relies on.
  std::vector<Span> protected_;
};

// 0x80 in each byte of x that equals v, 0 in every other byte.
constexpr std::uint64_t BytesEqual(std::uint64_t x, std::uint8_t v) {
  // Bytes equal to v become 0 in y, the others do not.
  const std::uint64_t y = x ^ (0x0101010101010101ull * v);
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  // Adding 0x7F to the low seven bits sets the top bit unless they are all zero, and can't carry
  // into the next byte. A y byte of 00 gives 7F and inverts to 80; a y byte of 01 gives 80, fills
  // up to FF and inverts to 00.
  return ~(((y & kLow7) + kLow7) | y | kLow7);
}

bool IsProtected(const std::vector<Span>& spans, std::int64_t at) {
  // Finds the first span that starts after the position; only the one before it can contain the
  // position. With spans 10 to 20 and 30 to 40, position 20 falls to the first and is free, since
  // its end is exclusive.
  auto it = std::upper_bound(spans.begin(), spans.end(), at, [](std::int64_t v, const Span& s) { return v < s.from; });
  return it != spans.begin() && at < std::prev(it)->to;
}

// Breaks every pattern match the file must not hold: player matches before
// the player's trigger, item and monster matches that are not listed records.
// The byte put in is 0x01, which can be neither a trigger, a zero nor a name
// character, so no new match can arise.
void BreakStrayPatterns(std::vector<std::uint8_t>& bytes, std::size_t playerTrigger,
                        const std::vector<RecordOffset>& itemAnchors, const std::vector<RecordOffset>& monsterAnchors,
                        const std::vector<Span>& protectedSpans) {
  // Too short for any match, and the subtraction that computes end below would wrap around.
  if (bytes.size() < kPatternLength) return;
  enum : std::uint8_t { kNone, kPlayer, kItem, kMonster };
  // Looks up what a byte may trigger; entries not set stay 0, which is kNone.
  std::uint8_t kind[256] = {};
  kind[kPlayerTrigger] = kind[kPlayerTriggerAlt] = kPlayer;
  kind[kOwnedItemTrigger] = kind[kShelfItemTrigger] = kItem;
  kind[kMonsterTrigger] = kMonster;
  // These two only move forward, so positions must be considered in ascending order and the anchor
  // lists must ascend too.
  std::size_t nextItem = 0;
  std::size_t nextMonster = 0;
  std::uint8_t* d = bytes.data();
  const auto consider = [&](std::size_t p) {
    // Read again from the buffer, since breaking an earlier match may have overwritten a trigger
    // found in the same group of eight.
    const std::uint8_t k = kind[d[p]];
    if (k == kNone || !HoldsPatternTail(d + p)) return;
    if (k == kPlayer) {
      // Matches from the player's own trigger onwards may stay: the player is taken to be the
      // first one in the file.
      if (p >= playerTrigger) return;
    } else if (k == kItem) {
      while (nextItem < itemAnchors.size() && static_cast<std::size_t>(itemAnchors[nextItem]) - 4 < p) ++nextItem;
      // A listed item whose trigger is exactly here is a real record and is kept.
      if (nextItem < itemAnchors.size() && static_cast<std::size_t>(itemAnchors[nextItem]) - 4 == p) return;
    } else {
      while (nextMonster < monsterAnchors.size() && static_cast<std::size_t>(monsterAnchors[nextMonster]) - 4 < p) ++nextMonster;
      if (nextMonster < monsterAnchors.size() && static_cast<std::size_t>(monsterAnchors[nextMonster]) - 4 == p) return;
    }
    // Looks for the first of the 24 bytes that belongs to no record field.
    std::size_t q = p;
    while (q < p + kPatternLength && IsProtected(protectedSpans, static_cast<std::int64_t>(q))) ++q;
    // All 24 bytes are fields, so the match can't be broken without changing a record's contents.
    if (q == p + kPatternLength) {
      throw std::invalid_argument("GenerateSave: the record fields at byte " + std::to_string(p) +
                                  " form a record pattern by themselves");
    }
    d[q] = 0x01;
  };
  // Trigger bytes are found eight at a time; each is then tested in full.
  const std::size_t end = bytes.size() - kPatternLength + 1;
  // Shared by both loops: the second takes over where the first stops.
  std::size_t p = 0;
  // The bit positions stand for addresses only in little-endian order. Elsewhere the plain loop
  // below does all the work with the same result.
  if constexpr (std::endian::native == std::endian::little) {
    for (; p + 8 <= end; p += 8) {
      std::uint64_t x;
      std::memcpy(&x, d + p, 8);
      std::uint64_t mask = BytesEqual(x, kPlayerTrigger) | BytesEqual(x, kPlayerTriggerAlt) |
                           BytesEqual(x, kOwnedItemTrigger) | BytesEqual(x, kShelfItemTrigger) |
                           BytesEqual(x, kMonsterTrigger);
      // Takes the lowest marked byte first, then clears its bit. A mark for byte 2 is bit 23, and
      // 23 / 8 gives 2.
      for (; mask != 0; mask &= mask - 1) consider(p + static_cast<std::size_t>(std::countr_zero(mask)) / 8);
    }
  }
  // The positions left over, fewer than eight after the loop above.
  for (; p < end; ++p) consider(p);
}

void CheckPlayerRecipe(const SaveRecipe& recipe) {
  const std::string& name = recipe.player.name;
  // The pattern needs a printable first character and has 20 bytes for the name, so other names
  // would make the player impossible to find.
  if (name.empty() || name.size() > 20 ||
      !std::all_of(name.begin(), name.end(), [](char c) { return IsPrintable(static_cast<std::uint8_t>(c)); })) {
    throw std::invalid_argument("GenerateSave: the player's name must be 1 to 20 printable characters");
  }
  if (recipe.player.className.size() > 14) {
    throw std::invalid_argument("GenerateSave: the player's class must be at most 14 characters");
  }
  if (recipe.playerTrigger != kPlayerTrigger && recipe.playerTrigger != kPlayerTriggerAlt) {
    throw std::invalid_argument("GenerateSave: the player's trigger must be 0x04 or 0x6A");
  }
  // The counts are converted to unsigned sizes later, where a negative one would turn into a huge
  // number.
  if (recipe.ownedItems < 0 || recipe.shelfItems < 0 || recipe.monsters < 0) {
    throw std::invalid_argument("GenerateSave: record counts must not be negative");
  }
  // The samples are redrawn when this happens, but the caller's player has to be written as given,
  // so it is refused.
  if (CharacterHoldsStrayPattern(recipe.player)) {
    throw std::invalid_argument("GenerateSave: the player's fields hold an item or monster pattern by themselves");
  }
}

// Splits free bytes over the gaps; a gap is 0 or big enough for a record.
// What cannot be placed comes back.
std::size_t SpreadOverGaps(Random& random, std::size_t free, std::vector<std::size_t>& gaps) {
  std::vector<std::uint32_t> weights(gaps.size());
  std::uint64_t total = 0;
  // Weights of 2 to 6. At least one gap is required, or total would stay 0 and the division below
  // would fail.
  for (auto& w : weights) total += (w = 2 + random.Below(5));
  std::size_t placed = 0;
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    // Rounds down, so the gaps together do not exceed the free bytes.
    std::size_t gap = static_cast<std::size_t>(static_cast<std::uint64_t>(free) * weights[i] / total);
    // With 40 free bytes and weights 2 and 6 the shares are 10 and 30; the 10 can't hold a record,
    // becomes 0 and is handed back.
    if (gap < kMinFillerRecord) gap = 0;
    gaps[i] = gap;
    placed += gap;
  }
  return free - placed;
}

}  // namespace

// ---------------------------------------------------------------------------
// Samples and generation

CharacterRecord MakeSampleCharacter(std::uint32_t seed) {
  // A sequence of its own, so the sample depends on its seed alone and not on any save generated
  // before or after.
  Random random(0x5A3E0000ull + seed);
  CharacterRecord record;
  // Seed 0 has a fixed name and class, which tests can rely on; its other values are drawn like
  // those of any seed.
  if (seed == 0) {
    record.name = "Lyra Venn";
    record.className = "Spellsword";
  } else {
    record.name = std::string(random.Pick(kFirstNames)) + " " + std::string(random.Pick(kLastNames));
    record.className = random.Pick(kClassNames);
  }
  do {
    FillCharacterValues(random, record, 1, 24);
  } while (CharacterHoldsStrayPattern(record));
  return record;
}

// Either returns a save of exactly targetSize bytes or throws: invalid_argument when the recipe
// can't be met, logic_error when the result fails its own checks.
GeneratedSave GenerateSave(const SaveRecipe& recipe) {
  CheckPlayerRecipe(recipe);
  const std::size_t size = recipe.targetSize;
  if (size > static_cast<std::size_t>(INT32_MAX)) throw std::invalid_argument("GenerateSave: target size over 2 GiB");
  SaveWriter writer(size, recipe.seed);
  Random& random = writer.Rng();

  // What goes after the player record, in file order.
  enum class Kind { kOwned, kShelf, kMonster };
  std::vector<Kind> order;
  order.insert(order.end(), static_cast<std::size_t>(recipe.ownedItems), Kind::kOwned);
  order.insert(order.end(), static_cast<std::size_t>(recipe.shelfItems), Kind::kShelf);
  order.insert(order.end(), static_cast<std::size_t>(recipe.monsters), Kind::kMonster);
  // A shuffle from the back, so owned items, shelf items and monsters mix. Lists of one or none
  // take no draw.
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random.Below(static_cast<std::uint32_t>(i))]);
  // Starts with the player, who is not part of order.
  std::size_t records = kCharacterRecordSize;
  for (Kind kind : order) records += kind == Kind::kMonster ? kCharacterRecordSize : kItemRecordSize;

  // Section sizes. The quest and dungeon sections after the last record keep
  // every record's trigger more than 3000 bytes before the end.
  std::size_t town = random.Chance(25) ? 0 : static_cast<std::size_t>(random.Range(300, 2500));
  std::size_t prelude = static_cast<std::size_t>(random.Range(200, 3000));
  // At least 1550 each here and in the dungeon, so 3100 bytes together, which covers the 3000 of
  // the player scan.
  std::size_t quests = static_cast<std::size_t>(random.Range(1550, 3000));
  std::size_t dungeon = static_cast<std::size_t>(random.Range(1550, 3000));
  // One gap before each record that follows the player, and one after the last.
  std::vector<std::size_t> gaps(order.size() + 1, 0);
  const std::size_t fixed = kHeaderLength + 4 * kSectionEnd + records;
  // Captures by reference, so each call counts the sizes as they stand at that moment.
  auto used = [&] {
    std::size_t sum = fixed + town + prelude + quests + dungeon;
    for (std::size_t gap : gaps) sum += gap;
    return sum;
  };
  // The gaps are still 0 here. With the player alone the minimum is 19 + 16 + 872 + 3100 = 4007
  // bytes; each item adds 156 and each monster 872.
  if (used() > size) {  // a small target: the least the layout needs
    town = 0;
    prelude = 0;
    quests = 1550;
    dungeon = 1550;
  }
  if (used() > size) {
    throw std::invalid_argument("GenerateSave: " + std::to_string(size) + " bytes cannot hold the recipe's records (" +
                                std::to_string(used()) + " needed)");
  }
  if (recipe.playerNearEnd) {
    // Everything after the player is small; the prelude takes up the rest.
    for (std::size_t& gap : gaps) gap = random.Chance(30) ? 0 : static_cast<std::size_t>(random.Range(kMinFillerRecord, 400));
    // Depends on prelude, so it must be called again after prelude has grown.
    const auto playerTrigger = [&] { return kHeaderLength + town + kSectionEnd + prelude + kCharacterAnchorInRecord - 4; };
    // Dropping the gaps is enough, since the layout without them was found to fit above.
    if (used() > size) std::fill(gaps.begin(), gaps.end(), 0);
    // Gives all the remaining bytes to the part before the player, which pushes the player towards
    // the end and makes the total exact.
    prelude += size - used();
    // Still too early: what follows the player is cut to its minimum, and the bytes gained move in
    // front of the player.
    if (playerTrigger() + kPlayerEndMargin + kNearEndWindow <= size) {
      std::fill(gaps.begin(), gaps.end(), 0);
      quests = dungeon = 1550;
      prelude += size - used();
    }
    if (playerTrigger() + kPlayerEndMargin + kNearEndWindow <= size) {
      throw std::invalid_argument("GenerateSave: the records after the player do not fit in the last 64 KiB");
    }
  } else {
    // The gaps take their shares, and the bytes they could not use go to the quests, so the total
    // comes out exact.
    quests += SpreadOverGaps(random, size - used(), gaps);
  }
  // Happens when a tight target leaves the prelude with only a few bytes.
  if (prelude > 0 && prelude < kMinFillerRecord) {  // too small for a record: move it to the quests
    quests += prelude;
    prelude = 0;
  }

  writer.WriteHeader();
  writer.WriteFiller(town, Section::kTown);
  writer.WriteSectionEnd();
  writer.WriteFiller(prelude, Section::kRecords);

  GeneratedSave save;
  // The first record with a player pattern in the file. The prelude written before it may still
  // hold accidental ones until BreakStrayPatterns has run.
  save.playerAnchor = writer.WriteCharacter(recipe.player, recipe.playerTrigger);
  for (std::size_t i = 0; i < order.size(); ++i) {
    writer.WriteFiller(gaps[i], Section::kRecords);
    if (order[i] == Kind::kMonster) {
      CharacterRecord monster = MakeSampleMonster(random);
      // Appended in file order, so the anchor lists ascend as BreakStrayPatterns and Listed need.
      save.monsterAnchors.push_back(writer.WriteCharacter(monster, kMonsterTrigger));
      // Moved only after it has been written.
      save.monsters.push_back(std::move(monster));
    } else {
      const bool onShelf = order[i] == Kind::kShelf;
      ItemFields item = MakeSampleItem(random, onShelf);
      const std::uint8_t trigger = onShelf ? kShelfItemTrigger : kOwnedItemTrigger;
      save.itemAnchors.push_back(writer.WriteItem(item, trigger));
      save.items.push_back(std::move(item));
      // Kept beside the item so that the check can rebuild the record with the same trigger.
      save.itemTriggers.push_back(trigger);
    }
  }
  writer.WriteFiller(gaps.back(), Section::kRecords);
  writer.WriteSectionEnd();
  writer.WriteFiller(quests, Section::kQuests);
  writer.WriteSectionEnd();
  writer.WriteFiller(dungeon, Section::kDungeon);
  writer.WriteSectionEnd();
  // A mismatch means the planned sizes and the calls above no longer agree, for instance after a
  // change to only one of them.
  if (writer.Position() != size) {
    throw std::logic_error("GenerateSave: laid out " + std::to_string(writer.Position()) + " bytes of " +
                           std::to_string(size));
  }

  // Needs the whole file in place, because a match can run across the border between two records.
  // The player's trigger is four bytes before the anchor.
  BreakStrayPatterns(writer.Builder().Data(), static_cast<std::size_t>(save.playerAnchor) - 4, save.itemAnchors,
                     save.monsterAnchors, writer.Protected());
  // Takes the buffer out of the writer, which must not write after this.
  save.bytes = std::move(writer.Builder().Data());

  if (recipe.verify) {
    const std::string problem = CheckGeneratedSave(recipe, save);
    if (!problem.empty()) throw std::logic_error("GenerateSave: " + problem);
  }
  return save;
}

// ---------------------------------------------------------------------------
// Checks

std::vector<RecordOffset> FindPatternTriggers(const std::vector<std::uint8_t>& bytes,
                                              std::initializer_list<std::uint8_t> triggers, std::size_t lastTrigger) {
  std::vector<RecordOffset> found;
  // Also keeps the subtraction below from wrapping around.
  if (bytes.size() < kPatternLength) return found;
  bool isTrigger[256] = {};
  for (std::uint8_t t : triggers) isTrigger[t] = true;
  // The bound is inclusive and is lowered where a full pattern would no longer fit.
  const std::size_t last = std::min(lastTrigger, bytes.size() - kPatternLength);
  const std::uint8_t* d = bytes.data();
  for (std::size_t p = 0; p <= last; ++p) {
    if (isTrigger[d[p]] && HoldsPatternTail(d + p)) found.push_back(static_cast<RecordOffset>(p));
  }
  return found;
}

namespace {

// Follows the lengths from the end of the header and returns the first problem, or an empty string
// when the chain ends exactly at the end of the file with four section ends.
std::string CheckRecordChain(const std::vector<std::uint8_t>& bytes) {
  std::size_t position = kHeaderLength;
  int sections = 0;
  while (position < bytes.size()) {
    if (bytes.size() - position < 4) return "a record length at " + std::to_string(position) + " runs past the end";
    // Held as unsigned, so a negative length becomes very large and fails the test below.
    const std::uint32_t length = GetLong(bytes.data() + position);
    if (length == 0) ++sections;
    // Subtracts on the side known to be large enough instead of adding to the length, so nothing
    // can overflow.
    if (length > bytes.size() - position - 4) return "the record at " + std::to_string(position) + " runs past the end";
    // Moves on by at least 4, even for a zero length, so the loop comes to an end.
    position += 4 + length;
  }
  if (sections != 4) return "the file has " + std::to_string(sections) + " section ends, not 4";
  if (GetLong(bytes.data() + bytes.size() - 4) != 0) return "the file does not end with a section end";
  return "";
}

// Compares the bytes of a record's fields with the record written afresh.
bool FieldsMatch(const std::vector<std::uint8_t>& bytes, RecordOffset anchor, const SaveBuilder& expected,
                 std::size_t expectedAnchor, const std::vector<Span>& spans) {
  // Only field bytes are compared; the bytes between them are filler and may have been changed by
  // BreakStrayPatterns.
  for (const Span& span : spans) {
    for (std::int64_t i = span.from; i < span.to; ++i) {
      const std::int64_t at = anchor + i;
      // The range is tested before the byte is read, so a wrong anchor gives a mismatch and not a
      // read outside the file.
      if (at < 0 || at >= static_cast<std::int64_t>(bytes.size()) ||
          bytes[static_cast<std::size_t>(at)] != expected.Data()[static_cast<std::size_t>(static_cast<std::int64_t>(expectedAnchor) + i)]) {
        return false;
      }
    }
  }
  return true;
}

// Returns an empty string when the matches found are exactly the listed triggers in the same
// order. The anchors must ascend for the binary search below.
std::string Listed(const std::vector<RecordOffset>& found, const std::vector<RecordOffset>& anchors, const char* what) {
  std::vector<RecordOffset> triggers;
  for (RecordOffset anchor : anchors) triggers.push_back(anchor - 4);
  if (found == triggers) return "";
  for (RecordOffset p : found) {
    if (!std::binary_search(triggers.begin(), triggers.end(), p)) {
      return std::string("an unlisted ") + what + " pattern at " + std::to_string(p);
    }
  }
  // Each match found is listed, so a listed record is missing from the matches, or the list
  // repeats one or is out of order.
  return std::string("a listed ") + what + " record does not match its pattern";
}

}  // namespace

// Returns the first problem found, or an empty string. The early tests on size and list lengths
// protect the subtractions and indexing further down.
std::string CheckGeneratedSave(const SaveRecipe& recipe, const GeneratedSave& save) {
  const std::vector<std::uint8_t>& bytes = save.bytes;
  const std::size_t size = bytes.size();
  // First of all, because size - kPlayerEndMargin would wrap around for a smaller file.
  if (size <= kPlayerEndMargin) return "a file of " + std::to_string(size) + " bytes is too small to scan";
  if (size != recipe.targetSize) return "size " + std::to_string(size) + ", not " + std::to_string(recipe.targetSize);
  if (save.playerAnchor < kCharacterLead) return "player anchor " + std::to_string(save.playerAnchor) + " below 216";
  if (save.items.size() != save.itemAnchors.size() || save.itemTriggers.size() != save.itemAnchors.size() ||
      save.monsters.size() != save.monsterAnchors.size()) {
    return "record lists of different lengths";
  }
  if (save.itemAnchors.size() != static_cast<std::size_t>(recipe.ownedItems + recipe.shelfItems) ||
      save.monsterAnchors.size() != static_cast<std::size_t>(recipe.monsters)) {
    return "record counts differ from the recipe";
  }

  const std::vector<RecordOffset> players =
      FindPatternTriggers(bytes, {kPlayerTrigger, kPlayerTriggerAlt}, size - kPlayerEndMargin);
  // Only the first match has to be the player; later ones are permitted.
  if (players.empty() || players.front() != save.playerAnchor - 4) {
    return players.empty() ? "no player pattern" : "the first player pattern is at " + std::to_string(players.front());
  }
  // The same condition under which GenerateSave gives up, here applied to the finished file.
  if (recipe.playerNearEnd && static_cast<std::size_t>(save.playerAnchor) - 4 + kPlayerEndMargin + kNearEndWindow <= size) {
    return "the player is not within the last 64 KiB before the scan bound";
  }
  if (std::string problem = Listed(FindPatternTriggers(bytes, {kOwnedItemTrigger, kShelfItemTrigger}), save.itemAnchors, "item");
      !problem.empty()) {
    return problem;
  }
  if (std::string problem = Listed(FindPatternTriggers(bytes, {kMonsterTrigger}), save.monsterAnchors, "monster");
      !problem.empty()) {
    return problem;
  }

  // Records in file order, each after the one before and after the player.
  struct Placed {
    // The first and last (exclusive) byte covered by a record's fields, and where its trigger is.
    std::int64_t from, to, trigger;
  };
  std::vector<Placed> placed;
  for (RecordOffset a : save.itemAnchors) placed.push_back({a - 4, a + kItemLength, a - 4});
  for (RecordOffset a : save.monsterAnchors) placed.push_back({a - kCharacterLead, a + kCharacterTail, a - 4});
  // Items and monsters come from separate lists, so they are merged by start before neighbours can
  // be compared.
  std::sort(placed.begin(), placed.end(), [](const Placed& x, const Placed& y) { return x.from < y.from; });
  std::int64_t end = save.playerAnchor + kCharacterTail;
  for (const Placed& p : placed) {
    // A record may start exactly where the one before it ends, but not earlier.
    if (p.from < end) return "records overlap or lie before the player at " + std::to_string(p.from);
    if (p.trigger > static_cast<std::int64_t>(size - kRecordEndMargin)) {
      return "a record's trigger lies after the scan bound at " + std::to_string(p.trigger);
    }
    end = p.to;
  }

  // The fields hold what the lists say.
  SaveBuilder character(kCharacterLead + kCharacterTail);
  // Written at anchor 216 of a buffer of 829 bytes; FieldsMatch pairs the two anchors and compares
  // at equal offsets from them.
  character.Character(kCharacterLead, recipe.player, recipe.playerTrigger);
  if (!FieldsMatch(bytes, save.playerAnchor, character, kCharacterLead, CharacterSpans())) return "player fields differ";
  for (std::size_t i = 0; i < save.monsters.size(); ++i) {
    character.Character(kCharacterLead, save.monsters[i], kMonsterTrigger);
    if (!FieldsMatch(bytes, save.monsterAnchors[i], character, kCharacterLead, CharacterSpans())) {
      return "fields of the monster at " + std::to_string(save.monsterAnchors[i]) + " differ";
    }
  }
  SaveBuilder item(4 + kItemLength);
  for (std::size_t i = 0; i < save.items.size(); ++i) {
    // The item span begins at the trigger, so an owned item stored with a shelf trigger would show
    // up as a difference.
    item.Item(4, save.items[i], save.itemTriggers[i]);
    if (!FieldsMatch(bytes, save.itemAnchors[i], item, 4, ItemSpans())) {
      return "fields of the item at " + std::to_string(save.itemAnchors[i]) + " differ";
    }
  }
  // Comes last, so a fault in a particular record is reported before a general break in the chain.
  return CheckRecordChain(bytes);
}

// The owner tag has no counterpart in ItemFields and must be supplied by the caller. A field added
// to both types has to be added here and in FieldsOf, or it is lost on the way.
ItemRecord ItemRecordOf(const ItemFields& f, std::uint8_t ownerTag) {
  ItemRecord r;
  r.name = f.name;
  r.itemClass = f.itemClass;
  r.itemSubtype = f.itemSubtype;
  r.itemValue = f.itemValue;
  r.word40 = f.word40;
  r.idByte = f.idByte;
  r.byte43 = f.byte43;
  r.quality = f.quality;
  r.maxQuality = f.maxQuality;
  r.word48 = f.word48;
  r.pictureIndex = f.pictureIndex;
  r.pictureGroup = f.pictureGroup;
  r.word52 = f.word52;
  r.material = f.material;
  r.armorType = f.armorType;
  r.color = f.color;
  r.weight = f.weight;
  r.word59 = f.word59;
  r.enchantPoints = f.enchantPoints;
  r.long63 = f.long63;
  for (int k = 0; k < kEnchantmentSlots; ++k) r.enchantments[k] = f.enchantments[k];
  r.ownerTag = ownerTag;
  return r;
}

// The reverse of ItemRecordOf, leaving out the owner tag: fields turned into a record and back
// keep each value copied here.
ItemFields FieldsOf(const ItemRecord& r) {
  ItemFields f;
  f.name = r.name;
  f.itemClass = r.itemClass;
  f.itemSubtype = r.itemSubtype;
  f.itemValue = r.itemValue;
  f.word40 = r.word40;
  f.idByte = r.idByte;
  f.byte43 = r.byte43;
  f.quality = r.quality;
  f.maxQuality = r.maxQuality;
  f.word48 = r.word48;
  f.pictureIndex = r.pictureIndex;
  f.pictureGroup = r.pictureGroup;
  f.word52 = r.word52;
  f.material = r.material;
  f.armorType = r.armorType;
  f.color = r.color;
  f.weight = r.weight;
  f.word59 = r.word59;
  f.enchantPoints = r.enchantPoints;
  f.long63 = r.long63;
  for (int k = 0; k < kEnchantmentSlots; ++k) f.enchantments[k] = r.enchantments[k];
  return f;
}

}  // namespace brimlo::test
