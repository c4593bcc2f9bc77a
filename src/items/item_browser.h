#pragma once
// The item editor: every item of the save found, shown one screen an item,
// edited in memory and written back when the user leaves with "0".
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "savefile/found_record_list.h"
#include "savefile/item_record.h"
#include "savefile/save.h"

namespace brimlo {

/// Searches the save for every item under the search screen; with
/// items found, browses them and then writes back each item the user changed,
/// at its own anchor; with none, writes "No Items Found" below the search and
/// waits for one key. The file is open only during the search and the
/// write-back. Ends the program with a runtime error on a file failure.
/// `lastFind` is the last text "/" searched for among the items in this
/// run, kept by the caller from one visit to the next.
void RunItemEditor(Console& console, Save& save, std::string& lastFind);

/// The item screen on the list's first item, until "0": keys 1 to 9 and A to
/// M edit the current item's fields, N and P move to the next or previous
/// item (no wrap-around), R identifies and S repairs every item, T empties
/// the current item's enchantment slots; O and Q are accepted and only
/// redraw; "/" finds the next item whose name or type name holds a text and
/// "#" goes to an item by its number (see console/record_jump.h). Changes
/// stay in memory. The list holds at least one item; `count` is the number
/// of items shown as the total; `lastFind` is the text "/" offers first, and
/// keeps the last one searched for.
void BrowseItems(Console& console, ItemList& list, std::int32_t count, std::string& lastFind);

/// Whether "/" finds `text` in the item: in its name, or in its type's
/// name as row 4 shows it, letters compared without regard to case. Makes
/// no allocation.
bool ItemMatchesFind(const ItemRecord& item, std::string_view text);

/// Where the item is kept, by its owner tag: "Item is owned by Player",
/// "Item is on Store Shelf", or nothing for another tag.
std::string_view ItemOwnerText(std::uint8_t ownerTag);

/// Writes "  " and ItemOwnerText(ownerTag), and ends the line.
void WriteItemOwner(Console& console, std::uint8_t ownerTag);

/// Sets the magic type (idByte) of every item from its class, subtype and
/// the number of its enchantments.
void IdentifyAllItems(ItemList& list);

/// Sets the quality of every item to its max quality.
void RepairAllItems(ItemList& list);

/// The magic type Identify All gives an item, or its own idByte where it
/// gives none.
std::uint8_t IdentifiedMagicType(const ItemRecord& item);

}  // namespace brimlo
