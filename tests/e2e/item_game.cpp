/*
 * Builds the save an item test starts from and the bytes it should end with. MakeItemGame lays the
 * designed items over generated records, checks the result and writes it to disk. With then lays
 * edited items over the kept bytes; anchors, items and triggers share one index throughout.
 */
#include "item_game.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "generated_save.h"

namespace brimlo::e2e {

std::vector<std::uint8_t> ItemGame::With(const std::vector<ItemFields>& changed) const {
  SaveBuilder expected(bytes.size());
  expected.Data() = bytes;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Unchanged items are skipped, so bytes poked in after a name's zero stay in the expected
    // file.
    if (!(changed[i] == items[i])) expected.Item(static_cast<std::size_t>(anchors[i]), changed[i], triggers[i]);
  }
  return expected.Data();
}

ItemGame MakeItemGame(const TempGameDirectory& game, std::vector<ItemFields> items,
                      std::vector<std::uint8_t> triggers, int monsters,
                      const std::function<void(SaveBuilder&, const std::vector<RecordOffset>&)>& adjust) {
  using brimlo::test::kOwnedItemTrigger;
  using brimlo::test::kShelfItemTrigger;
  test::SaveRecipe recipe;
  recipe.targetSize = 96 * 1024;
  recipe.ownedItems = static_cast<int>(std::count(triggers.begin(), triggers.end(), kOwnedItemTrigger));
  // Any trigger but the owned one counts as shelf: six with four owned leave two.
  recipe.shelfItems = static_cast<int>(triggers.size()) - recipe.ownedItems;
  recipe.monsters = monsters;
  recipe.verify = true;
  const test::GeneratedSave save = test::GenerateSave(recipe);
  ItemGame made{save.bytes, save.itemAnchors, std::move(items), std::move(triggers)};
  if (made.anchors.size() != made.items.size()) {
    throw std::logic_error("the item game needs " + std::to_string(made.items.size()) + " item records");
  }
  SaveBuilder builder(made.bytes.size());
  builder.Data() = made.bytes;
  for (std::size_t i = 0; i < made.items.size(); ++i) {
    builder.Item(static_cast<std::size_t>(made.anchors[i]), made.items[i], made.triggers[i]);
  }
  // Runs after the items are written, so its pokes survive, and before the pattern check, which
  // therefore covers them.
  if (adjust) adjust(builder, made.anchors);
  made.bytes = builder.Data();
  std::vector<RecordOffset> patterns;
  // A pattern starts 4 bytes before its anchor: anchor 1004 must be found at 1000, in the same
  // order.
  for (const RecordOffset anchor : made.anchors) patterns.push_back(anchor - 4);
  if (test::FindPatternTriggers(made.bytes, {kOwnedItemTrigger, kShelfItemTrigger}) != patterns) {
    throw std::logic_error("the designed items make the save hold item patterns of their own");
  }
  WriteSingleSlotGame(game, made.bytes);
  return made;
}

}  // namespace brimlo::e2e
