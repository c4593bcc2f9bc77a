// "/" in the browsers: a find that passes over every record of a list of
// 100,000 items (or 10,000 monsters) without a match, the longest a find
// takes.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "found_record_lists.h"
#include "items/item_browser.h"
#include "monsters/monster_browser.h"
#include "savefile/character_record.h"
#include "savefile/item_record.h"

namespace brimlo::bench {
namespace {

// The length of the item list, and also the value the item benchmark reports as its counter.
constexpr int kFindItems = 100'000;
constexpr int kFindMonsters = 10'000;

// Names of two to four words, as item and monster names run; classes and
// subtypes mostly of the type table, some outside it (shown as numbers).
std::string RandomName(std::mt19937& random) {
  static const char* const kWords[] = {"Elven", "Dwarven", "Steel", "Iron", "Ebony", "Daedric", "Mithril",
                                       "Silver", "Orcish", "Glass", "Longsword", "Dagger", "Shield", "Helm",
                                       "of", "Fire", "Frost", "the", "Night", "Warrior", "Mage", "Ring"};
  std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
  std::string name = kWords[word(random)];
  // The remainder is 0 to 2, so one to three words follow the first: a remainder of 2 gives more =
  // 3 and a name of four words. Words are drawn independently and may repeat.
  const int more = static_cast<int>(random() % 3) + 1;
  for (int i = 0; i < more; ++i) name += std::string(" ") + kWords[word(random)];
  return name;
}

// Built on the first call and kept for the process. The benchmark calls this before its loop, so
// building the list is not timed, and the fixed seed draws the same records in each run.
ItemList& FindItemList() {
  static ItemList list = [] {
    std::mt19937 random(7);
    std::vector<ItemRecord> items(kFindItems);
    for (ItemRecord& item : items) {
      item.name = RandomName(random);
      item.itemClass = static_cast<std::int16_t>(random() % 32);
      item.itemSubtype = static_cast<std::int16_t>(random() % 24);
    }
    return test::MakeFoundRecordList(items, 1000, 160);
  }();
  return list;
}

MonsterList& FindMonsterList() {
  static MonsterList list = [] {
    std::mt19937 random(8);
    std::vector<CharacterRecord> monsters(kFindMonsters);
    for (CharacterRecord& monster : monsters) {
      monster.name = RandomName(random);
      // Cuts the text to at most 14 characters, even inside a word: "Longsword Dagger" becomes
      // "Longsword Dagg". A shorter text stays whole.
      monster.className = RandomName(random).substr(0, 14);
    }
    return test::MakeFoundRecordList(monsters, 1000, 800);
  }();
  return list;
}

void BM_FindPassesOverEveryItem(benchmark::State& state) {
  // No name put together from kWords can contain this text.
  ItemList& list = FindItemList();
  const std::string text = "no such item";
  for (auto _ : state) {
    // A new cursor in each iteration starts every find at the first record, whatever the find
    // before did to its own.
    FoundRecordCursor<ItemRecord> shown = FirstFoundRecordCursor(list);
    const bool found = FindFoundRecord(list, shown, [&](const ItemList::Node& node) {
      return ItemMatchesFind(node.record.Shown(), text);
    });
    // Keeps the otherwise unused result alive, so the compiler cannot drop the search.
    benchmark::DoNotOptimize(found);
  }
  state.counters["items"] = kFindItems;
}

void BM_FindPassesOverEveryMonster(benchmark::State& state) {
  MonsterList& list = FindMonsterList();
  const std::string text = "no such monster";
  for (auto _ : state) {
    FoundRecordCursor<CharacterRecord> shown = FirstFoundRecordCursor(list);
    const bool found = FindFoundRecord(list, shown, [&](const MonsterList::Node& node) {
      return MonsterMatchesFind(node.record.Shown(), text);
    });
    benchmark::DoNotOptimize(found);
  }
  // A plain counter, reported as the list's length and not multiplied by the iterations.
  state.counters["monsters"] = kFindMonsters;
}

}  // namespace

BENCHMARK(BM_FindPassesOverEveryItem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPassesOverEveryMonster)->Unit(benchmark::kMillisecond);

}  // namespace brimlo::bench
