/*
 * Runs one scan for three record patterns and gathers its hits into one result. The found handler
 * files each hit in the slot of its range; the deliver handler later moves a slot's hits into the
 * caller's lists. The first player hit delivered settles the player, and a failure after that is
 * swallowed at the price of both lists.
 */
#include "savefile/all_records_search.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/runtime_error.h"
#include "savefile/item_search.h"
#include "savefile/monster_search.h"
#include "savefile/record_search.h"

namespace brimlo {
namespace {

// The values follow the order of kPatterns; change one and the other must change too.
enum Kind : int { kPlayerKind, kItemKind, kMonsterKind };
constexpr std::array<RecordPattern, 3> kPatterns = {kPlayerPattern, kItemPattern, kMonsterPattern};

struct PlayerHit {
  RecordOffset trigger;
  PatternBytes pattern;
};

// One range's hits of each kind, in ascending order within the kind.
struct Slot {
  std::vector<PlayerHit> players;
  std::vector<LoadedHit<ItemRecord>> items;
  std::vector<LoadedHit<CharacterRecord>> monsters;
};

}  // namespace

void SearchAllRecords(SaveFile& file, AllRecords& found, const ScanProgress& playerProgress,
                      const ScanOptions& options, const NotePattern& notePlayer, const NotePattern& noteItem,
                      const NotePattern& noteMonster) {
  found.player.reset();
  found.complete = false;
  InitFoundRecordList(found.items);
  InitFoundRecordList(found.monsters);
  // Lets the list foretell its growth: 1024 nodes filling it at key 1,000,000 of an end at
  // 10,000,000 foretell 10240, so room for 11520 is reserved.
  found.items.expectedEnd = BoundOf(kItemPattern, file.Size());
  found.monsters.expectedEnd = BoundOf(kMonsterPattern, file.Size());
  TextEndFinder textEnds(file);
  const RecordOffset playerBound = BoundOf(kPlayerPattern, file.Size());

  std::vector<Slot> slots;
  ScanWork work;
  work.reserve = [&slots](int slotCount) { slots.resize(static_cast<std::size_t>(slotCount)); };
  work.found = [&slots](int slot, int kind, RecordOffset trigger, std::uint8_t triggerByte, const FileBytes& view) {
    Slot& hits = slots[static_cast<std::size_t>(slot)];
    switch (kind) {
      case kPlayerKind:
        // A trigger lies 4 bytes before its anchor, so one at 212 is kept (anchor 216) and one at
        // 211 is dropped: its location fields would start before the file does.
        if (AnchorOfTrigger(trigger) >= kCharacterRecordLead) hits.players.push_back({trigger, PatternAt(view, trigger)});
        break;
      case kItemKind:
        KeepLoadedHit(hits.items, PrepareItemHit, trigger, triggerByte, view);
        break;
      default:
        KeepLoadedHit(hits.monsters, PrepareMonsterHit, trigger, triggerByte, view);
        break;
    }
  };
  // The handler above writes only to its slot; the shared result changes here.
  work.deliver = [&](int slot) {
    Slot& hits = slots[static_cast<std::size_t>(slot)];
    if (!found.player && !hits.players.empty()) {
      found.player = AnchorOfTrigger(hits.players.front().trigger);
      // Sets bit 0 for the player. Relaxed order is enough here, since a player hit that still
      // arrives fails the test above and is cleared.
      work.finishedKinds.fetch_or(1U << kPlayerKind, std::memory_order_relaxed);
      if (notePlayer) notePlayer(hits.players.front().trigger, hits.players.front().pattern);
    }
    hits.players.clear();
    DeliverLoadedHits(
        hits.items, found.items,
        [&](RecordOffset anchor, std::uint8_t trigger) { return LoadItemHitFromFile(file, textEnds, anchor, trigger); },
        noteItem);
    DeliverLoadedHits(
        hits.monsters, found.monsters,
        [&](RecordOffset anchor, std::uint8_t trigger) {
          return LoadMonsterHitFromFile(file, textEnds, anchor, trigger);
        },
        noteMonster);
    return RecordOffset{-1};  // every hit, to the end of the file
  };
  // The player's figures only, as its own search shows them: none when the
  // file is too short for it, and none past where the player was found.
  const ScanProgress progress = [&](RecordOffset figure) {
    if (playerProgress && playerBound > 0 && !found.player && figure < playerBound) playerProgress(figure);
  };

  try {
    RunRecordScan(file, kPatterns, work, progress, options);
    found.complete = true;
  } catch (const RuntimeError&) {
    if (!found.player) throw;
    // Records delivered before the failure go too, so a list cut short cannot pass for a whole
    // one.
    InitFoundRecordList(found.items);
    InitFoundRecordList(found.monsters);
  }
  // Also reached after a swallowed failure; with no player found, the last figure comes from the
  // bound.
  if (playerProgress && playerBound > 0) {
    playerProgress(ProgressFigure(found.player ? TriggerOfAnchor(*found.player) : playerBound));
  }
}

}  // namespace brimlo
