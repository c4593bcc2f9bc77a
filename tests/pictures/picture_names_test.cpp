#include "pictures/picture_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace brimlo::test {
namespace {

TEST(PictureNames, NameTheTablesPairsAndShowEveryOtherPairByItsNumbers) {
  struct Case {
    std::uint8_t index;
    std::uint8_t group;
    std::string_view text;
  };
  const Case cases[] = {
      {0, 99, "Water Fountain"},  // the first entry of the table
      {130, 99, "Word Banners"},
      {140, 99, "Word Banners"},
      {150, 99, "Word Banners"},
      {151, 99, "151 99 "},  // just past the range
      {10, 99, "10  99 "},  // a gap inside a group of the table
      {200, 99, "200 99 "},
      {36, 119, "Short Tunic"},
      {36, 120, "Short Tunic"},  // the female clothes are the male ones
      {164, 120, "Short Tunic"},  // 36 + 128
      {165, 120, "165 120"},
      {237, 119, "Vest"},  // 109 + 128, the last of the clothes
      {238, 119, "238 119"},
      {164, 125, "Tower Shield"},  // 36 + 128, the last of the armor
      {165, 125, "165 125"},
      {130, 104, "Book"},
      {131, 104, "131 104"},  // on the picker's list, but not named
      {8, 216, "Hircine Ring"},  // the last entry of the table
      {9, 216, "9   216"},
      {140, 107, "140 107"},  // a group outside the table
      {7, 0, "7   0  "},  // each number left-aligned in 3 columns, one space between
      {255, 255, "255 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("index " + std::to_string(c.index) + " group " + std::to_string(c.group));
    EXPECT_EQ(PictureText(c.index, c.group), c.text);
  }
}

}  // namespace
}  // namespace brimlo::test
