// Which pattern matches are records: the player, the items and the
// monsters a Save finds in the slot's save, their progress figures, and
// the lists the one pass at start-up keeps for the editors.
#include "savefile/save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/runtime_error.h"
#include "failing_disk.h"
#include "generated_save.h"
#include "item_record_file.h"
#include "record_files.h"
#include "savefile/record_scan.h"
#include "save_bytes.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;
using Positions = std::vector<RecordOffset>;

constexpr RecordOffset kMiB = 1024 * 1024;

// A record found: where, its name, and for an item the owner tag.
struct Found {
  RecordOffset anchor;
  std::string name;
  std::uint8_t tag = 0;
  bool operator==(const Found&) const = default;
};

void PrintTo(const Found& found, std::ostream* out) {
  *out << "{" << found.anchor << " \"" << found.name << "\" tag " << int{found.tag} << "}";
}

template <typename Record>
std::vector<std::pair<RecordOffset, Record>> RecordsOf(const FoundRecordList<Record>& list) {
  std::vector<std::pair<RecordOffset, Record>> records;
  for (const auto& node : list.nodes) {
    if (node.key == kFoundRecordHeadKey || node.key == kFoundRecordTailKey) continue;
    EXPECT_FALSE(node.record.Changed()) << node.key;
    records.emplace_back(node.key, node.record.Loaded());
  }
  return records;
}

// The figures a search told, in order.
struct Figures {
  std::vector<RecordOffset> all;
  ScanProgress Tell() {
    return [this](RecordOffset figure) { all.push_back(figure); };
  }
  std::vector<RecordOffset> Ends() const {
    if (all.empty()) return {};
    return {all.front(), all.back()};
  }
};

class RecordSearchTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir_.Path() + "SAVETREE.DAT"; }
  void Write(const Bytes& bytes) { dir_.WriteFile("SAVETREE.DAT", bytes); }

  // What a new run's search of the kind finds in the save, and the figures
  // it tells.
  std::vector<Found> Find(RecordKind kind, Figures* figures = nullptr) {
    Save save(Path(), SystemHost(), false);
    Figures ignored;
    const ScanProgress progress = (figures ? figures : &ignored)->Tell();
    std::vector<Found> found;
    switch (kind) {
      case RecordKind::kPlayer:
        if (const std::optional<FoundPlayer> player = save.FindPlayer(progress)) {
          found.push_back({player->anchor, player->record.Loaded().name});
        }
        break;
      case RecordKind::kItem:
        for (const auto& [anchor, item] : RecordsOf(save.FindItems(progress))) {
          found.push_back({anchor, item.name.str(), item.ownerTag});
        }
        break;
      case RecordKind::kMonster:
        for (const auto& [anchor, monster] : RecordsOf(save.FindMonsters(progress))) {
          found.push_back({anchor, monster.name});
        }
        break;
    }
    return found;
  }

  TempGameDirectory dir_;
};

const char* NameOf(RecordKind kind) {
  switch (kind) {
    case RecordKind::kPlayer: return "player";
    case RecordKind::kItem: return "item";
    case RecordKind::kMonster: break;
  }
  return "monster";
}

constexpr RecordKind kKinds[] = {RecordKind::kPlayer, RecordKind::kItem, RecordKind::kMonster};

// The bytes of a name as a match's: its first byte printable, the next 19
// printable or zero; only the trigger tells the kind.
TEST_F(RecordSearchTest, WhatTheTriggerAndNameBytesMayHold) {
  constexpr RecordOffset kAnchor = 1004;
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  struct NameCase {
    const char* what;
    std::string name;  // from the anchor on, in zeros
    bool found;
  };
  const NameCase names[] = {
      {"letters", "Dagger", true},
      {"a space first", " Ring", true},
      {"twenty printable characters, no zero", twenty, true},
      {"zeros between characters", "A\0\0B"s, true},
      {"0x80 after the twenty bytes tested", twenty + "\x80", true},
      {"first byte zero", "\0Dagger"s, false},
      {"first byte 0x1F", "\x1F" "Dagger", false},
      {"first byte 0x7F", "\x7F" "Dagger", false},
      {"0x80 as the second byte", "D\x80gger", false},
      {"0x0A inside", "Dag\nger", false},
      {"0x80 as the twentieth byte", twenty.substr(0, 19) + "\x80", false},
      {"0x0A as the twentieth byte", twenty.substr(0, 19) + "\n", false},
  };
  for (const RecordKind kind : kKinds) {
    const RecordPattern& pattern = PatternOf(kind);
    for (int t = 0; t < pattern.triggerCount; ++t) {
      for (const NameCase& c : names) {
        SCOPED_TRACE(std::string(NameOf(kind)) + ", trigger " + std::to_string(pattern.triggers[t]) + ", " + c.what);
        SaveBuilder save(5000);
        save.Pattern(kAnchor, pattern.triggers[t], "").Bytes(kAnchor, c.name);
        Write(save.Data());
        const std::uint8_t tag = kind == RecordKind::kItem ? pattern.triggers[t] : 0;
        const std::vector<Found> expected =
            c.found ? std::vector<Found>{{kAnchor, c.name.substr(0, c.name.find('\0')), tag}} : std::vector<Found>{};
        EXPECT_EQ(Find(kind), expected);
      }
    }
  }
  // Each trigger byte marks its own kind only.
  for (const int trigger : {0x04, 0x6A, 0x34, 0x2B, 0x2F, 0x00, 0x03, 0x05, 0x2A, 0x2C, 0x2E, 0x30, 0x33, 0x35, 0x69,
                            0x6B, 0x84, 0xAF, 0xB4}) {
    SCOPED_TRACE("trigger " + std::to_string(trigger));
    SaveBuilder save(5000);
    save.Pattern(kAnchor, static_cast<std::uint8_t>(trigger), "Dagger");
    Write(save.Data());
    const auto expect = [&](bool found, std::uint8_t tag = 0) {
      return found ? std::vector<Found>{{kAnchor, "Dagger", tag}} : std::vector<Found>{};
    };
    EXPECT_EQ(Find(RecordKind::kPlayer), expect(trigger == 0x04 || trigger == 0x6A));
    EXPECT_EQ(Find(RecordKind::kItem), expect(trigger == 0x34 || trigger == 0x2B, static_cast<std::uint8_t>(trigger)));
    EXPECT_EQ(Find(RecordKind::kMonster), expect(trigger == 0x2F));
  }
  // A non-zero byte among the three after the trigger.
  for (const RecordKind kind : kKinds) {
    for (int i = 1; i <= 3; ++i) {
      SaveBuilder save(5000);
      save.Pattern(kAnchor, PatternOf(kind).triggers[0], "Dagger").Byte(kAnchor - 4 + i, 0x01);
      Write(save.Data());
      EXPECT_EQ(Find(kind), std::vector<Found>{}) << NameOf(kind) << ", byte " << i;
    }
  }
}

// The scan goes on one byte after every match and every failed candidate:
// a match inside another's name is found too.
TEST_F(RecordSearchTest, TheScanGoesOnOneByteAfterEveryCandidate) {
  constexpr RecordOffset p = 1000;
  struct Case {
    const char* what;
    RecordKind kind;
    std::string bytes;  // from p on, in zeros
    std::vector<Found> found;
  };
  const std::vector<Case> cases = {
      {"an item's name holding another item", RecordKind::kItem, "4\0\0\0x4\0\0\0Sword"s,
       {{p + 4, "x4", 0x34}, {p + 9, "Sword", 0x34}}},
      {"a failed item candidate, then an item inside it", RecordKind::kItem, "+\0\0+\0\0\0Ring"s, {{p + 7, "Ring", 0x2B}}},
      {"an item named by a trigger", RecordKind::kItem, "+\0\0\0+\0\0\0Shield"s,
       {{p + 4, "+", 0x2B}, {p + 8, "Shield", 0x2B}}},
      {"a failed player candidate, then the player", RecordKind::kPlayer, "\x04\0\0\x04\0\0\0Lyra"s, {{p + 7, "Lyra"}}},
      {"a failed monster candidate, then a monster", RecordKind::kMonster, "/\0\0/\0\0\0Imp"s, {{p + 7, "Imp"}}},
      {"a monster named by its trigger", RecordKind::kMonster, "/\0\0\0/\0\0\0Imp"s, {{p + 4, "/"}, {p + 8, "Imp"}}},
  };
  for (const Case& c : cases) {
    SaveBuilder save(5000);
    save.Bytes(p, c.bytes);
    Write(save.Data());
    EXPECT_EQ(Find(c.kind), c.found) << c.what;
  }
}

// Positions 0 through the bound (size - 3000 for the player, size - 700
// for items and monsters) are examined, nothing in a file too short for
// one; the figures start at 0 and end on the last position examined,
// where the player was found or the bound.
TEST_F(RecordSearchTest, EachKindsBoundAndProgressFigures) {
  struct Case {
    RecordKind kind;
    std::size_t size;
    std::vector<RecordOffset> triggers;  // of patterns planted
    Positions found;
    std::vector<RecordOffset> ends;  // the first and last figures; none when nothing is examined
  };
  const RecordOffset m = kMiB;
  const std::vector<Case> cases = {
      {RecordKind::kPlayer, 8000, {1022, 5000}, {1026}, {0, 768}},  // the figure of the trigger, not the name
      {RecordKind::kPlayer, 8000, {212}, {216}, {0, 0}},
      {RecordKind::kPlayer, 8000, {196}, {}, {0, 4864}},
      {RecordKind::kPlayer, 10000, {7000}, {7004}, {0, 6912}},
      {RecordKind::kPlayer, 10000, {7001}, {}, {0, 6912}},
      {RecordKind::kPlayer, 3001, {}, {}, {0, 0}},
      {RecordKind::kPlayer, 3000, {}, {}, {}},
      {RecordKind::kPlayer, 0, {}, {}, {}},
      {RecordKind::kPlayer, static_cast<std::size_t>(m) + 10000, {m + 696}, {m + 700}, {0, m + 512}},
      {RecordKind::kPlayer, static_cast<std::size_t>(m) + 10000, {}, {}, {0, ProgressFigure(m + 7000)}},
      {RecordKind::kItem, 5000, {4300}, {4304}, {0, 4096}},
      {RecordKind::kItem, 5000, {4301}, {}, {0, 4096}},
      {RecordKind::kItem, 701, {1}, {5}, {0, 0}},
      {RecordKind::kItem, 955, {100}, {104}, {0, 0}},
      {RecordKind::kItem, 956, {100}, {104}, {0, 256}},
      {RecordKind::kItem, 8000, {100}, {104}, {0, 7168}},
      {RecordKind::kItem, static_cast<std::size_t>(m) + 5000, {100, m - 2}, {104, m + 2}, {0, m + 4096}},
      {RecordKind::kItem, 700, {0}, {}, {}},
      {RecordKind::kItem, 500, {0}, {}, {}},
      {RecordKind::kItem, 0, {}, {}, {}},
      {RecordKind::kMonster, 5000, {4300}, {4304}, {0, 4096}},
      {RecordKind::kMonster, 5000, {4301}, {}, {0, 4096}},
      {RecordKind::kMonster, 701, {}, {}, {0, 0}},
      {RecordKind::kMonster, 700, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(NameOf(c.kind)) + ", " + std::to_string(c.size) + " bytes");
    SaveBuilder save(c.size);
    for (RecordOffset trigger : c.triggers) {
      save.Pattern(static_cast<std::size_t>(trigger) + 4, PatternOf(c.kind).triggers[0], "Lyra");
    }
    Write(save.Data());
    Figures figures;
    Positions anchors;
    for (const Found& f : Find(c.kind, &figures)) anchors.push_back(f.anchor);
    EXPECT_EQ(anchors, c.found);
    EXPECT_EQ(figures.Ends(), c.ends);
    EXPECT_TRUE(std::is_sorted(figures.all.begin(), figures.all.end()));
    for (RecordOffset figure : figures.all) EXPECT_EQ(figure % 256, 0);
  }
}

// A character's locations lie 216 bytes before its name: a player or
// monster match nearer the start of the file is passed over, and the scan
// goes on to the records after it. An item has no such lead.
TEST_F(RecordSearchTest, ACharacterNeeds216BytesBeforeItsName) {
  for (const RecordOffset anchor : {4, 100, 215, 216, 217}) {
    SCOPED_TRACE(anchor);
    for (const RecordKind kind : kKinds) {
      SaveBuilder save(6000);
      save.Pattern(static_cast<std::size_t>(anchor), PatternOf(kind).triggers[kind == RecordKind::kPlayer ? 1 : 0],
                   "Early");
      save.Pattern(2504, PatternOf(kind).triggers[0], "Later");
      Write(save.Data());
      const std::uint8_t tag = kind == RecordKind::kItem ? PatternOf(kind).triggers[0] : 0;
      std::vector<Found> expected;
      if (kind == RecordKind::kItem || anchor >= kCharacterRecordLead) expected.push_back({anchor, "Early", tag});
      if (kind != RecordKind::kPlayer || expected.empty()) expected.push_back({2504, "Later", tag});
      EXPECT_EQ(Find(kind), expected) << NameOf(kind);
    }
  }
}

// Every record is loaded whole at its own anchor, the items with the owner
// tag of their trigger, in file order, also across the scan's block edges;
// the one pass at start-up gives the editors what their own searches give.
TEST_F(RecordSearchTest, TheListsHoldEveryRecordInFileOrderAsLoaded) {
  SaveBuilder save(2 * static_cast<std::size_t>(kMiB) + 5000, 0x01);
  const CharacterRecord player = MakeSampleCharacter(0);
  save.Character(1000, player);
  struct PlacedItem {
    RecordOffset anchor;
    std::uint8_t trigger;
  };
  const PlacedItem placedItems[] = {{2004, kShelfItemTrigger}, {2200, kOwnedItemTrigger}, {kMiB + 2, kOwnedItemTrigger}};
  std::vector<std::pair<RecordOffset, ItemRecord>> items;
  for (const PlacedItem& placed : placedItems) {
    ItemFields fields;
    fields.name = "Item " + std::to_string(placed.anchor);
    fields.itemValue = placed.anchor * 7;
    fields.quality = static_cast<std::uint16_t>(placed.anchor);
    fields.long63 = -placed.anchor;
    fields.enchantments[9] = placed.anchor + 11;
    save.Item(static_cast<std::size_t>(placed.anchor), fields, placed.trigger);
    items.emplace_back(placed.anchor, RecordOf(fields, placed.trigger));
  }
  std::vector<std::pair<RecordOffset, CharacterRecord>> monsters;
  for (const RecordOffset anchor : {3000, 4000, 2 * kMiB - 10}) {
    const CharacterRecord monster = MakeSampleCharacter(static_cast<std::uint32_t>(anchor));
    save.Character(static_cast<std::size_t>(anchor), monster, kMonsterTrigger);
    monsters.emplace_back(anchor, monster);
  }
  Write(save.Data());

  Save startUp(Path(), SystemHost(), false);
  const std::optional<FoundPlayer> found = startUp.FindPlayer({});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->anchor, 1000);
  EXPECT_EQ(found->record.Loaded(), player);
  EXPECT_TRUE(RecordsOf(startUp.FindItems({})) == items);
  EXPECT_TRUE(RecordsOf(startUp.FindMonsters({})) == monsters);
  Save editors(Path(), SystemHost(), false);
  EXPECT_TRUE(RecordsOf(editors.FindItems({})) == items);
  EXPECT_TRUE(RecordsOf(editors.FindMonsters({})) == monsters);
}

// An item or a monster whose name or class has no zero byte from its
// anchor to the end of the file is no record: it is passed over, the
// records before it are still found, and the scan runs to its bound.
TEST_F(RecordSearchTest, ATextRunningToTheEndOfTheFileIsNoRecord) {
  constexpr std::size_t kSize = 3000;
  constexpr RecordOffset kLast = kSize - 700 + 4;  // the anchor of a trigger at the bound
  const std::string toTheEnd(kSize - kLast, 'L');
  struct Case {
    const char* what;
    RecordKind kind;
    std::string name;  // from kLast on; the rest of the file is 'A'
    bool zeroAtLastByte;
  };
  const Case cases[] = {
      {"an item's name runs to the end", RecordKind::kItem, toTheEnd, false},
      {"an item's name ends at the last byte", RecordKind::kItem, toTheEnd, true},
      {"a monster's name runs to the end", RecordKind::kMonster, toTheEnd, false},
      {"a monster's class runs to the end", RecordKind::kMonster, "Wraith", false},
      {"a monster's name ends at the last byte", RecordKind::kMonster, toTheEnd, true},
      {"a monster's class ends at the last byte", RecordKind::kMonster, "Wraith", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveBuilder save(kSize, 'A');
    std::vector<Found> expected;
    if (c.kind == RecordKind::kItem) {
      ItemFields lantern;
      lantern.name = "Lantern";
      save.Item(1004, lantern, kShelfItemTrigger);
      expected.push_back({1004, "Lantern", kShelfItemTrigger});
    } else {
      CharacterRecord lamia = MakeSampleCharacter(3);
      lamia.name = "Lamia";
      save.Character(1004, lamia, kMonsterTrigger);
      expected.push_back({1004, "Lamia"});
    }
    save.Pattern(kLast, PatternOf(c.kind).triggers[0], "").Bytes(kLast, c.name);
    if (c.zeroAtLastByte) {
      save.Byte(kSize - 1, 0);
      const std::string name = c.name.substr(0, c.name.size() == toTheEnd.size() ? c.name.size() - 1 : c.name.size());
      expected.push_back({kLast, name.substr(0, 255), c.kind == RecordKind::kItem ? kOwnedItemTrigger : std::uint8_t{0}});
    }
    Write(save.Data());
    Figures figures;
    EXPECT_EQ(Find(c.kind, &figures), expected);
    EXPECT_EQ(figures.Ends(), (std::vector<RecordOffset>{0, 2048}));
  }
}

// The player's record must be whole: a name or class with no zero byte to
// the end of the file ends the run with error 100 at the end of the file.
TEST_F(RecordSearchTest, APlayerWhoseTextRunsToTheEndOfTheFileEndsTheRun) {
  constexpr std::size_t kSize = 8000;
  for (const bool nameRuns : {true, false}) {
    SCOPED_TRACE(nameRuns ? "the name runs on" : "the class runs on");
    SaveBuilder save(kSize, 'A');
    save.Pattern(1004, kPlayerTrigger, nameRuns ? std::string(kSize - 1004, 'L') : "Lyra");
    Write(save.Data());
    Save run(Path(), SystemHost(), false);
    try {
      run.FindPlayer({});
      ADD_FAILURE() << "the player was found";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, kReadPastEnd);
      EXPECT_EQ(error.place, FilePlace("ReadByte past the end", Path(), kSize));
    }
  }
}

// A text whose zero lies far past the bytes a match is given (more than
// 4 KiB on) is read on to it: the record is found, its first 255
// characters kept, and the rest of its fields as the file holds them.
TEST_F(RecordSearchTest, ATextWhoseZeroLiesFarOnIsStillFound) {
  constexpr std::size_t kRun = 5000;
  {
    SaveBuilder save(30000, 0x01);
    save.Pattern(1004, kOwnedItemTrigger, std::string(kRun, 'L')).Byte(1004 + kRun, 0);
    ItemFields lantern;
    lantern.name = "Lantern";
    save.Item(8004, lantern, kShelfItemTrigger);
    save.Pattern(12004, kOwnedItemTrigger, std::string(30000 - 12004, 'L'));  // no zero to the end of the file
    Write(save.Data());
    const std::vector<std::pair<RecordOffset, ItemRecord>> expected = {
        {1004, RecordFileAccess<ItemRecord>::Load(Path(), 1004)}, {8004, RecordOf(lantern, kShelfItemTrigger)}};
    ASSERT_EQ(expected[0].second.name, std::string(255, 'L'));
    Save run(Path(), SystemHost(), false);
    EXPECT_TRUE(RecordsOf(run.FindItems({})) == expected);
  }
  {
    SaveBuilder save(40000, 0x01);
    const CharacterRecord first = MakeSampleCharacter(5);
    save.Character(2000, first, kMonsterTrigger).Bytes(2000 + kCharacterClassOffset, std::string(kRun, 'C'));
    save.Byte(2000 + kCharacterClassOffset + kRun, 0);
    const CharacterRecord second = MakeSampleCharacter(6);
    save.Character(12000, second, kMonsterTrigger);
    save.Character(20000, MakeSampleCharacter(7), kMonsterTrigger)
        .Bytes(20000 + kCharacterClassOffset, std::string(40000 - 20000 - kCharacterClassOffset, 'C'));
    Write(save.Data());
    const std::vector<std::pair<RecordOffset, CharacterRecord>> expected = {
        {2000, test::LoadCharacterRecord(Path(), 2000)}, {12000, second}};
    ASSERT_EQ(expected[0].second.className, std::string(255, 'C'));
    ASSERT_EQ(expected[0].second.name, first.name);
    Save run(Path(), SystemHost(), false);
    EXPECT_TRUE(RecordsOf(run.FindMonsters({})) == expected);
  }
  {
    SaveBuilder save(30000, 0x01);
    CharacterRecord player = MakeSampleCharacter(8);
    save.Character(2000, player).Bytes(2000, std::string(kRun, 'P')).Byte(2000 + kRun, 0);
    Write(save.Data());
    Save run(Path(), SystemHost(), false);
    const std::optional<FoundPlayer> found = run.FindPlayer({});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->record.Loaded(), test::LoadCharacterRecord(Path(), 2000));
    EXPECT_EQ(found->record.Loaded().name, std::string(255, 'P'));
  }
}

TEST_F(RecordSearchTest, TheCountsAreNotLimitedTo16Bits) {
  constexpr std::size_t kRecords = 40000;
  {
    constexpr std::size_t kStride = 112;
    SaveBuilder save(1000 + kRecords * kStride + 1000, 0x01);
    ItemFields arrow;
    arrow.name = "Arrow";
    for (std::size_t i = 0; i < kRecords; ++i) save.Item(1004 + i * kStride, arrow);
    Write(save.Data());
    Save run(Path(), SystemHost(), false);
    const ItemList items = run.FindItems({});
    EXPECT_EQ(FoundRecordCount(items), 40000);
    EXPECT_EQ(items.nodes[kRecords].key, static_cast<RecordOffset>(1004 + (kRecords - 1) * kStride));
  }
  {
    // Bare patterns 32 bytes apart: each record's fields lie over its
    // neighbours', which a load does not mind.
    constexpr std::size_t kStride = 32;
    SaveBuilder save(1000 + kRecords * kStride + 1000);
    for (std::size_t i = 0; i < kRecords; ++i) save.Pattern(1000 + i * kStride, kMonsterTrigger, "Rat");
    Write(save.Data());
    Save run(Path(), SystemHost(), false);
    const MonsterList monsters = run.FindMonsters({});
    EXPECT_EQ(FoundRecordCount(monsters), 40000);
    EXPECT_EQ(monsters.nodes[kRecords].key, static_cast<RecordOffset>(1000 + (kRecords - 1) * kStride));
  }
}

// The records of a generated save, as its generator placed them.
std::vector<std::pair<RecordOffset, ItemRecord>> ItemsOf(const GeneratedSave& save) {
  std::vector<std::pair<RecordOffset, ItemRecord>> items;
  for (std::size_t i = 0; i < save.itemAnchors.size(); ++i) {
    items.emplace_back(save.itemAnchors[i], RecordOf(save.items[i], save.itemTriggers[i]));
  }
  return items;
}
std::vector<std::pair<RecordOffset, CharacterRecord>> MonstersOf(const GeneratedSave& save) {
  std::vector<std::pair<RecordOffset, CharacterRecord>> monsters;
  for (std::size_t i = 0; i < save.monsterAnchors.size(); ++i) monsters.emplace_back(save.monsterAnchors[i], save.monsters[i]);
  return monsters;
}

// On saves of many sizes around the scan's block edges, the player near
// the start or near the end: the one pass at start-up finds the player and
// keeps for the editors every item and monster the generator placed, as
// the editors' own searches of the file find them, with the figures those
// searches begin and end on.
TEST_F(RecordSearchTest, OnSavesOfManySizesEverySearchFindsWhatWasPlaced) {
  const std::size_t m = kMiB;
  const std::size_t sizes[] = {300 * 1024, m - 1,        m,            m + 699,      m + 700,  m + 701,
                               m + 2999,   m + 3000,     m + 3001,     m + 4096 + 24, 2 * m + 700, 2 * m + 3001};
  std::uint32_t seed = 1;
  for (const std::size_t size : sizes) {
    for (const bool playerNearEnd : {false, true}) {
      SCOPED_TRACE(std::to_string(size) + " bytes" + (playerNearEnd ? ", the player near the end" : ""));
      SaveRecipe recipe;
      recipe.seed = seed++;
      recipe.targetSize = size;
      recipe.playerNearEnd = playerNearEnd;
      recipe.monsters = 12;
      const GeneratedSave generated = GenerateSave(recipe);
      ASSERT_EQ(generated.bytes.size(), size);
      Write(generated.bytes);
      const auto itemBound = static_cast<RecordOffset>(size) - 700;

      Save startUp(Path(), SystemHost(), false);
      Figures playerFigures;
      const std::optional<FoundPlayer> player = startUp.FindPlayer(playerFigures.Tell());
      ASSERT_TRUE(player);
      EXPECT_EQ(player->anchor, generated.playerAnchor);
      EXPECT_EQ(player->record.Loaded(), recipe.player);
      EXPECT_EQ(playerFigures.Ends(), (std::vector<RecordOffset>{0, ProgressFigure(TriggerOfAnchor(player->anchor))}));
      Figures keptFigures;
      EXPECT_TRUE(RecordsOf(startUp.FindItems(keptFigures.Tell())) == ItemsOf(generated));
      EXPECT_EQ(keptFigures.all, (std::vector<RecordOffset>{0, ProgressFigure(itemBound)}));
      EXPECT_TRUE(RecordsOf(startUp.FindMonsters({})) == MonstersOf(generated));

      Save editors(Path(), SystemHost(), false);
      Figures searchFigures;
      EXPECT_TRUE(RecordsOf(editors.FindItems(searchFigures.Tell())) == ItemsOf(generated));
      EXPECT_EQ(searchFigures.Ends(), keptFigures.all);
      EXPECT_TRUE(RecordsOf(editors.FindMonsters({})) == MonstersOf(generated));
    }
  }
}

// ---------------------------------------------------------------------------
// The lists start-up keeps for the editors.

// A save of 2.5 MiB, three blocks of the scan: the player early, then
// items and monsters throughout.
Bytes PlayerEarlyWithRecordsAfter() {
  SaveBuilder save(5 * static_cast<std::size_t>(kMiB) / 2, 0x11);
  save.Character(2000, MakeSampleCharacter());
  ItemFields item;
  item.name = "Dagger of the Long Winter Night";
  for (std::size_t at = 10000; at < save.Data().size() - 10000; at += 90000) {
    save.Item(at, item, at % 2 ? kShelfItemTrigger : kOwnedItemTrigger);
  }
  for (std::size_t at = 14000; at < save.Data().size() - 10000; at += 400000) {
    save.Character(at, MakeSampleCharacter(3), kMonsterTrigger);
  }
  return save.Data();
}

class KeptListsTest : public RecordSearchTest {
 protected:
  void SetUp() override { Write(PlayerEarlyWithRecordsAfter()); }
};

TEST_F(KeptListsTest, TheEditorsFirstSearchesTakeWhatStartUpFoundWithoutReadingTheSave) {
  Save fresh(Path(), SystemHost(), false);
  const auto items = RecordsOf(fresh.FindItems({}));
  const auto monsters = RecordsOf(fresh.FindMonsters({}));
  ASSERT_FALSE(items.empty());
  ASSERT_FALSE(monsters.empty());

  FailingDisk disk;
  Save save(Path(), disk.host(), false);
  ASSERT_TRUE(save.FindPlayer({}));
  disk.Arm({});
  EXPECT_TRUE(RecordsOf(save.FindItems({})) == items);
  EXPECT_TRUE(RecordsOf(save.FindMonsters({})) == monsters);
  EXPECT_EQ(disk.Count(HostCall::kPread), 0);
  EXPECT_EQ(disk.Count(HostCall::kOpen), 2);  // each opened to check it is the save the run read

  // A second visit searches the file again.
  EXPECT_TRUE(RecordsOf(save.FindItems({})) == items);
  EXPECT_GT(disk.Count(HostCall::kPread), 0);
}

// Once the run wrote into the save, what start-up found is of the file
// before it: the editors search the file again and find what a new run
// would.
TEST_F(KeptListsTest, AfterAStoreTheEditorsSearchTheSaveAgain) {
  FailingDisk disk;
  Save save(Path(), disk.host(), false);
  std::optional<FoundPlayer> player = save.FindPlayer({});
  ASSERT_TRUE(player);
  player->record.Edited().gold += 5;
  ASSERT_TRUE(save.StoreChanged(*player));
  disk.Arm({});
  ItemList items = save.FindItems({});
  EXPECT_GT(disk.Count(HostCall::kPread), 0);
  FirstFoundRecord(items)->record.Edited().name = "Axe";
  EXPECT_EQ(save.StoreChanged(items), 1);

  Save other(Path(), SystemHost(), false);
  const std::optional<FoundPlayer> again = other.FindPlayer({});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->record.Loaded(), player->record.Shown());
  const auto itemsNow = RecordsOf(other.FindItems({}));
  ASSERT_FALSE(itemsNow.empty());
  EXPECT_EQ(itemsNow.front().second.name, "Axe");
  disk.Arm({});
  EXPECT_TRUE(RecordsOf(save.FindMonsters({})) == RecordsOf(other.FindMonsters({})));
  EXPECT_GT(disk.Count(HostCall::kPread), 0);
}

TEST_F(KeptListsTest, ASaveChangedSinceStartUpIsRefusedByTheEditorsFirstSearch) {
  Save save(Path(), SystemHost(), false);
  ASSERT_TRUE(save.FindPlayer({}));
  Bytes changed = dir_.ReadFile("SAVETREE.DAT");
  changed.push_back(0);
  Write(changed);
  try {
    save.FindItems({});
    ADD_FAILURE() << "the kept items were handed out";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kSaveChanged);
  }
}

// A read that fails once the player is found leaves the player to edit and
// keeps no items or monsters: the editors' own searches read the save
// again.
TEST_F(KeptListsTest, AReadFailingAfterThePlayerWasFoundLeavesTheEditorsToSearchAgain) {
  Save fresh(Path(), SystemHost(), false);
  const auto items = RecordsOf(fresh.FindItems({}));
  FailingDisk disk({.call = HostCall::kPread, .nth = 2});
  Save save(Path(), disk.host(), false);
  const std::optional<FoundPlayer> player = save.FindPlayer({});
  ASSERT_TRUE(player);
  EXPECT_EQ(player->anchor, 2000);
  ASSERT_EQ(disk.FailedOffsets().size(), 1u);
  disk.Arm({});
  EXPECT_TRUE(RecordsOf(save.FindItems({})) == items);
  EXPECT_GT(disk.Count(HostCall::kPread), 0);
}

}  // namespace
}  // namespace brimlo::test
