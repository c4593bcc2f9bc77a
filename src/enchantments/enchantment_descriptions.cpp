/*
 * Turns the packed 32-bit value of an enchantment slot into one line of text. EnchantmentText
 * answers for the empty slot itself and hands any other value to DescribeEnchantment, which splits
 * it into type code and parameter and searches three constant tables in turn: fixed texts, spell
 * texts, worded texts. No type code stands in two tables, so the order of the searches doesn't
 * affect the result. Nothing is kept between calls.
 */
#include "enchantments/enchantment_descriptions.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "enchantments/enchantment_words.h"
#include "enchantments/spell_names.h"
#include "savefile/item_record.h"

namespace brimlo {
namespace {

// Types whose text ignores the parameter.
struct FixedText {
  std::uint16_t typeCode;
  std::string_view text;
};

constexpr std::array<FixedText, 6> kFixedTexts = {{
    {8, "Repairs Objects"},
    {9, "Absorbs Spells"},
    {11, "Feather Weight"},
    {12, "Strengthens Armor"},
    {23, "Extra Weight"},
    {24, "Weakens Armor"},
}};

// Types whose parameter is a spell number, named by SpellName.
struct SpellText {
  std::uint16_t typeCode;
  std::string_view prefix;
};

// The prefixes here and in kWordedTexts end in a space because the name, word or number is
// appended directly.
constexpr std::array<SpellText, 3> kSpellTexts = {{
    {0, "Casts W/U "},
    {1, "Casts W/H "},
    {2, "Casts W/S "},
}};

// The word lists of the types with a parameter, parameter 0 first.
constexpr std::array<std::string_view, 11> kExtraSpellPointWords = {
    "in Winter",         // 0
    "in Spring",         // 1
    "in Summer",         // 2
    "in Fall",           // 3
    "during Full Moon",  // 4
    "during Half Moon",  // 5
    "during New Moon",   // 6
    "Near Undead",       // 7
    "Near Daedra",       // 8
    "Near Humanoids",    // 9
    "Near Animals",      // 10
};

// A word's position is the parameter that selects it, so reordering a list changes what existing
// slots show. Types 4 and 20 share this one.
constexpr std::array<std::string_view, 4> kFoeWords = {"Undead", "Daedra", "Humanoid", "Animals"};
constexpr std::array<std::string_view, 3> kRegenerationWords = {"all the Time", "in Sunlight", "in Darkness"};
constexpr std::array<std::string_view, 2> kVampiricWords = {"at Range", "when Strikes"};
constexpr std::array<std::string_view, 2> kWeightAllowanceWords = {"25%", "50%"};
constexpr std::array<std::string_view, 3> kTalentWords = {"Hearing", "Athleticism", "Adrnl Rush"};
constexpr std::array<std::string_view, 6> kReputationWords = {
    "Commoners", "Merchants", "Scholars", "Nobility", "Underworld", "All",
};
constexpr std::array<std::string_view, 3> kDeteriorationWords = {"all the Time", "in Sunlight", "in Holy Places"};
constexpr std::array<std::string_view, 2> kUserDamageWords = {"in Sunlight", "in Holy Places"};
constexpr std::array<std::string_view, 3> kHealthLeechWords = {
    "Whenever Used", "Unless Used Daily", "Unless Used Weekly",
};
constexpr std::array<std::string_view, 3> kBadReactionWords = {"Humanoids", "Animals", "Daedra"};

// Types whose parameter picks a word; a parameter past the list keeps the
// slot's number after the prefix.
struct WordedText {
  std::uint16_t typeCode;
  std::string_view prefix;
  // A view of a list defined elsewhere, carrying its length, so lists of different sizes fit one
  // table and the bounds check follows each list.
  std::span<const std::string_view> words;
};

// Rows are found by typeCode, not by position, so they need not be in numeric order.
constexpr std::array<WordedText, 15> kWordedTexts = {{
    {3, "Extra SP ", kExtraSpellPointWords},
    {4, "Potent vs. ", kFoeWords},
    {20, "Low Damage vs. ", kFoeWords},
    {5, "Regens Health ", kRegenerationWords},
    {6, "Vampiric Effect ", kVampiricWords},
    {7, "Weight Allowance + ", kWeightAllowanceWords},
    {10, "Enhance skill ", EnchantmentSkillWords},
    {13, "Improves ", kTalentWords},
    {14, "Good Rep with ", kReputationWords},
    {25, "Bad Rep with ", kReputationWords},
    {15, "Soul Bound ", SoulBoundCreatureWords},
    {16, "Item Deteriorates ", kDeteriorationWords},
    {17, "User Takes Damage ", kUserDamageWords},
    {21, "Health Leech ", kHealthLeechWords},
    {22, "Bad Reaction from ", kBadReactionWords},
}};

// The text of a slot that is not empty: its number, replaced or prefixed as
// its type says; a type no table knows keeps the number alone.
std::string DescribeEnchantment(std::int32_t slot) {
  // Unsigned, so the shift brings in no sign bits: -65528 is 0xFFFF0008, type 8 with parameter
  // 65535.
  const auto bits = static_cast<std::uint32_t>(slot);
  const auto typeCode = static_cast<std::uint16_t>(bits & 0xFFFFu);
  const auto parameter = static_cast<std::uint16_t>(bits >> 16);
  // Set before the searches as the fallback: it stays wherever no name or word replaces it.
  std::string text = std::to_string(slot);
  for (const FixedText& fixed : kFixedTexts) {
    if (fixed.typeCode == typeCode) return std::string(fixed.text);
  }
  for (const SpellText& spell : kSpellTexts) {
    if (spell.typeCode != typeCode) continue;
    // From 256 on SpellName leaves the number in place: slot 16777216 (type 0, parameter 256)
    // gives "Casts W/U 16777216".
    SpellName(parameter, text);
    return std::string(spell.prefix) + text;
  }
  for (const WordedText& worded : kWordedTexts) {
    if (worded.typeCode != typeCode) continue;
    // Slot 131077 is type 5, parameter 2: "Regens Health in Darkness". Parameter 3 is past that
    // list, so slot 196613 gives "Regens Health 196613".
    if (parameter < worded.words.size()) text = worded.words[parameter];
    return std::string(worded.prefix) + text;
  }
  return text;
}

}  // namespace

std::string EnchantmentText(std::int32_t slot) {
  // Tested before the split, since -1 would otherwise read as type 65535 and show as "-1".
  return slot == kEmptyEnchantment ? std::string(" ") : DescribeEnchantment(slot);
}

}  // namespace brimlo
