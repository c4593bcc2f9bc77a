#include "enchantments/enchantment_descriptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace brimlo::test {
namespace {

// The slot of a type code and a parameter, as the item record holds it.
constexpr std::int32_t Slot(std::uint16_t typeCode, std::uint16_t parameter) {
  return static_cast<std::int32_t>((std::uint32_t{parameter} << 16) | typeCode);
}

constexpr std::uint16_t kNone = 0xFFFF;  // the parameter of a type that takes none

TEST(EnchantmentDescriptions, NameEachSlotOrFallBackToItsNumber) {
  struct Case {
    std::int32_t slot;
    std::string_view text;
  };
  const Case cases[] = {
      {-1, " "},
      // Fixed texts ignore the parameter.
      {Slot(8, kNone), "Repairs Objects"},
      {Slot(8, 0), "Repairs Objects"},
      {Slot(8, 0x1234), "Repairs Objects"},
      {Slot(11, kNone), "Feather Weight"},
      {Slot(24, 7), "Weakens Armor"},
      // Word lists: first and last word, and the number past the last.
      {Slot(3, 0), "Extra SP in Winter"},
      {Slot(3, 10), "Extra SP Near Animals"},
      {Slot(3, 11), "Extra SP 720899"},
      {Slot(7, 1), "Weight Allowance + 50%"},
      {Slot(10, 2), "Enhance skill Streetsmart"},
      {Slot(10, 34), "Enhance skill Critical Strike"},
      {Slot(10, 35), "Enhance skill 2293770"},
      {Slot(15, 3), "Soul Bound Giant Bat"},
      {Slot(15, 39), "Soul Bound Horse"},
      {Slot(15, 40), "Soul Bound 2621455"},
      {Slot(20, 3), "Low Damage vs. Animals"},
      {Slot(25, 5), "Bad Rep with All"},
      {Slot(21, kNone), "Health Leech -65515"},
      // Spells: a name, "ERROR" up to 255, the number from 256 on.
      {Slot(0, 1), "Casts W/U Fenrik's Door Jam"},
      {Slot(0, 21), "Casts W/U ERROR"},
      {Slot(0, 300), "Casts W/U 19660800"},
      {Slot(0, kNone), "Casts W/U -65536"},
      {Slot(0, 0x8000), "Casts W/U -2147483648"},
      {Slot(1, 99), "Casts W/H Tame"},
      {Slot(2, 255), "Casts W/S ERROR"},
      // Types no table knows: the number alone.
      {Slot(26, 3), "196634"},
      {Slot(18, 18), "1179666"},
      {Slot(19, kNone), "-65517"},
      {Slot(27, 0), "27"},
      {Slot(0xFFFF, 0xFFFB), "-262145"},
      {Slot(0xFFFF, 0x8000), "-2147418113"},
      {Slot(0xFFFF, 0x7FFF), "2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("slot " + std::to_string(c.slot));
    EXPECT_EQ(EnchantmentText(c.slot), c.text);
  }
}

}  // namespace
}  // namespace brimlo::test
