/*
 * Checks PrintableText from two sides. A table pins the exact output for chosen inputs, both text
 * that must come through unchanged and bytes that must turn into escapes. A sweep over many short
 * byte strings then checks only properties of the output, which it reads through DecodeUtf8, a
 * decoder written here so that the check does not lean on the function under test.
 */
#include "base/runtime_error.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brimlo::test {
namespace {

// A path prints as the system gave it, but for what could drive a terminal
// or is no text at all: each such byte as \xNN.
TEST(PrintableTextTest, KeepsPathsAsGivenAndEscapesControlsAndBrokenUtf8) {
  struct Case {
    const char* what;
    std::string_view text;
    std::string_view printed;
  };
  using namespace std::string_view_literals;
  // The expected texts are mostly raw strings, where \x1B is four printed characters and not one
  // byte. The case holding \0 needs the sv suffix on its input: a view made from a plain literal
  // would end at the zero byte.
  const Case cases[] = {
      {"a Windows path", R"(C:\Games\DAGGER\SAVE0\SAVETREE.DAT)", R"(C:\Games\DAGGER\SAVE0\SAVETREE.DAT)"},
      {"a backslash before x", R"(save\x41)", R"(save\x41)"},
      {"UTF-8 of two bytes", "/home/J\xC3\xA9r\xC3\xB4me/S\xC3\xA4ve \xCE\xA9",
       "/home/J\xC3\xA9r\xC3\xB4me/S\xC3\xA4ve \xCE\xA9"},
      {"UTF-8 of three and four bytes", "\xE2\x82\xAC \xE4\xB8\xAD \xF0\x9F\x98\x80",
       "\xE2\x82\xAC \xE4\xB8\xAD \xF0\x9F\x98\x80"},
      {"the edges of well-formed UTF-8",
       "\xC2\xA0\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       "\xC2\xA0\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {"a path holding ESC", "SAVE\x1b]2;pwned\x07/\x1b[2J", R"(SAVE\x1B]2;pwned\x07/\x1B[2J)"},
      {"other controls", "a\0b\nc\rd\te\x7F"sv, R"(a\x00b\x0Ac\x0Dd\x09e\x7F)"},
      {"C1 controls", "\xC2\x80-\xC2\x85-\xC2\x9B[2J-\xC2\x9F", R"(\xC2\x80-\xC2\x85-\xC2\x9B[2J-\xC2\x9F)"},
      {"lone continuation bytes", "a\x80z\xBF", R"(a\x80z\xBF)"},
      {"bytes that start nothing", "\xC0\xC1\xF5\xFE\xFF", R"(\xC0\xC1\xF5\xFE\xFF)"},
      {"sequences cut short", "\xC3-\xE2\x82-\xF0\x9F\x98", R"(\xC3-\xE2\x82-\xF0\x9F\x98)"},
      {"a sequence cut by the end", "end\xE2\x82", R"(end\xE2\x82)"},
      {"a sequence cut by ESC", "\xE2\x1b[2J", R"(\xE2\x1B[2J)"},
      {"a cut sequence before a whole one", "\xC3\xC3\xA9", "\\xC3\xC3\xA9"},
      {"overlong forms", "\xC0\xAF-\xE0\x80\xAF-\xE0\x9F\xBF-\xF0\x80\x80\xAF-\xF0\x8F\xBF\xBF",
       R"(\xC0\xAF-\xE0\x80\xAF-\xE0\x9F\xBF-\xF0\x80\x80\xAF-\xF0\x8F\xBF\xBF)"},
      {"surrogates", "\xED\xA0\x80-\xED\xBF\xBF", R"(\xED\xA0\x80-\xED\xBF\xBF)"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R"(\xF4\x90\x80\x80)"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableText(c.text), c.printed) << c.what;
}

// The code points of well-formed UTF-8, or false for text that is not.
bool DecodeUtf8(std::string_view text, std::u32string& points) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length: 0xC3 >> 5 is 0x6, so 2. A continuation byte such
    // as 0x80 matches no pattern and gives 0, which is refused below.
    const std::size_t length =
        lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The mask keeps the lead's payload bits. For E2 82 AC it is 0x0F, leaving 0x2; the loop then
    // makes 0x82 and 0x20AC.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    // Indexed by length, the least code point that needs that many bytes. C0 AF decodes to 0x2F,
    // below 0x80, and so is refused as overlong.
    constexpr std::array<char32_t, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kLeast[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return false;
    points.push_back(point);
    i += length;
  }
  return true;
}

// Whatever the bytes, what is printed is well-formed UTF-8 without a C0 or
// C1 control or DEL: every string of four bytes drawn from the bytes at the
// edges of the encoding.
TEST(PrintableTextTest, PrintsOnlyWellFormedUtf8WithoutControlsWhateverTheBytes) {
  // 18 values in four places make 104,976 strings, so sequences cut short, overlong or interrupted
  // all occur.
  constexpr std::array<std::uint8_t, 18> kBytes = {0x00, 0x1B, 0x41, 0x5C, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                                   0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xF4, 0xFF};
  std::string text(4, '\0');
  for (const std::uint8_t a : kBytes) {
    for (const std::uint8_t b : kBytes) {
      for (const std::uint8_t c : kBytes) {
        for (const std::uint8_t d : kBytes) {
          text = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
          const std::string printed = PrintableText(text);
          std::u32string points;
          ASSERT_TRUE(DecodeUtf8(printed, points)) << printed;
          for (const char32_t point : points) {
            // Tested on code points, since bytes 0x80 to 0x9F are also valid continuation bytes:
            // C2 9B is the control 0x9B, while the 0x82 in E2 82 AC is harmless.
            ASSERT_FALSE(point < 0x20 || (point >= 0x7F && point <= 0x9F)) << printed;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace brimlo::test
