#include "enchantments/enchantment_editor.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "console/field_editors.h"
#include "enchantments/enchantment_lists.h"
#include "enchantments/spell_names.h"
#include "savefile/item_record.h"

namespace brimlo {
namespace {

// What a group does once it is chosen.
enum class GroupAction {
  kLeave,        // the slot stays as it was
  kSpell,        // the spell list gives the parameter
  kList,         // the group's list (or two-line choice) gives the parameter
  kNoParameter,  // the type alone, with kNoEnchantmentParameter
  kOwnNumber,    // the user types the slot's whole value
  kUnenchant,    // the slot becomes empty
};

struct EnchantmentGroup {
  GroupAction action;
  std::uint16_t typeCode;  // what the slot's low half becomes
};

// Group number to what it writes. Type codes 18 and 19 belong to no group;
// they reach a slot only through group 26.
constexpr std::array<EnchantmentGroup, 28> kGroups = {{
    {GroupAction::kLeave, 0},         // 0
    {GroupAction::kSpell, 0},         // 1  cast when used
    {GroupAction::kSpell, 1},         // 2  cast when held
    {GroupAction::kSpell, 2},         // 3  cast when it strikes
    {GroupAction::kList, 3},          // 4  increased spell points
    {GroupAction::kList, 4},          // 5  potency
    {GroupAction::kList, 5},          // 6  health regeneration
    {GroupAction::kList, 6},          // 7  vampiric effect
    {GroupAction::kList, 7},          // 8  increased weight allowance
    {GroupAction::kNoParameter, 8},   // 9  repairs objects
    {GroupAction::kNoParameter, 9},   // 10 absorbs spells
    {GroupAction::kList, 10},         // 11 improves skills
    {GroupAction::kNoParameter, 11},  // 12 feather weight
    {GroupAction::kNoParameter, 12},  // 13 strengthens armor
    {GroupAction::kList, 13},         // 14 improves talents
    {GroupAction::kList, 14},         // 15 good reputation with
    {GroupAction::kList, 15},         // 16 soul bound
    {GroupAction::kList, 16},         // 17 item deterioration
    {GroupAction::kList, 17},         // 18 user takes damage
    {GroupAction::kList, 20},         // 19 low damage against
    {GroupAction::kList, 21},         // 20 health leech
    {GroupAction::kList, 22},         // 21 bad reaction from
    {GroupAction::kNoParameter, 23},  // 22 extra weight
    {GroupAction::kNoParameter, 24},  // 23 weakens armor
    {GroupAction::kList, 25},         // 24 bad reputation with
    {GroupAction::kList, 26},         // 25 special
    {GroupAction::kOwnNumber, 0},     // 26 enter your own
    {GroupAction::kUnenchant, 0},     // 27 unenchant
}};
constexpr std::uint16_t kLastGroup = kGroups.size() - 1;

// The group field is asked for at row 30, below the 25-row screen: the
// console ignores that position, so the field opens where the cursor stands,
// first on the line below the menu, then right after a number too high.
constexpr int kGroupFieldColumn = 1;
constexpr int kGroupFieldRow = 30;
constexpr int kGroupFieldLength = 3;
constexpr int kOwnNumberLength = 13;

// Asks for a group number, as often as one above the last group is typed.
std::uint16_t ReadGroup(Console& console) {
  std::uint16_t group = kLastGroup + 1;
  while (group > kLastGroup) {
    group = 0;
    GotoXY(console, kGroupFieldColumn, kGroupFieldRow);
    EditWordField(console, kGroupFieldLength, group);
  }
  return group;
}

// Shows `list` and asks for one of its line numbers, as often as a number
// above its last line is typed, at the list's field each time.
std::uint16_t PickParameter(Console& console, const EnchantmentParameterList& list) {
  ClearScreen(console);
  if (list.emptyLineFirst) WriteLine(console);
  for (const std::string_view line : list.lines) WriteLine(console, line);
  WriteLine(console, "Which One");
  std::uint16_t parameter = list.maximum + 1;
  while (parameter > list.maximum) {
    parameter = 0;
    GotoXY(console, list.fieldColumn, list.fieldRow);
    EditWordField(console, list.maxLen, parameter);
  }
  return parameter;
}

}  // namespace

void EditEnchantment(Console& console, std::int32_t& slot) {
  ClearScreen(console);
  WriteLine(console, "Brimlo 2.0f by Quenwick");  // this menu's own title line
  WriteLine(console);
  WriteLine(console, "Which Group");
  WriteLine(console);
  for (const std::string_view line : EnchantmentGroupMenuLines) WriteLine(console, line);

  const std::uint16_t group = ReadGroup(console);
  const EnchantmentGroup chosen = kGroups[group];
  switch (chosen.action) {
    case GroupAction::kLeave:
      break;
    case GroupAction::kSpell: {
      std::uint16_t spell = 0;
      PickSpell(console, spell);
      slot = EnchantmentSlotValue(chosen.typeCode, spell);
      break;
    }
    case GroupAction::kList:
      // Every group marked kList has its list; the editor's tests go through each of them.
      slot = EnchantmentSlotValue(chosen.typeCode, PickParameter(console, *FindEnchantmentParameterList(group)));
      break;
    case GroupAction::kNoParameter:
      slot = EnchantmentSlotValue(chosen.typeCode, kNoEnchantmentParameter);
      break;
    case GroupAction::kOwnNumber:
      ClearScreen(console);
      WriteLine(console, "Enter the enchantment number");
      WriteLine(console, " ");
      EditLongField(console, kOwnNumberLength, slot);
      break;
    case GroupAction::kUnenchant:
      slot = kEmptyEnchantment;
      break;
  }
}

}  // namespace brimlo
