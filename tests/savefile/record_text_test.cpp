/*
 * Runs a text type through its whole life: construction, copy, move, assignment and comparison.
 * The first test takes each ordered pair from a table of texts, so a text kept in the object gives
 * way to a longer one and the reverse. The second looks at where a short text lies and how
 * equality treats length.
 */
#include "savefile/record_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace brimlo {
namespace {

// Texts on both sides of the longest one kept in the object itself.
const std::vector<std::string>& Texts() {
  // The last text has 257 characters, a length that does not fit in one byte.
  static const std::vector<std::string> texts = {
      "", "D", std::string(RecordText::kInlineLength, 'S'), std::string(RecordText::kInlineLength + 1, 'L'),
      std::string(255, 'X') + "\x01\x7f"};
  return texts;
}

TEST(RecordTextTest, KeepsEveryTextAcrossCopiesMovesAndAssignments) {
  for (const std::string& first : Texts()) {
    for (const std::string& second : Texts()) {
      SCOPED_TRACE(std::to_string(first.size()) + " then " + std::to_string(second.size()));
      RecordText text(first);
      EXPECT_EQ(text, first);
      EXPECT_EQ(text.size(), first.size());
      RecordText copy(text);
      text = second;
      EXPECT_EQ(text, second);
      EXPECT_EQ(copy, first);
      RecordText moved(std::move(copy));
      EXPECT_EQ(moved, first);
      copy = moved;  // a moved-from text takes a new one
      EXPECT_EQ(copy, first);
      moved = std::move(text);
      EXPECT_EQ(moved, second);
      const RecordText& same = moved;
      moved = same;  // assigning a text to itself keeps it
      EXPECT_EQ(moved, second);
      // The source lies in the storage being replaced, so it must be read before that is
      // overwritten or released. With 257 characters the first 128 go and 129 stay.
      moved = moved.view().substr(moved.size() / 2);  // a part of its own characters
      EXPECT_EQ(moved, second.substr(second.size() / 2));
    }
  }
}

TEST(RecordTextTest, KeepsAShortTextInItselfAndComparesByCharacters) {
  EXPECT_EQ(sizeof(RecordText), 24u);
  const RecordText shortText(std::string(RecordText::kInlineLength, 'S'));
  EXPECT_GE(shortText.data(), reinterpret_cast<const char*>(&shortText));
  EXPECT_LT(shortText.data(), reinterpret_cast<const char*>(&shortText + 1));
  EXPECT_TRUE(RecordText("Dagger") == RecordText(std::string("Dagger")));
  // One text is the start of the other, so equality must also compare lengths.
  EXPECT_FALSE(RecordText("Dagger") == RecordText("Dagge"));
  EXPECT_FALSE(RecordText("Dagger") == "Daggers");
  EXPECT_TRUE(RecordText() == "");
}

}  // namespace
}  // namespace brimlo
