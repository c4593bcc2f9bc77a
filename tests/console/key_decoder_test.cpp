#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "console/cp437.h"

namespace brimlo::test {
namespace {

// Input as chunks of bytes with a pause between chunks: a pause makes a
// read with a timeout come back empty; a read that waits just sees the next byte.
struct Input {
  std::vector<std::string> chunks;
};

ByteSource MakeSource(const Input& input) {
  auto events = std::make_shared<std::deque<int>>();
  for (std::size_t i = 0; i < input.chunks.size(); ++i) {
    if (i > 0) events->push_back(kNoByteInTime);
    for (unsigned char c : input.chunks[i]) events->push_back(c);
  }
  return [events](int timeoutMs) {
    while (!events->empty() && events->front() == kNoByteInTime) {
      events->pop_front();
      if (timeoutMs >= 0) return kNoByteInTime;
    }
    if (events->empty()) return kEndOfBytes;
    const int byte = events->front();
    events->pop_front();
    return byte;
  };
}

// Decodes keys until the end of the input, which must throw RuntimeError 100.
std::vector<int> DecodeAll(const Input& input, int escapeTimeoutMs) {
  KeyDecoder decoder;
  decoder.nextByte = MakeSource(input);
  decoder.escapeTimeoutMs = escapeTimeoutMs;
  std::vector<int> keys;
  try {
    for (int i = 0; i < 1000; ++i) keys.push_back(DecodeKey(decoder));
    ADD_FAILURE() << "no end of input";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, 100);
    EXPECT_EQ(error.place, "reading a key from standard input (end of input)");
  }
  return keys;
}

struct KeyCase {
  const char* name;
  Input input;
  std::vector<int> keys;
};

constexpr int kTerminalTimeout = 50;
constexpr int kPipe = -1;

TEST(DecodeKeyTest, TerminalBytesBecomeDosKeys) {
  const KeyCase cases[] = {
      {"characters and high bytes pass through", {{"a1~\x80\xff\t\x1a"}}, {'a', '1', '~', 128, 255, 9, 26}},
      {"arrows, CSI form", {{"\x1b[A\x1b[B\x1b[C\x1b[D"}}, {0, 72, 0, 80, 0, 77, 0, 75}},
      {"arrows, SS3 form", {{"\x1bOA\x1bOB\x1bOC\x1bOD"}}, {0, 72, 0, 80, 0, 77, 0, 75}},
      {"Home and End in every form",
       {{"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}},
       {0, 71, 0, 79, 0, 71, 0, 79, 0, 71, 0, 79, 0, 71, 0, 79}},
      {"Insert, Delete, PgUp, PgDn", {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}}, {0, 82, 0, 83, 0, 73, 0, 81}},
      {"F1 to F4, SS3 form", {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}}, {0, 59, 0, 60, 0, 61, 0, 62}},
      {"F1 to F12, tilde form",
       {{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"}},
       {0, 59, 0, 60, 0, 61, 0, 62, 0, 63, 0, 64, 0, 65, 0, 66, 0, 67, 0, 68, 0, 133, 0, 134}},
      {"F1 to F5, Linux console form", {{"\x1b[[A\x1b[[E"}}, {0, 59, 0, 63}},
      {"modifier parameters are ignored",
       {{"\x1b[1;5A\x1b[1;2P\x1b[3;5~\x1b[24;2~\x1bO5C\x1b[5$\x1b[Z"}},
       {0, 72, 0, 59, 0, 83, 0, 134, 0, 77, 0, 73, 0, 15}},
      {"keypad in application mode", {{"\x1bOM\x1bOp\x1bOy\x1bOk"}}, {13, '0', '9', '+'}},
      {"unknown sequences are swallowed whole",
       {{"\x1b[200~x\x1b[?1;2cy\x1b[Ez\x1bO~w\x1b[99~v"}},
       {'x', 'y', 'z', 'w', 'v'}},
      {"Enter from CR, LF and CR LF", {{"a\rb\nc\r\nd\n\n\r\r"}}, {'a', 13, 'b', 13, 'c', 13, 'd', 13, 13, 13, 13}},
      {"Backspace from DEL and BS", {{"\x7f\x08"}}, {8, 8}},
      {"lone Escape when nothing follows in time", {{"\x1b", "[A"}}, {27, '[', 'A'}},
      {"Escape, then a byte that starts no sequence", {{"\x1bx\x1b\x1b[A\x1b\r\n"}}, {27, 'x', 27, 0, 72, 27, 13}},
      {"a sequence cut short by a pause is swallowed", {{"\x1b[1", "x"}}, {'x'}},
      {"a control byte breaks a sequence and is the next key", {{"\x1b[1\r\x1bO\x7f"}}, {13, 8}},
      {"Escape at the end of the input", {{"\x1b"}}, {27}},
      {"a sequence cut by the end of the input", {{"\x1b[1;"}}, {}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(DecodeAll(c.input, kTerminalTimeout), c.keys) << c.name;
  }
}

// UTF-8 from a terminal or a key file: the same keys whether the decoder
// waits for the rest of a sequence or not, as long as nothing pauses.
TEST(DecodeKeyTest, Utf8CharactersBecomeTheirCp437Byte) {
  const KeyCase cases[] = {
      {"letters and signs", {{"é ô ü ß £ Ç"}}, {0x82, ' ', 0x93, ' ', 0x81, ' ', 0xE1, ' ', 0x9C, ' ', 0x80}},
      {"a name", {{"Jérôme"}}, {'J', 0x82, 'r', 0x93, 'm', 'e'}},
      {"three-byte characters", {{"░≡■"}}, {0xB0, 0xF0, 0xFE}},
      {"characters code page 437 does not hold are no key",
       {{"€a😀b\xC2\xA0" "c"}}, {'a', 'b', 'c'}},
      {"the picture glyphs of control bytes are no control keys", {{"☺←♪⌂x"}}, {'x'}},
      {"a raw byte that starts no sequence passes through", {{"\x82\xFF\xA9"}}, {0x82, 0xFF, 0xA9}},
      {"a sequence cut by the end of the input", {{"a\xE2\x96"}}, {'a', 0xE2, 0x96}},
      {"a lead byte before a byte that cannot follow", {{"\xC3" "A\xE2\x96" "B\xC3\r"}},
       {0xC3, 'A', 0xE2, 0x96, 'B', 0xC3, 13}},
      {"a four-byte sequence broken before its last byte", {{"\xF0\x9F\x98" "A"}}, {0xF0, 0x9F, 0x98, 'A'}},
      {"the byte that breaks a sequence starts the next key",
       {{"\xC3\x1b[A\xC3\xC3\xA9"}}, {0xC3, 0, 72, 0xC3, 0x82}},
      {"overlong forms", {{"\xC0\xA9\xC1\xBF\xE0\x82\xA9"}}, {0xC0, 0xA9, 0xC1, 0xBF, 0xE0, 0x82, 0xA9}},
      {"a surrogate and a code point past U+10FFFF",
       {{"\xED\xA0\x80\xF4\x90\x80\x80"}}, {0xED, 0xA0, 0x80, 0xF4, 0x90, 0x80, 0x80}},
      {"after a lone Escape", {{"\x1bé"}}, {27, 0x82}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(DecodeAll(c.input, kTerminalTimeout), c.keys) << c.name << ", from a terminal";
    EXPECT_EQ(DecodeAll(c.input, kPipe), c.keys) << c.name << ", from a pipe";
  }
  // A terminal sends a character's bytes at once: after a pause they are
  // bytes of their own. A pipe waits for the rest.
  const Input paused{{"\xC3", "\xA9"}};
  EXPECT_EQ(DecodeAll(paused, kTerminalTimeout), (std::vector<int>{0xC3, 0xA9}));
  EXPECT_EQ(DecodeAll(paused, kPipe), (std::vector<int>{0x82}));
}

// Typing the glyph a byte shows gives that byte back, for every byte the
// text editor takes above ASCII; the glyphs of the control bytes and DEL
// give no key, and the blank of bytes 0 and 255 is the space.
TEST(DecodeKeyTest, TypingAGlyphGivesItsByte) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string glyph(Cp437Glyph(static_cast<std::uint8_t>(byte)));
    std::vector<int> expected;
    if (byte == 0 || byte == 255) {
      expected = {' '};
    } else if (byte < 32 || byte == 127) {
      expected = {};
    } else {
      expected = {byte};
    }
    expected.push_back('.');
    EXPECT_EQ(DecodeAll({{glyph + "."}}, kTerminalTimeout), expected) << "byte " << byte << ", glyph " << glyph;
  }
}

TEST(DecodeKeyTest, PipeNeverTimesOutAnEscape) {
  const KeyCase cases[] = {
      {"a slow sequence is still one key", {{"\x1b", "[", "A"}}, {0, 72}},
      {"Escape, then a byte that starts no sequence", {{"\x1bq", "\x1b", "1"}}, {27, 'q', 27, '1'}},
      {"Escape at the end of the input", {{"x\x1b"}}, {'x', 27}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(DecodeAll(c.input, kPipe), c.keys) << c.name;
  }
}

}  // namespace
}  // namespace brimlo::test
