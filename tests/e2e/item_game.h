#pragma once
// A game for the item screen's end-to-end tests: a generated save whose
// item records hold items designed by the test, so every byte an edit may
// change is known.
#include <cstdint>
#include <functional>
#include <vector>

#include "e2e_support.h"
#include "save_bytes.h"

namespace brimlo::e2e {

using brimlo::test::ItemFields;
using brimlo::test::SaveBuilder;

struct ItemGame {
  std::vector<std::uint8_t> bytes;
  std::vector<RecordOffset> anchors;
  std::vector<ItemFields> items;
  std::vector<std::uint8_t> triggers;  // 0x34 owned, 0x2B on a shelf

  /// The file with every item that differs from the designed one written
  /// anew with its fields, as the item's store writes it.
  std::vector<std::uint8_t> With(const std::vector<ItemFields>& changed) const;
};

/// Generates a 96 KiB save with one item record for each designed item (its
/// trigger from `triggers`) and `monsters` monsters, puts the designed items
/// in them, lets `adjust` poke further bytes (given the anchors), checks that
/// the designed items are the only item patterns of the save, and writes it
/// as slot 1 of the game.
ItemGame MakeItemGame(const TempGameDirectory& game, std::vector<ItemFields> items,
                      std::vector<std::uint8_t> triggers, int monsters,
                      const std::function<void(SaveBuilder&, const std::vector<RecordOffset>&)>& adjust = {});

}  // namespace brimlo::e2e
