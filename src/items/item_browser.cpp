/*
 * Finds every item of a save, shows one item a screen and changes the list in memory until the
 * user leaves. RunItemEditor fills the list and passes it to BrowseItems, whose loop draws the
 * current record, reads one key and then changes that record, moves the cursor or runs over the
 * whole list. Reading goes through a record's Shown() and changing through its Edited(). The save
 * is given the list only after the loop has returned.
 */
#include "items/item_browser.h"

#include <array>
#include <string>
#include <string_view>

#include "console/field_editors.h"
#include "console/record_jump.h"
#include "console/screen_kit.h"
#include "console/search_screen.h"
#include "enchantments/enchantment_descriptions.h"
#include "enchantments/enchantment_editor.h"
#include "items/item_attributes.h"
#include "items/item_classes.h"
#include "pictures/picture_names.h"
#include "savefile/save.h"

namespace brimlo {
namespace {

// The labels of the left column are 16 characters wide, so their values start at column 17.
constexpr int kValueColumn = 17;
// The row constants follow the order of the writes in DrawItemScreen: name on row 3, type on 4,
// picture on 5, quality on 6 and so on. A line added there shifts the rows below it, and these
// must move along or the fields open over the wrong values.
constexpr int kNameRow = 3;
constexpr int kQualityRow = 6;
constexpr int kMaxQualityRow = 7;
constexpr int kWeightRow = 12;
constexpr int kEnchantPointsRow = 13;
constexpr int kValueRow = 14;
constexpr int kEnchantmentColumn = 30;
constexpr int kFirstEnchantmentRow = 6;
// The ten slots fill rows 6 to 15, which makes 16 the first row below them.
constexpr int kUnenchantRow = 16;
constexpr int kNextRow = 19;

// The item screen's keys run 1 to 9, then A to T.
constexpr std::size_t kItemScreenKeys = 29;
// The enchantment slots' lines, keys D to M.
constexpr std::array<std::string_view, kEnchantmentSlots> kEnchantmentLabels = {
    "D. Enchant #1   ", "E. Enchant #2   ", "F. Enchant #3   ", "G. Enchant #4   ", "H. Enchant #5   ",
    "I. Enchant #6   ", "J. Enchant #7   ", "K. Enchant #8   ", "L. Enchant #9   ", "M. Enchant #10  ",
};
constexpr int kFirstEnchantmentMenuRow = MenuIndex('D');
// Ties each label's letter to the key of its slot at compile time, since BrowseItems turns the key
// straight into a slot index.
static_assert([] {
  for (std::size_t k = 0; k < kEnchantmentLabels.size(); ++k) {
    if (kEnchantmentLabels[k][0] != MenuKey(kFirstEnchantmentMenuRow + k)) return false;
  }
  return true;
}());

// Every row stands at its fixed place: the texts that can be longer than
// their row leaves room for (the name as read from the save, the picture's
// name, the enchantments' texts) are cut at column 80 instead of wrapping
// into the next row. The type names are short names of the game's tables.
void DrawItemScreen(Console& console, const ItemRecord& item, std::int32_t number, std::int32_t count,
                    bool hasNext, bool hasPrevious) {
  ClearScreen(console);
  WriteTitleLine(console);
  Write(console, "Item number " + RightAligned(number, 3) + " out of " + RightAligned(count, 3));
  WriteItemOwner(console, item.ownerTag);
  WriteLabeledRow(console, "1. Name         ", item.name);
  Write(console, "2. Item Type    ");
  WriteItemTypeName(console, item.itemClass, item.itemSubtype);
  WriteLabeledRow(console, "3. Picture      ", PictureText(item.pictureIndex, item.pictureGroup));
  WriteLabeledNumber(console, "4. Quality      ", item.quality);
  WriteLabeledNumber(console, "5. Max Quality  ", item.maxQuality);
  Write(console, "6. Id Byte      ");
  WriteMagicTypeName(console, item.idByte);
  Write(console, "7. Material     ");
  WriteMaterialName(console, item.material);
  Write(console, "8. Armor Type   ");
  WriteArmorTypeName(console, item.armorType);
  WriteLabeledNumber(console, "9. Color        ", item.color);
  WriteLabeledNumber(console, "A. Weight       ", item.weight);
  WriteLabeledNumber(console, "B. Enchant pts. ", item.enchantPoints);
  WriteLabeledNumber(console, "C. Value        ", item.itemValue);
  WriteLine(console, "R. Identify All");
  WriteLine(console, "S. Repair All");
  WriteLine(console, "0. Exit & Save");
  for (int k = 0; k < kEnchantmentSlots; ++k) {
    GotoXY(console, kEnchantmentColumn, kFirstEnchantmentRow + k);
    WriteLabeledRow(console, kEnchantmentLabels[static_cast<std::size_t>(k)],
                    EnchantmentText(item.enchantments[static_cast<std::size_t>(k)]));
  }
  GotoXY(console, kEnchantmentColumn, kUnenchantRow);
  WriteLine(console, "T. Unenchant");
  GotoXY(console, 1, kNextRow);
  // Without a neighbour a single space is written, so the row is still used up and the "P." line
  // stays on row 20.
  WriteLine(console, hasNext ? "N. Next Item " : " ");
  WriteLine(console, hasPrevious ? "P. Previous Item " : " ");
}

// The enchantments Identify All counts: slots that are not empty and whose
// type code (the low 16 bits) is one the game knows.
int CountedEnchantments(const ItemRecord& item) {
  int count = 0;
  for (const std::int32_t slot : item.enchantments) {
    // Only the low half decides: 0x0003001A has type code 26 and counts, 0x0003001B has 27 and
    // does not.
    if (slot != kEmptyEnchantment && (static_cast<std::uint32_t>(slot) & 0xFFFF) <= 26) ++count;
  }
  return count;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

bool ItemMatchesFind(const ItemRecord& item, std::string_view text) {
  // ItemTypeName may return a view into this buffer, so it has to live until the comparison is
  // done. An item without a table name is found by its numbers: "5   12" matches class 5, subtype
  // 12.
  ItemTypeNameBuffer spare;
  return ContainsIgnoringCase(item.name, text) ||
         ContainsIgnoringCase(ItemTypeName(item.itemClass, item.itemSubtype, spare), text);
}

std::string_view ItemOwnerText(std::uint8_t ownerTag) {
  if (ownerTag == kShelfItemTag) return "Item is on Store Shelf";
  if (ownerTag == kOwnedItemTag) return "Item is owned by Player";
  return {};
}

void WriteItemOwner(Console& console, std::uint8_t ownerTag) {
  const std::string_view owner = ItemOwnerText(ownerTag);
  if (!owner.empty()) {
    Write(console, "  ");
    Write(console, owner);
  }
  // The line is ended for an unknown tag too; otherwise the name would not start on row 3.
  WriteLine(console);
}

std::uint8_t IdentifiedMagicType(const ItemRecord& item) {
  const int itemClass = item.itemClass;
  const int n = CountedEnchantments(item);
  if (n == 0) {
    if (itemClass == 0 || itemClass == 2 || itemClass == 6 || itemClass == 12 || InRange(itemClass, 21, 28)) return 0;
    if (InRange(itemClass, 14, 19)) return 1;
    if (itemClass == 20) return 9;
    // For class 3 the subtype chooses between 4 and 16. A subtype outside 0 to 18 leaves the
    // switch and reaches the return of the item's own idByte.
    if (itemClass == 3) {
      switch (item.itemSubtype) {
        case 0: case 1: case 3: case 4: case 5: case 6: case 7: case 8: case 11: case 18:
          return 4;
        case 2: case 9: case 10: case 12: case 13: case 14: case 15: case 16: case 17:
          return 16;
        default:
          break;
      }
    }
    return item.idByte;
  }
  // Four id bytes lie between one count and the next: one enchantment gives 33, three give 41, ten
  // give 69. The classes below get the even number one lower, so three give 40.
  if (InRange(itemClass, 14, 20)) return static_cast<std::uint8_t>(4 * n + 29);
  if (itemClass == 1 || itemClass == 2 || InRange(itemClass, 6, 12) || InRange(itemClass, 21, 28)) {
    return static_cast<std::uint8_t>(4 * n + 28);
  }
  return item.idByte;
}

void IdentifyAllItems(ItemList& list) {
  for (auto node = FirstFoundRecord(list); node->key != kFoundRecordTailKey; ++node) {
    const std::uint8_t identified = IdentifiedMagicType(node->record.Shown());
    // Compared first, so that Edited() is called only for records that really change; no Settle
    // follows here to drop a needless copy.
    if (identified != node->record.Shown().idByte) node->record.Edited().idByte = identified;
  }
}

void RepairAllItems(ItemList& list) {
  for (auto node = FirstFoundRecord(list); node->key != kFoundRecordTailKey; ++node) {
    const ItemRecord& item = node->record.Shown();
    // A quality above the maximum is lowered as well: 120 with a maximum of 100 becomes 100. The
    // right side is evaluated before Edited() is called, so `item` is read first.
    if (item.quality != item.maxQuality) node->record.Edited().quality = item.maxQuality;
  }
}

void BrowseItems(Console& console, ItemList& list, std::int32_t count, std::string& lastFind) {
  FoundRecordCursor<ItemRecord> shown = FirstFoundRecordCursor(list);
  const std::string allowed = MenuChoices(kItemScreenKeys) + "/#";
  RecordJumps jumps{lastFind, {}};
  for (;;) {
    // Bound anew on each pass to the record on screen. It keeps naming that record when a key
    // moves `shown`, so the Settle at the end of the pass reaches the item being left.
    KeptRecord<ItemRecord>& kept = shown.node->record;
    DrawItemScreen(console, kept.Shown(), shown.number, count, HasNextFoundRecord(shown.node),
                   HasPreviousFoundRecord(shown.node));
    WriteRecordJumpLines(console, jumps);
    const char choice = ToUpperChoice(ReadMenuChoice(console, allowed));
    // The shown item's copy to edit; a choice that leaves it as loaded
    // keeps no copy (Settle below).
    ItemRecord& item = kept.Edited();
    switch (choice) {
      case '0':
        // Returning skips the Settle after the switch, so it is done here.
        kept.Settle();
        return;
      case '1': {
        GotoXY(console, kValueColumn, kNameRow);
        // Edited in a separate string, so a rejected entry leaves the stored name as it was.
        std::string name = item.name.str();
        EditNameField(console, 32, name);
        // An empty name is not taken: the item scan finds an item by the
        // first character of its name, so it would be lost to it.
        if (!name.empty()) item.name = name;
        break;
      }
      case '2':
        PickItemType(console, item.itemClass, item.itemSubtype);
        break;
      case '3':
        PickPicture(console, item.pictureIndex, item.pictureGroup);
        break;
      case '4':
        GotoXY(console, kValueColumn, kQualityRow);
        EditWordField(console, 8, item.quality);
        break;
      case '5':
        GotoXY(console, kValueColumn, kMaxQualityRow);
        EditWordField(console, 8, item.maxQuality);
        break;
      case '6':
        PickMagicType(console, item.idByte);
        break;
      case '7':
        PickMaterial(console, item.material);
        break;
      case '8':
        PickArmorType(console, item.armorType);
        break;
      case '9':
        PickColorType(console, item.color);
        break;
      case 'A':
        GotoXY(console, kValueColumn, kWeightRow);
        EditIntegerField(console, 7, item.weight);
        break;
      case 'B':
        GotoXY(console, kValueColumn, kEnchantPointsRow);
        EditIntegerField(console, 8, item.enchantPoints);
        break;
      case 'C':
        GotoXY(console, kValueColumn, kValueRow);
        EditLongField(console, 12, item.itemValue);
        break;
      case 'N':
        StepToNextFoundRecord(shown);
        break;
      case 'P':
        StepToPreviousFoundRecord(shown);
        break;
      case '/': {
        const std::string& text = AskFindText(console, jumps);
        const auto matches = [&](const ItemList::Node& node) { return ItemMatchesFind(node.record.Shown(), text); };
        // An empty text skips the search and goes straight to the message, which the next pass of
        // the loop shows.
        if (text.empty() || !FindFoundRecord(list, shown, matches)) jumps.message = "Not found: " + text;
        break;
      }
      case '#': {
        // Holds the entry as text, so the message can quote it even when it gave no number.
        std::string typed;
        const std::optional<std::int64_t> number = AskRecordNumber(console, count, typed);
        if (!number || !MoveToFoundRecord(list, shown, *number)) jumps.message = "No item " + typed;
        break;
      }
      case 'R':
        IdentifyAllItems(list);
        break;
      case 'S':
        RepairAllItems(list);
        break;
      case 'T':
        // Only the slots change; idByte stays until Identify All is run, which then counts zero
        // enchantments and gives a class 14 item 1.
        item.enchantments.fill(kEmptyEnchantment);
        break;
      case 'O':
      case 'Q':
        break;  // accepted; the screen is drawn again
      default:  // D to M: the enchantment slots 1 to 10
        // Relies on `allowed` and the cases above leaving only D to M: F is two keys after D and
        // edits index 2. A new key without its own case would index outside the slots.
        EditEnchantment(console, item.enchantments[static_cast<std::size_t>(MenuIndex(choice) -
                                                                             kFirstEnchantmentMenuRow)]);
        break;
    }
    kept.Settle();
  }
}

void RunItemEditor(Console& console, Save& save, std::string& lastFind) {
  ItemList list;
  RunSearchScreen(console, "Searching for Item Data (this will take a while)",
                  [&](const ScanProgress& progress) { list = save.FindItems(progress); });
  // BrowseItems needs a first record to show, so an empty list goes to the message instead. The
  // count stays valid while browsing because no key adds or removes records.
  if (const std::int32_t count = FoundRecordCount(list); count > 0) {
    BrowseItems(console, list, count, lastFind);
    // Reached only when browsing returns normally; an exception from it passes this by, and the
    // edits in memory are not stored.
    save.StoreChanged(list);
    return;
  }
  ShowNothingFound(console, "No Items Found");
}

}  // namespace brimlo
