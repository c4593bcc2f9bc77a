#include "savefile/player_search.h"

#include <gtest/gtest.h>

#include "save_builder.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

class PlayerSearchTest : public ::testing::Test {
 protected:
  std::optional<RecordOffset> Search(const SaveBuilder& save) {
    dir_.WriteFile("SAVETREE.DAT", save.Data());
    return SearchPlayerRecord(console_, dir_.Path() + "SAVETREE.DAT");
  }
  TempGameDirectory dir_;
  Console console_ = MakeTestConsole("");
};

TEST_F(PlayerSearchTest, FirstMatchWinsAndShowsItsProgress) {
  SaveBuilder save(8000);
  save.Pattern(1004, 0x04, "Lyra").Pattern(5004, 0x04, "Other");
  EXPECT_EQ(Search(save), 1004);
  EXPECT_EQ(Row(console_, 1), "Searching for Player Data (this might take a while)");
  EXPECT_EQ(Row(console_, 2), "");
  EXPECT_EQ(Row(console_, 3), "Searching Offset: 768");  // the last multiple of 256 examined
  EXPECT_EQ(WhereX(console_), 22);
  EXPECT_EQ(WhereY(console_), 3);
}

TEST_F(PlayerSearchTest, WhatTheNameBytesMayHold) {
  struct Case { const char* what; std::uint8_t trigger; std::string name; bool found; };
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  const std::vector<Case> cases = {
      {"0x6A and a name starting with a space", 0x6A, " Lyra", true},
      {"twenty printable, no zero", 0x04, twenty, true},
      {"zeros before characters", 0x04, std::string("A\0\0B", 4), true},
      {"first byte zero", 0x6A, std::string("\0Lyra", 5), false},
      {"first byte 0x7F", 0x04, "\x7FLyra", false},
      {"0x0A inside", 0x04, "Ly\nra", false},
      {"0x80 at the last byte", 0x04, twenty.substr(0, 19) + "\x80", false},
      {"other trigger", 0x05, "Lyra", false},
  };
  for (const Case& c : cases) {
    SaveBuilder save(5000);
    save.Pattern(1004, c.trigger, "").Bytes(1004, c.name);
    EXPECT_EQ(Search(save).has_value(), c.found) << c.what;
  }
}

TEST_F(PlayerSearchTest, ScanResumesOneAfterAFailedTrigger) {
  SaveBuilder save(6000);
  // 04 00 00 04 00 00 00 and a name: fails at 1000, matches at 1003.
  save.Bytes(1000, std::string("\x04\0\0\x04\0\0\0Lyra", 11));
  EXPECT_EQ(Search(save), 1007);
}

TEST_F(PlayerSearchTest, BoundIsSizeMinus3000Inclusive) {
  SaveBuilder atBound(10000);
  atBound.Pattern(7004, 0x04, "Lyra");
  EXPECT_EQ(Search(atBound), 7004);

  SaveBuilder pastBound(10000);
  pastBound.Pattern(7005, 0x04, "Lyra");
  EXPECT_EQ(Search(pastBound), std::nullopt);
  EXPECT_EQ(Row(console_, 3), "Searching Offset: 6912");
}

TEST_F(PlayerSearchTest, FileOf3000BytesOrFewerIsNotScanned) {
  SaveBuilder save(3000);
  save.Pattern(300, 0x04, "Lyra");
  EXPECT_EQ(Search(save), std::nullopt);
  EXPECT_EQ(Row(console_, 3), "");
  EXPECT_EQ(WhereX(console_), 1);
  EXPECT_EQ(WhereY(console_), 2);
}

TEST_F(PlayerSearchTest, MatchTooNearTheStartIsPassedOver) {
  SaveBuilder save(8000);
  save.Pattern(200, 0x04, "Early").Pattern(2004, 0x04, "Lyra");
  EXPECT_EQ(Search(save), 2004);

  SaveBuilder edge(8000);
  edge.Pattern(216, 0x6A, "Edge");
  EXPECT_EQ(Search(edge), 216);
}

TEST_F(PlayerSearchTest, MatchesAcrossScanBlocksAreFound) {
  // The scan reads large blocks: a pattern straddling a block edge still counts.
  const std::size_t edge = 1 << 20;
  SaveBuilder save(edge + 10000);
  save.Pattern(edge + 2, 0x04, "Across");
  EXPECT_EQ(Search(save), static_cast<RecordOffset>(edge + 2));
  EXPECT_EQ(Row(console_, 3), "Searching Offset: " + std::to_string(edge - 256));
}

}  // namespace
}  // namespace brimlo::test
