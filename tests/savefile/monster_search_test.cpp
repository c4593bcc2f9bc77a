#include "savefile/monster_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "savefile/item_search.h"
#include "save_bytes.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

using MonsterList = FoundRecordList<CharacterRecord>;

// A monster whose fields are all set, none of them holding a zero in the
// first twenty bytes of its name or a trigger byte that would make a second
// pattern.
CharacterRecord Monster(std::string name, std::int16_t strength = 55) {
  CharacterRecord monster;
  monster.locationX = -1200345;
  monster.locationY = 70000;
  monster.locationZ = 9123456;
  monster.name = std::move(name);
  monster.className = "Warrior";
  for (int i = 0; i < 8; ++i) {
    monster.attributes[i] = static_cast<std::int16_t>(strength + i);
    monster.baseAttributes[i] = static_cast<std::int16_t>(strength - i);
  }
  monster.sex = 1;
  monster.race = 5;
  monster.gold = 271;
  monster.level = 9;
  monster.currentHitPoints = 88;
  monster.maxHitPoints = 120;
  monster.skills[13] = {66, 12};
  monster.advantageFlags[9] = 0x15;
  monster.importantSkills = {13, 14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  monster.hitPointsAtLevelUp = 11;
  return monster;
}

// What a scan found: the anchors in list order with their names, and the
// count it returned.
struct Found {
  std::int32_t count = 0;
  std::vector<RecordOffset> anchors;
  std::vector<std::string> names;
};

class MonsterSearchTest : public ::testing::Test {
 protected:
  Found Search(const SaveBuilder& save) {
    dir_.WriteFile("SAVETREE.DAT", save.Data());
    SaveFile file{SystemHost()};
    file.Open(path_);
    figures_.clear();
    Found found;
    found.count = SearchMonsterRecords(file, list_, [&](RecordOffset figure) { figures_.push_back(figure); });
    file.Close();
    for (auto node = FirstFoundRecord(list_); node->key != kFoundRecordTailKey; ++node) {
      found.anchors.push_back(node->key);
      found.names.push_back(node->record.Loaded().name);
      EXPECT_FALSE(node->record.Changed()) << node->key;
    }
    EXPECT_EQ(found.count, static_cast<std::int32_t>(found.anchors.size()));
    EXPECT_EQ(dir_.ReadFile("SAVETREE.DAT"), save.Data()) << "a search only reads";
    return found;
  }
  // How many items the item search finds in the same save.
  std::int32_t CountItems(const SaveBuilder& save) {
    dir_.WriteFile("SAVETREE.DAT", save.Data());
    SaveFile file{SystemHost()};
    file.Open(path_);
    FoundRecordList<ItemRecord> items;
    const std::int32_t count = SearchItemRecords(file, items, nullptr);
    file.Close();
    return count;
  }

  TempGameDirectory dir_;
  std::string path_ = dir_.Path() + "SAVETREE.DAT";
  MonsterList list_;
  std::vector<RecordOffset> figures_;
};

// Only the trigger 0x2F marks a monster; the item and player triggers before
// the same name do not, and a monster's record is no item.
TEST_F(MonsterSearchTest, OnlyTrigger0x2FMarksAMonster) {
  constexpr std::size_t kAnchor = 2000;
  struct Case {
    const char* what;
    std::uint8_t trigger;
    bool monster;
  };
  const Case cases[] = {
      {"a monster's trigger", kMonsterTrigger, true},
      {"an owned item's trigger", kOwnedItemTrigger, false},
      {"a shelf item's trigger", kShelfItemTrigger, false},
      {"the player's trigger", kPlayerTrigger, false},
      {"the other player trigger", kPlayerTriggerAlt, false},
      {"one below", 0x2E, false},
      {"one above", 0x30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveBuilder save(5000, 0x01);
    save.Character(kAnchor, Monster("Orc Sentry"), c.trigger);
    const Found found = Search(save);
    EXPECT_EQ(found.anchors, c.monster ? std::vector<RecordOffset>{kAnchor} : std::vector<RecordOffset>{});
    if (c.monster) {
      EXPECT_EQ(FirstFoundRecord(list_)->record.Loaded(), Monster("Orc Sentry"));
      EXPECT_EQ(CountItems(save), 0) << "a monster is no item";
    }
  }
  // The rest of the pattern is the item pattern's: a name byte outside it
  // within the first twenty, or a non-zero byte after the trigger, is no hit.
  for (std::size_t at : {kAnchor - 3, kAnchor - 1}) {
    SaveBuilder save(5000, 0x01);
    save.Character(kAnchor, Monster("Orc Sentry"), kMonsterTrigger).Byte(at, 0x01);
    EXPECT_EQ(Search(save).count, 0) << "non-zero byte at " << at;
  }
  for (const char* name : {"\x1F" "Orc", "Orc\x80Sentry", "Orc\nSentry"}) {
    SaveBuilder save(5000, 0x01);
    save.Character(kAnchor, Monster(name), kMonsterTrigger);
    EXPECT_EQ(Search(save).count, 0) << name;
  }
}

// A hit whose location fields would lie before the start of the file is
// passed over, and the scan goes on to the monsters after it.
TEST_F(MonsterSearchTest, AnchorBelow216IsPassedOver) {
  struct Case {
    std::size_t anchor;
    bool found;
  };
  const Case cases[] = {{4, false}, {100, false}, {215, false}, {216, true}, {217, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor);
    SaveBuilder save(4000, 0x01);
    if (c.anchor >= 216) {
      save.Character(c.anchor, Monster("Imp"), kMonsterTrigger);
    } else {
      save.Pattern(c.anchor, kMonsterTrigger, "Imp");
    }
    save.Character(2500, Monster("Ghost"), kMonsterTrigger);
    const Found found = Search(save);
    std::vector<RecordOffset> anchors = {2500};
    if (c.found) anchors.insert(anchors.begin(), static_cast<RecordOffset>(c.anchor));
    EXPECT_EQ(found.anchors, anchors);
    if (c.found) {
      EXPECT_EQ(FirstFoundRecord(list_)->record.Loaded(), Monster("Imp"));
    }
  }
}

TEST_F(MonsterSearchTest, BoundIsSizeMinus700Inclusive) {
  struct Case {
    const char* what;
    std::size_t size;
    std::size_t trigger;
    bool found;
    std::vector<RecordOffset> firstAndLast;  // progress figures, none when nothing is examined
  };
  const Case cases[] = {
      {"at the bound", 5000, 4300, true, {0, 4096}},
      {"one past it", 5000, 4301, false, {0, 4096}},
      {"a file of 700 bytes", 700, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveBuilder save(c.size, 0x01);
    if (c.trigger + 4 >= 216) {
      save.Character(c.trigger + 4, Monster("Giant Rat"), kMonsterTrigger);
    } else {
      save.Pattern(c.trigger + 4, kMonsterTrigger, "Giant Rat");
    }
    const Found found = Search(save);
    EXPECT_EQ(found.anchors, c.found ? std::vector<RecordOffset>{static_cast<RecordOffset>(c.trigger + 4)}
                                     : std::vector<RecordOffset>{});
    if (c.firstAndLast.empty()) {
      EXPECT_EQ(figures_, std::vector<RecordOffset>{});
    } else {
      ASSERT_FALSE(figures_.empty());
      EXPECT_EQ((std::vector<RecordOffset>{figures_.front(), figures_.back()}), c.firstAndLast);
    }
  }
}

// A hit whose name or class has no zero byte from its anchor to the end of
// the file is passed over instead of ending the run; the monsters before it
// are still found and the scan runs to its bound.
TEST_F(MonsterSearchTest, NameOrClassRunningToTheEndOfTheFileIsPassedOver) {
  constexpr std::size_t kSize = 3000;
  constexpr std::size_t kLast = kSize - 700 + 4;  // anchor of a trigger at the bound
  const std::string toTheEnd(kSize - kLast, 'L');
  struct Case {
    const char* what;
    std::string name;  // from kLast on; the rest of the file is 'A'
    bool zeroAtLastByte;
    bool found;
  };
  const Case cases[] = {
      {"the name runs to the end", toTheEnd, false, false},
      {"the class runs to the end", "Wraith", false, false},
      {"the name ends at the last byte", toTheEnd, true, true},
      {"the class ends at the last byte", "Wraith", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveBuilder save(kSize, 'A');
    save.Character(1004, Monster("Lamia"), kMonsterTrigger);
    save.Pattern(kLast, kMonsterTrigger, c.name);
    if (c.zeroAtLastByte) save.Byte(kSize - 1, 0);
    const Found found = Search(save);
    std::vector<RecordOffset> anchors = {1004};
    if (c.found) anchors.push_back(kLast);
    EXPECT_EQ(found.anchors, anchors);
    ASSERT_FALSE(figures_.empty());
    EXPECT_EQ(figures_.back(), 2048);  // the last multiple of 256 at or before the bound, 2300
  }
}

// Every monster is loaded whole at its own anchor, in file order.
TEST_F(MonsterSearchTest, ListHoldsEveryMonsterInFileOrderAsLoaded) {
  // The third monster's pattern straddles the edge of the scan's first block.
  const std::size_t edge = 1 << 20;
  const std::vector<std::size_t> anchors = {1000, 1900, edge + 2};
  std::mt19937 random(5);
  SaveBuilder save(edge + 3000, 0x01);
  std::vector<CharacterRecord> monsters;
  for (std::size_t anchor : anchors) {
    CharacterRecord monster = Monster("Monster " + std::to_string(anchor));
    monster.className = "Class " + std::to_string(anchor % 1000);
    monster.gold = static_cast<std::int32_t>(random());
    monster.locationY = static_cast<std::int32_t>(random());
    monster.fatigue = static_cast<std::uint16_t>(random());
    monster.skills[34].useCounter = static_cast<std::int16_t>(random());
    monster.reputation[0] = static_cast<std::int16_t>(random());
    save.Character(anchor, monster, kMonsterTrigger);
    monsters.push_back(monster);
  }
  const Found found = Search(save);
  ASSERT_EQ(found.anchors, (std::vector<RecordOffset>{1000, 1900, static_cast<RecordOffset>(edge + 2)}));
  auto node = FirstFoundRecord(list_);
  for (const CharacterRecord& monster : monsters) {
    EXPECT_EQ(node->record.Loaded(), monster) << node->key;
    ++node;
  }
  EXPECT_EQ(node->key, kFoundRecordTailKey);
}

TEST_F(MonsterSearchTest, CountIsNotLimitedTo16Bits) {
  // Bare patterns 32 bytes apart: each record's other fields overlap its
  // neighbours', which a load does not mind.
  constexpr std::size_t kMonsters = 40000;
  constexpr std::size_t kStride = 32;
  SaveBuilder save(1000 + kMonsters * kStride + 1000);
  for (std::size_t i = 0; i < kMonsters; ++i) save.Pattern(1000 + i * kStride, kMonsterTrigger, "Rat");
  const Found found = Search(save);
  EXPECT_EQ(found.count, 40000);
  EXPECT_EQ(found.anchors.back(), static_cast<RecordOffset>(1000 + (kMonsters - 1) * kStride));
  EXPECT_TRUE(std::is_sorted(found.anchors.begin(), found.anchors.end()));
}

}  // namespace
}  // namespace brimlo::test
