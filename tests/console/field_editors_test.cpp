#include "console/field_editors.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/runtime_error.h"
#include "end_of_keys.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

// Starts every editor at column 5, row 3, as a screen would.
Console EditorConsole(const std::string& keys) {
  Console console = MakeTestConsole(keys);
  GotoXY(console, 5, 3);
  return console;
}

TEST(FieldEditorTest, ByteFieldShowsValueAndTakesNumberModulo256) {
  struct Case { std::uint8_t start; std::string keys; std::uint8_t stored; };
  for (const Case& c : {Case{7, "2\r", 72}, Case{7, "\b300\r", 44}, Case{7, "\r", 7},
                        Case{7, "\b\r", 0}, Case{7, "99\r", 31}}) {
    Console console = EditorConsole(c.keys);
    std::uint8_t value = c.start;
    EditByteField(console, 3, value);
    EXPECT_EQ(value, c.stored) << c.keys;
  }
  Console console = EditorConsole("2\r");
  std::uint8_t value = 7;
  EditByteField(console, 3, value);
  EXPECT_EQ(Row(console, 3), "    72");
  EXPECT_EQ(WhereX(console), 7);  // right after the text, no line end
  EXPECT_EQ(WhereY(console), 3);
}

TEST(FieldEditorTest, WordFieldWrapsSixDigitNumbers) {
  Console console = EditorConsole("9\r");
  std::uint16_t value = 65535;
  EditWordField(console, 6, value);
  EXPECT_EQ(Row(console, 3), "    655359");
  EXPECT_EQ(value, 65535);  // 655359 modulo 65536
}

TEST(FieldEditorTest, IntegerFieldSignAndTwosComplement) {
  struct Case { std::int16_t start; std::string keys; std::int16_t stored; };
  for (const Case& c : {Case{-5, "\r", -5}, Case{-5, "\b\b\r", 0}, Case{0, "\b32768\r", -32768},
                        Case{0, "\b40000\r", 40000 - 65536}, Case{0, "\b-\r", 0},
                        Case{0, "\b-12\r", -12}, Case{0, "\b1-2\r", 12}}) {
    Console console = EditorConsole(c.keys);
    std::int16_t value = c.start;
    EditIntegerField(console, 6, value);
    EXPECT_EQ(value, c.stored) << c.keys;
  }
  Console console = EditorConsole("\r");
  std::int16_t value = -5;
  EditIntegerField(console, 6, value);
  EXPECT_EQ(Row(console, 3), "    -5");
}

TEST(FieldEditorTest, LongFieldExtremes) {
  struct Case { std::string keys; std::int32_t stored; };
  for (const Case& c : {Case{"\b-2147483648\r", std::numeric_limits<std::int32_t>::min()},
                        Case{"\b4294967295\r", -1}, Case{"\b2147483647\r", 2147483647}}) {
    Console console = EditorConsole(c.keys);
    std::int32_t value = 0;
    EditLongField(console, 11, value);
    EXPECT_EQ(value, c.stored) << c.keys;
  }
}

TEST(FieldEditorTest, TextFieldStopsAtMaxLenAndRedrawsOnBackspace) {
  Console console = EditorConsole("xy\bz\r");
  std::string name = "ABCDEFGHIJKLMNOPQRST";  // 20 characters: full
  EditTextField(console, 20, name);
  // x and y are ignored while 20 stand; Backspace frees a place for z.
  EXPECT_EQ(name, "ABCDEFGHIJKLMNOPQRSz");
  EXPECT_EQ(Row(console, 3), "    ABCDEFGHIJKLMNOPQRSz");

  Console shorter = EditorConsole("\b\b\r");
  std::string text = "Abc";
  GotoXY(shorter, 5, 3);
  EditTextField(shorter, 20, text);
  EXPECT_EQ(text, "A");
  EXPECT_EQ(RowBytes(shorter.screen, 3), Padded("    A"));  // blanked cells behind it
  EXPECT_EQ(WhereX(shorter), 6);
}

// A field keeps to its row: a loaded text from column 75 shows the five
// characters that fit before column 80, where the cursor stands, and is
// kept whole; Backspace shows its effect once the text fits, and a key is
// taken only where its character is shown.
TEST(FieldEditorTest, ALongTextShowsWhatFitsOnItsRow) {
  struct Case {
    std::string keys;
    std::string stored;
    std::string shown;  // from column 75
    int cursorX;        // when Enter is read
  };
  for (const Case& c : {Case{"", "abcdefghij", "abcde", 80},
                        Case{"Z", "abcdefghij", "abcde", 80},
                        Case{"\b\b\b\b\b", "abcde", "abcde", 80},
                        Case{"\b\b\b\b\b\bZY", "abcdZ", "abcdZ", 80},
                        Case{"\b\b\b\b\b\b\b", "abc", "abc", 78}}) {
    SCOPED_TRACE(c.keys);
    Console console = MakeTestConsole(c.keys + "\r");
    GotoXY(console, 75, 3);
    int cursorX = 0;
    int cursorY = 0;
    const auto readKey = console.readKey;
    console.readKey = [&] {
      cursorX = WhereX(console);
      cursorY = WhereY(console);
      return readKey();
    };
    std::string text = "abcdefghij";
    EditTextField(console, 20, text);
    EXPECT_EQ(text, c.stored);
    EXPECT_EQ(Row(console, 3), std::string(74, ' ') + c.shown);
    EXPECT_EQ(Row(console, 4), "");
    EXPECT_EQ(cursorX, c.cursorX);
    EXPECT_EQ(cursorY, 3);
  }
}

TEST(FieldEditorTest, TextLongerThanMaxLenCanOnlyShrink) {
  Console console = EditorConsole("ab\bc\b\bd\r");
  std::string text = "12345";
  EditTextField(console, 3, text);
  EXPECT_EQ(text, "12d");  // a, b and c are ignored until fewer than 3 stand
}

TEST(FieldEditorTest, SpecialAndControlKeysAreIgnored) {
  // An arrow's second code ('H' = 72) must not type a letter; Escape, Tab
  // and a lone Backspace on an empty text do nothing. (The first Backspace is
  // a char: at -O3 GCC 12 warns wrongly of overlapping copies in "\b" + a string.)
  Console console = EditorConsole('\b' + Arrow() + "\x1b\t\b" + std::string("\0;", 2) + "a\r");
  std::string text = "x";
  EditTextField(console, 20, text);
  EXPECT_EQ(text, "a");

  Console digits = EditorConsole(std::string("\0P", 2) + "5\r");
  std::uint8_t value = 1;
  EditByteField(digits, 3, value);
  EXPECT_EQ(value, 15);
}

// The code page 437 bytes a typed "é" or "░" becomes go into a text as
// they are, shown as the same bytes read from a save are; 255 (a blank) is
// ignored, and the numeric editors take none of them.
TEST(FieldEditorTest, TextFieldTakesCp437BytesAboveAscii) {
  Console console = EditorConsole("J\x82r\x93me\xFF\xB0\xFE\x80\r");
  std::string name;
  EditTextField(console, 8, name);
  EXPECT_EQ(name, "J\x82r\x93me\xB0\xFE");  // the eighth character fills it: 0x80 is ignored
  EXPECT_EQ(RowBytes(console.screen, 3), Padded("    J\x82r\x93me\xB0\xFE"));
  EXPECT_EQ(WhereX(console), 13);

  Console digits = EditorConsole("\x82" "5\xB0\r");
  std::int16_t value = 1;
  EditIntegerField(digits, 6, value);
  EXPECT_EQ(value, 15);
}

// A name takes only the characters the record search finds a name by:
// space to "~". The code page 437 letters, DEL and 255 give no key.
TEST(FieldEditorTest, NameFieldTakesPrintableAsciiOnly) {
  Console console = EditorConsole("J\x82r\x93me \x7F\xFF\xB0~\x80\r");
  std::string name = "x";
  EditNameField(console, 20, name);
  EXPECT_EQ(name, "xJrme ~");
  EXPECT_EQ(Row(console, 3), "    xJrme ~");
  EXPECT_EQ(WhereX(console), 12);
}

TEST(FieldEditorTest, EndOfInputEndsTheEditor) {
  Console console = EditorConsole("12");
  std::uint8_t value = 0;
  ExpectEndOfKeys([&] { EditByteField(console, 3, value); });
  EXPECT_EQ(value, 0);  // nothing stored without Enter
}

TEST(MenuChoiceTest, RejectedLinesStayAndTheNextIsTypedBelow) {
  Console console = MakeTestConsole("\rx\rx12\r55\r");
  GotoXY(console, 1, 10);
  EXPECT_EQ(ReadMenuChoice(console, "0123456789"), '5');
  EXPECT_EQ(Row(console, 10), "");
  EXPECT_EQ(Row(console, 11), "x");
  EXPECT_EQ(Row(console, 12), "x12");
  EXPECT_EQ(Row(console, 13), "55");
  EXPECT_EQ(WhereY(console), 14);
  EXPECT_EQ(WhereX(console), 1);
}

TEST(MenuChoiceTest, LineEditingAndSpecialKeys) {
  // Backspace takes back a character; an arrow's codes never reach the line.
  Console console = MakeTestConsole("a\b" + Arrow() + "3\r");
  EXPECT_EQ(ReadMenuChoice(console, "0123"), '3');
  EXPECT_EQ(Row(console, 1), "3");

  Console enter = MakeTestConsole("\r");
  EXPECT_EQ(ReadMenuChoice(enter, std::string("\r0", 2)), '\r');
}

TEST(MenuChoiceTest, ToUpperChoiceOnlyChangesLetters) {
  EXPECT_EQ(ToUpperChoice('a'), 'A');
  EXPECT_EQ(ToUpperChoice('z'), 'Z');
  EXPECT_EQ(ToUpperChoice('A'), 'A');
  EXPECT_EQ(ToUpperChoice('`'), '`');
  EXPECT_EQ(ToUpperChoice('~'), '~');
  EXPECT_EQ(ToUpperChoice('0'), '0');
}

}  // namespace
}  // namespace brimlo::test
