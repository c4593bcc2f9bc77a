/*
 * Checks the search for the player's record, which returns the anchor of the first acceptable
 * match or nothing, and the progress it reports on the way. The fixture writes a built save, opens
 * it and runs the search in one of two ways: under the search screen, so tests can read the
 * console rows afterwards, or with a callback that collects the raw figures. Both close the file
 * before returning, so a test can search several saves in turn. Positions in the saves are
 * anchors, four bytes after the trigger.
 */
#include "savefile/player_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/search_screen.h"
#include "save_bytes.h"
#include "temp_game_directory.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

class PlayerSearchTest : public ::testing::Test {
 protected:
  // The search as start-up runs it: under the search screen, on one open file.
  std::optional<RecordOffset> Search(const SaveBuilder& save) {
    // Refers to the fixture's own file_, so the position is read from the very file that was
    // scanned, and before it is closed.
    const SaveFile& file = Open(save);
    std::optional<RecordOffset> anchor;
    RunSearchScreen(console_, "Searching for Player Data (this might take a while)",
                    [&](const ScanProgress& progress) { anchor = SearchPlayerRecord(file_, progress); });
    EXPECT_EQ(file.Position(), 0);  // the scan reads blocks, leaving the position alone
    file_.Close();
    return anchor;
  }
  // The figures the search reports, in order.
  std::vector<RecordOffset> Figures(const SaveBuilder& save, std::optional<RecordOffset>* anchor = nullptr) {
    Open(save);
    std::vector<RecordOffset> figures;
    const std::optional<RecordOffset> found =
        SearchPlayerRecord(file_, [&](RecordOffset figure) { figures.push_back(figure); });
    // The anchor is an optional extra result, so callers that only want the figures can leave the
    // pointer null.
    if (anchor) *anchor = found;
    file_.Close();
    return figures;
  }
  const SaveFile& Open(const SaveBuilder& save) {
    dir_.WriteFile("SAVETREE.DAT", save.Data());
    file_.Open(dir_.Path() + "SAVETREE.DAT");
    return file_;
  }
  TempGameDirectory dir_;
  SaveFile file_{SystemHost()};
  Console console_ = MakeTestConsole("");
};

TEST_F(PlayerSearchTest, FirstMatchWinsAndShowsItsProgress) {
  SaveBuilder save(8000);
  save.Pattern(1004, 0x04, "Lyra").Pattern(5004, 0x04, "Other");
  // The trigger is at 1000, so the scan stops there and the last figure is 3 * 256 = 768. The
  // second pattern at 5004 is never reached.
  EXPECT_EQ(Search(save), 1004);
  EXPECT_EQ(Row(console_, 1), "Searching for Player Data (this might take a while)");
  EXPECT_EQ(Row(console_, 2), "");
  EXPECT_EQ(Row(console_, 3), "Searching Offset: 768");  // the last multiple of 256 examined
  // "Searching Offset: 768" is 21 characters long, which leaves the cursor in column 22 of row 3.
  EXPECT_EQ(WhereX(console_), 22);
  EXPECT_EQ(WhereY(console_), 3);
}

TEST_F(PlayerSearchTest, WhatTheNameBytesMayHold) {
  struct Case { const char* what; std::uint8_t trigger; std::string name; bool found; };
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  // A match needs trigger 0x04 or 0x6A and a printable first byte. Later zeros are accepted, but
  // any other unprintable byte among the first twenty is not. The explicit string lengths keep the
  // embedded zeros.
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
  // For 10000 bytes the last trigger position is 7000, so anchor 7004 is found and 7005 is not.
  // The failed scan still runs to the bound and shows 27 * 256 = 6912.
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
  // The pattern itself is valid and far enough from the start, so only the file size can keep it
  // from being found. With no figure reported, row 3 stays blank and the cursor remains at the
  // start of row 2.
  save.Pattern(300, 0x04, "Lyra");
  EXPECT_EQ(Search(save), std::nullopt);
  EXPECT_EQ(Row(console_, 3), "");
  EXPECT_EQ(WhereX(console_), 1);
  EXPECT_EQ(WhereY(console_), 2);
}

TEST_F(PlayerSearchTest, MatchTooNearTheStartIsPassedOver) {
  SaveBuilder save(8000);
  // An anchor below 216 is skipped without ending the search, so the later match at 2004 wins. The
  // second save shows that 216 itself is accepted.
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
  // The trigger starts at edge - 2, with two bytes in each block. The last multiple of 256 at or
  // before it is edge - 256, the figure expected on the screen.
  save.Pattern(edge + 2, 0x04, "Across");
  EXPECT_EQ(Search(save), static_cast<RecordOffset>(edge + 2));
  EXPECT_EQ(Row(console_, 3), "Searching Offset: " + std::to_string(edge - 256));
}

TEST_F(PlayerSearchTest, ProgressStartsAtZeroAndEndsOnTheLastFigureExamined) {
  const std::size_t edge = 1 << 20;
  struct Case {
    const char* what;
    std::size_t size;
    std::vector<std::size_t> anchors;
    std::optional<RecordOffset> found;
    RecordOffset last;  // the figure the progress ends on
  };
  // Each last figure is the trigger position, or the bound if nothing matches, rounded down to a
  // multiple of 256. Anchor 216 has its trigger at 212, giving 0, and edge + 700 gives edge + 512.
  // The bound edge + 7000 gives edge + 6912, since edge is itself a multiple of 256. In the last
  // case the bound is 5000, giving 4864.
  const std::vector<Case> cases = {
      {"a hit in the first block stops the scan", 8000, {1004, 5004}, 1004, 768},
      {"a hit on the first position", 8000, {216}, 216, 0},
      {"a hit in the second block", edge + 10000, {edge + 700}, edge + 700, static_cast<RecordOffset>(edge + 512)},
      {"no hit: the scan runs to the bound", edge + 10000, {}, std::nullopt,
       static_cast<RecordOffset>(edge + 10000 - 3000 - (edge + 7000) % 256)},
      {"a match passed over, then none", 8000, {200}, std::nullopt, 4864},
  };
  for (const Case& c : cases) {
    SaveBuilder save(c.size);
    for (std::size_t anchor : c.anchors) save.Pattern(anchor, 0x04, "Lyra");
    std::optional<RecordOffset> found;
    const std::vector<RecordOffset> figures = Figures(save, &found);
    EXPECT_EQ(found, c.found) << c.what;
    // The hit at anchor 216 also needs two figures, so 0 is reported at the start and again at the
    // end.
    ASSERT_GE(figures.size(), 2u) << c.what;
    EXPECT_EQ(figures.front(), 0) << c.what;
    EXPECT_EQ(figures.back(), c.last) << c.what;
    EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end())) << c.what;
    for (RecordOffset figure : figures) EXPECT_EQ(figure % 256, 0) << c.what;
  }
  // Nothing examined, nothing reported.
  EXPECT_EQ(Figures(SaveBuilder(3000)), std::vector<RecordOffset>{});
}

}  // namespace
}  // namespace brimlo::test
