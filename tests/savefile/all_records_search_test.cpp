// The one pass that finds the player, the items and the monsters gives what
// the three searches give one at a time, and the Save hands its lists to the
// editors' first searches without reading the file again.
#include "savefile/all_records_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/runtime_error.h"
#include "failing_disk.h"
#include "generated_save.h"
#include "save_bytes.h"
#include "savefile/item_search.h"
#include "savefile/monster_search.h"
#include "savefile/player_search.h"
#include "savefile/save.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Notes = std::vector<std::pair<RecordOffset, PatternBytes>>;

// The list's records as they stand (as loaded, unless edited).
template <typename Payload>
std::vector<std::pair<RecordOffset, Payload>> Records(const FoundRecordList<Payload>& list) {
  std::vector<std::pair<RecordOffset, Payload>> records;
  for (const auto& node : list.nodes) {
    if (node.key != kFoundRecordHeadKey && node.key != kFoundRecordTailKey) {
      records.emplace_back(node.key, node.record.Shown());
    }
  }
  return records;
}

NotePattern NoteInto(Notes& notes) {
  return [&notes](RecordOffset trigger, const PatternBytes& bytes) { notes.emplace_back(trigger, bytes); };
}

// What a search reported of its progress: its first and last figures, and
// whether they ascended.
struct Progress {
  std::vector<RecordOffset> figures;
  ScanProgress Tell() {
    return [this](RecordOffset figure) { figures.push_back(figure); };
  }
  std::vector<RecordOffset> Ends() const {
    if (figures.empty()) return {};
    return {figures.front(), figures.back()};
  }
};

Bytes PlayerEarlyWithRecordsAfter() {
  SaveBuilder save(400 * 1024, 0x11);
  save.Character(2000, MakeSampleCharacter());
  ItemFields item;
  item.name = "Dagger of the Long Winter Night";  // runs past the 24 bytes kept in a record
  for (std::size_t at = 10000; at < 390000; at += 9000) save.Item(at, item, at % 2 ? kShelfItemTrigger : kOwnedItemTrigger);
  for (std::size_t at = 14000; at < 390000; at += 40000) save.Character(at, MakeSampleCharacter(3), kMonsterTrigger);
  return save.Data();
}

Bytes ItemsWithoutAPlayer() {
  SaveBuilder save(64 * 1024, 0);
  ItemFields item;
  item.name = "Ruby";
  save.Item(9000, item).Item(30000, item);
  return save.Data();
}

Bytes TooShortForAPlayer() {
  SaveBuilder save(2900, 0);
  ItemFields item;
  item.name = "Ring";
  save.Item(1000, item);
  return save.Data();
}

TEST(AllRecordsSearch, FindsWhatTheThreeSearchesFindInOnePass) {
  SaveRecipe nearEnd;
  nearEnd.playerNearEnd = true;
  nearEnd.targetSize = 900 * 1024;
  SaveRecipe withAnItemInTheLastBytes;
  withAnItemInTheLastBytes.seed = 7;
  const std::pair<const char*, Bytes> saves[] = {
      {"a generated save, the player near its end", GenerateSave(nearEnd).bytes},
      {"another generated save", GenerateSave(withAnItemInTheLastBytes).bytes},
      {"the player first, records after it", PlayerEarlyWithRecordsAfter()},
      {"items and no player", ItemsWithoutAPlayer()},
      {"too short for a player, long enough for an item", TooShortForAPlayer()},
  };
  const std::pair<const char*, ScanOptions> ways[] = {
      {"as the program runs it", ScanOptions{}},
      {"one thread, small blocks", ScanOptions{.threads = 1, .blockSize = 4096, .blocksPerRange = 2}},
      {"three threads, small blocks", ScanOptions{.threads = 3, .blockSize = 4096, .blocksPerRange = 1}},
  };
  for (const auto& [what, bytes] : saves) {
    TempGameDirectory dir;
    dir.WriteFile("SAVETREE.DAT", bytes);
    const std::string path = dir.Path() + "SAVETREE.DAT";
    SaveFile file{SystemHost()};
    file.Open(path);
    Notes playerNotes, itemNotes, monsterNotes;
    Progress playerProgress;
    const std::optional<RecordOffset> player =
        SearchPlayerRecord(file, playerProgress.Tell(), {}, NoteInto(playerNotes));
    FoundRecordList<ItemRecord> items;
    SearchItemRecords(file, items, {}, {}, NoteInto(itemNotes));
    FoundRecordList<CharacterRecord> monsters;
    SearchMonsterRecords(file, monsters, {}, {}, NoteInto(monsterNotes));
    ASSERT_FALSE(Records(items).empty()) << what;

    for (const auto& [how, options] : ways) {
      SCOPED_TRACE(std::string(what) + ", " + how);
      Notes allPlayer, allItems, allMonsters;
      Progress progress;
      AllRecords found;
      SearchAllRecords(file, found, progress.Tell(), options, NoteInto(allPlayer), NoteInto(allItems),
                       NoteInto(allMonsters));
      EXPECT_TRUE(found.complete);
      EXPECT_EQ(found.player, player);
      EXPECT_TRUE(Records(found.items) == Records(items));
      EXPECT_TRUE(Records(found.monsters) == Records(monsters));
      EXPECT_EQ(allPlayer, playerNotes);
      EXPECT_EQ(allItems, itemNotes);
      EXPECT_EQ(allMonsters, monsterNotes);
      EXPECT_EQ(progress.Ends(), playerProgress.Ends());
      EXPECT_TRUE(std::is_sorted(progress.figures.begin(), progress.figures.end()));
    }
  }
}

// A slot whose save holds the player early, then items and monsters.
class KeptRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.WriteFile("SAVETREE.DAT", PlayerEarlyWithRecordsAfter()); }
  std::string Path() const { return dir_.Path() + "SAVETREE.DAT"; }
  TempGameDirectory dir_;
};

TEST_F(KeptRecordsTest, TheEditorsFirstSearchesTakeWhatStartUpFoundWithoutReadingTheSave) {
  Save fresh(Path(), SystemHost(), false);
  const auto items = Records(fresh.FindItems({}));
  const auto monsters = Records(fresh.FindMonsters({}));

  FailingDisk disk;
  Save save(Path(), disk.host(), false);
  ASSERT_TRUE(save.FindPlayer({}));
  disk.Arm({});
  Progress itemProgress;
  EXPECT_TRUE(Records(save.FindItems(itemProgress.Tell())) == items);
  EXPECT_TRUE(Records(save.FindMonsters({})) == monsters);
  EXPECT_EQ(disk.Count(HostCall::kPread), 0);
  EXPECT_EQ(disk.Count(HostCall::kOpen), 2);  // each opened to check it is the save the run read
  // The figures a search of the file begins and ends on.
  Progress searched;
  Save other(Path(), SystemHost(), false);
  other.FindItems(searched.Tell());
  EXPECT_EQ(itemProgress.figures, searched.Ends());

  // A second visit searches the file again.
  EXPECT_TRUE(Records(save.FindItems({})) == items);
  EXPECT_GT(disk.Count(HostCall::kPread), 0);
}

// Once the run wrote into the save, what start-up found is of the file
// before it: the player's store and the items' store each make the next
// editor search the file, and find what a new run would.
TEST_F(KeptRecordsTest, AfterAStoreTheEditorsSearchTheSaveAgain) {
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
  ASSERT_TRUE(other.FindPlayer({}));
  ASSERT_TRUE(Records(other.FindItems({})) == Records(items));
  disk.Arm({});
  const auto monsters = Records(save.FindMonsters({}));
  EXPECT_GT(disk.Count(HostCall::kPread), 0);
  EXPECT_TRUE(monsters == Records(other.FindMonsters({})));
}

TEST_F(KeptRecordsTest, ASaveChangedSinceStartUpIsRefusedByTheEditorsFirstSearch) {
  Save save(Path(), SystemHost(), false);
  ASSERT_TRUE(save.FindPlayer({}));
  Bytes changed = dir_.ReadFile("SAVETREE.DAT");
  changed.push_back(0);
  dir_.WriteFile("SAVETREE.DAT", changed);
  try {
    save.FindItems({});
    ADD_FAILURE() << "the kept items were handed out";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kSaveChanged);
  }
}

// A read that fails once the player is found leaves the player to edit and
// keeps no items or monsters: the editors' own searches read the save again,
// and report a failure if they meet one.
TEST_F(KeptRecordsTest, AReadFailingAfterThePlayerWasFoundLeavesTheEditorsToSearchAgain) {
  Save fresh(Path(), SystemHost(), false);
  const auto items = Records(fresh.FindItems({}));
  FailingDisk disk;
  Save save(Path(), disk.host(), false);
  const ScanOptions blockAtATime{.threads = 1, .blockSize = 4096, .blocksPerRange = 1};
  disk.Arm({.call = HostCall::kPread, .nth = 5, .error = EIO});
  std::optional<FoundPlayer> player = save.FindPlayer({}, blockAtATime);
  ASSERT_TRUE(player);
  EXPECT_EQ(player->anchor, 2000);
  ASSERT_EQ(disk.FailedOffsets().size(), 1u);
  disk.Arm({});
  EXPECT_TRUE(Records(save.FindItems({})) == items);
  EXPECT_GT(disk.Count(HostCall::kPread), 0);
}

}  // namespace
}  // namespace brimlo::test
