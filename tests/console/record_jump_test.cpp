#include "console/record_jump.h"

#include <gtest/gtest.h>

#include <string_view>

namespace brimlo::test {
namespace {

// "/" compares letters without regard to case: A to Z, and the code page 437
// letters that have both forms (the bytes a typed "é" or a save's "É" are).
TEST(ContainsIgnoringCase, FoldsAsciiAndTheCodePage437LettersOfBothCases) {
  struct Case {
    std::string_view text;
    std::string_view part;
    bool found;
  };
  const Case cases[] = {
      {"Dai-Katana", "KATANA", true},
      {"\x90P\x90" "E", "\x82p\x82" "e", true},  // ÉPÉE by épée
      {"\x82p\x82" "e", "\x90P\x90" "E", true},  // and the other way round
      {"\x80\x8E\x8F\x90\x92\x99\x9A\xA5", "\x87\x84\x86\x82\x91\x94\x81\xA4", true},  // ÇÄÅÉÆÖÜÑ, çäåéæöüñ
      {"\x83", "\x8E", false},  // â is no form of Ä
      {"\x90", "e", false},     // É is not e
      {"\x9A", "\x81\x81", false},
      {"Helm", "", true},
      {"", "a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ContainsIgnoringCase(c.text, c.part), c.found) << c.text << " / " << c.part;
  }
}

}  // namespace
}  // namespace brimlo::test
