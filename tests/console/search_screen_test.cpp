#include "console/search_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "test_console.h"

namespace brimlo::test {
namespace {

constexpr std::string_view kHeading = "Searching for Player Data (this might take a while)";

// Runs the search screen over a console that already shows something, with
// a scan that reports `figures` in turn.
Console RunWithFigures(const std::vector<std::int32_t>& figures,
                       const std::shared_ptr<TestConsoleLog>& log) {
  Console console = MakeTestConsole("", log);
  GotoXY(console, 1, 3);
  Write(console, "left from the screen before, all the way along the row");
  RunSearchScreen(console, kHeading, [&figures](const ScanProgress& progress) {
    for (const std::int32_t figure : figures) progress(figure);
  });
  return console;
}

TEST(SearchScreenTest, FiguresOverwriteEachOtherInPlaceOneFrameEach) {
  auto log = std::make_shared<TestConsoleLog>();
  // A shorter figure after a longer one leaves the longer one's last digits.
  const Console console = RunWithFigures({0, 256, 1048576, 512}, log);
  EXPECT_EQ(Row(console, 1), kHeading);
  EXPECT_EQ(Row(console, 2), "");
  EXPECT_EQ(Row(console, 3), "Searching Offset: 5128576");
  EXPECT_EQ(Row(console, 4), "");
  EXPECT_EQ(WhereX(console), 22);  // right after "Searching Offset: 512"
  EXPECT_EQ(WhereY(console), 3);
  EXPECT_EQ(log->framesProgress, 4);
  EXPECT_EQ(log->framesAwaitingKey, 0);
}

TEST(SearchScreenTest, WithoutFiguresTheCursorWaitsBelowTheHeading) {
  auto log = std::make_shared<TestConsoleLog>();
  const Console console = RunWithFigures({}, log);
  EXPECT_EQ(Row(console, 1), kHeading);
  EXPECT_EQ(Row(console, 3), "");
  EXPECT_EQ(WhereX(console), 1);
  EXPECT_EQ(WhereY(console), 2);
  EXPECT_EQ(log->framesProgress, 0);
}

}  // namespace
}  // namespace brimlo::test
