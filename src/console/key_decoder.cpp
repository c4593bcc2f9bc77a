#include "console/key_decoder.h"

#include <iterator>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/cp437.h"
#include "base/runtime_error.h"

namespace brimlo {
namespace {

// Longest run of bytes taken as one escape sequence; a longer one breaks off.
constexpr int kLongestSequence = 32;

// What an escape sequence stands for: a character, a key without one (its
// scan code), or nothing (the sequence is swallowed).
struct SequenceKey {
  int character = -1;
  int scanCode = -1;
};

constexpr SequenceKey kSwallowed{};
constexpr SequenceKey Character(int code) { return {code, -1}; }
constexpr SequenceKey ScanCode(int code) { return {-1, code}; }

int TakeByte(KeyDecoder& decoder, int timeoutMs) {
  if (decoder.pushedBackByte >= 0) {
    const int byte = decoder.pushedBackByte;
    decoder.pushedBackByte = -1;
    if (decoder.heldCount > 0) {
      decoder.pushedBackByte = decoder.heldBytes[0];
      for (int i = 1; i < decoder.heldCount; ++i) decoder.heldBytes[i - 1] = decoder.heldBytes[i];
      --decoder.heldCount;
    }
    return byte;
  }
  if (decoder.ended) return kEndOfBytes;
  const int byte = decoder.nextByte(timeoutMs);
  if (byte == kEndOfBytes) decoder.ended = true;
  return byte;
}

// Gives a byte read ahead back, to be taken again after those given back
// before it: it was read after them.
void GiveBack(KeyDecoder& decoder, int byte) {
  if (decoder.pushedBackByte < 0) {
    decoder.pushedBackByte = byte;
  } else if (decoder.heldCount < static_cast<int>(std::size(decoder.heldBytes))) {
    decoder.heldBytes[decoder.heldCount++] = byte;
  }
}

// Reads the rest of a sequence after "ESC [" or "ESC O": parameter bytes
// into params, then the final byte, which it returns. Returns -1 when the
// sequence breaks off: nothing more in time, the end of the input, or a byte
// that cannot stand in a sequence (that byte starts the next key).
int ReadSequenceTail(KeyDecoder& decoder, std::string& params) {
  for (int taken = 0; taken < kLongestSequence; ++taken) {
    const int byte = TakeByte(decoder, decoder.escapeTimeoutMs);
    if (byte < 0) return -1;
    if (byte >= 0x30 && byte <= 0x3F) {
      params += static_cast<char>(byte);
    } else if (byte == '$') {
      return byte;  // rxvt ends its shifted editing keys with '$'
    } else if (byte >= 0x20 && byte <= 0x2F) {
      continue;  // intermediate bytes carry nothing a key needs
    } else if (byte >= 0x40 && byte <= 0x7E) {
      return byte;
    } else {
      GiveBack(decoder, byte);
      return -1;
    }
  }
  return -1;
}

// The first number of the parameters ("5" of "5;3"), or -1 when there is none.
int FirstNumber(const std::string& params) {
  int number = -1;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    number = (number < 0 ? 0 : number * 10) + (c - '0');
    if (number > 1000) break;
  }
  return number;
}

// The editing and function keys of the "ESC [ n ~" form.
SequenceKey KeyForNumber(int number) {
  switch (number) {
    case 1: case 7: return ScanCode(kScanHome);
    case 2: return ScanCode(kScanInsert);
    case 3: return ScanCode(kScanDelete);
    case 4: case 8: return ScanCode(kScanEnd);
    case 5: return ScanCode(kScanPageUp);
    case 6: return ScanCode(kScanPageDown);
    case 11: case 12: case 13: case 14: case 15: return ScanCode(kScanF1 + number - 11);
    case 17: case 18: case 19: case 20: case 21: return ScanCode(kScanF1 + 5 + number - 17);
    case 23: return ScanCode(kScanF11);
    case 24: return ScanCode(kScanF12);
    default: return kSwallowed;
  }
}

// The keys whose sequences end in a letter, in both the "ESC [" and the
// "ESC O" form ("ESC [ 1 ; 5 A" is Ctrl-Up, still Up here).
SequenceKey KeyForLetter(int final) {
  switch (final) {
    case 'A': return ScanCode(kScanUp);
    case 'B': return ScanCode(kScanDown);
    case 'C': return ScanCode(kScanRight);
    case 'D': return ScanCode(kScanLeft);
    case 'H': return ScanCode(kScanHome);
    case 'F': return ScanCode(kScanEnd);
    case 'P': case 'Q': case 'R': case 'S': return ScanCode(kScanF1 + final - 'P');
    default: return kSwallowed;
  }
}

SequenceKey DecodeControlSequence(KeyDecoder& decoder) {
  std::string params;
  const int final = ReadSequenceTail(decoder, params);
  if (final < 0) return kSwallowed;
  // A private marker (as in a report the program never asked for) means no key.
  if (!params.empty() && params[0] >= '<') return kSwallowed;
  switch (final) {
    case '~': case '^': case '@': case '$': return KeyForNumber(FirstNumber(params));
    case 'Z': return ScanCode(kScanShiftTab);
    case '[': {
      // The Linux console sends F1 to F5 as "ESC [ [ A" to "ESC [ [ E".
      const int byte = TakeByte(decoder, decoder.escapeTimeoutMs);
      if (byte >= 'A' && byte <= 'E') return ScanCode(kScanF1 + byte - 'A');
      if (byte >= 0 && (byte < 0x20 || byte > 0x7E)) GiveBack(decoder, byte);
      return kSwallowed;
    }
    default: return KeyForLetter(final);
  }
}

SequenceKey DecodeSingleShift(KeyDecoder& decoder) {
  std::string params;
  const int final = ReadSequenceTail(decoder, params);
  if (final < 0) return kSwallowed;
  // The numeric keypad in application mode: Enter, digits and operators.
  if (final == 'M') return Character(kKeyEnter);
  if (final == 'X') return Character('=');
  if (final >= 'j' && final <= 'y') return Character("*+,-./0123456789"[final - 'j']);
  return KeyForLetter(final);
}

SequenceKey DecodeEscape(KeyDecoder& decoder) {
  const int byte = TakeByte(decoder, decoder.escapeTimeoutMs);
  if (byte < 0) return Character(kKeyEscape);
  if (byte == '[') return DecodeControlSequence(decoder);
  if (byte == 'O') return DecodeSingleShift(decoder);
  GiveBack(decoder, byte);
  return Character(kKeyEscape);
}

// What a UTF-8 lead byte starts: how many continuation bytes follow, the
// range the first of them must lie in (narrower after E0, ED, F0 and F4,
// which rules out overlong forms, surrogates and code points past
// U+10FFFF), and the bits of the code point the lead byte holds. No
// continuation bytes for a byte that is no lead byte.
struct Utf8Start {
  int continuations = 0;
  int low = 0x80;
  int high = 0xBF;
  char32_t bits = 0;
};

Utf8Start Utf8StartOf(int lead) {
  Utf8Start start;
  if (lead >= 0xC2 && lead <= 0xDF) {
    start.continuations = 1;
    start.bits = static_cast<char32_t>(lead & 0x1F);
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    start.continuations = 2;
    start.bits = static_cast<char32_t>(lead & 0x0F);
    if (lead == 0xE0) start.low = 0xA0;
    if (lead == 0xED) start.high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    start.continuations = 3;
    start.bits = static_cast<char32_t>(lead & 0x07);
    if (lead == 0xF0) start.low = 0x90;
    if (lead == 0xF4) start.high = 0x8F;
  }
  return start;
}

// The key of a character that starts with this lead byte: its code page 437
// byte, or -1 (no key) for a character that code page 437 does not hold.
// The rest of the sequence comes with the lead byte, so it is awaited only
// as long as the rest of an escape sequence. A sequence that breaks off
// gives its lead byte as the key, and the bytes read after it are decoded
// again as the next keys, so nothing typed is lost.
int DecodeUtf8(KeyDecoder& decoder, int lead) {
  const Utf8Start start = Utf8StartOf(lead);
  if (start.continuations == 0) return lead;
  char32_t codePoint = start.bits;
  int taken[3];
  for (int i = 0; i < start.continuations; ++i) {
    const int byte = TakeByte(decoder, decoder.escapeTimeoutMs);
    const int low = i == 0 ? start.low : 0x80;
    const int high = i == 0 ? start.high : 0xBF;
    if (byte < low || byte > high) {  // also no byte in time and the end
      for (int j = 0; j < i; ++j) GiveBack(decoder, taken[j]);
      if (byte >= 0) GiveBack(decoder, byte);
      return lead;
    }
    taken[i] = byte;
    codePoint = (codePoint << 6) | static_cast<char32_t>(byte & 0x3F);
  }
  const std::optional<std::uint8_t> glyphByte = Cp437ByteFor(codePoint);
  return glyphByte ? *glyphByte : -1;
}

}  // namespace

std::uint8_t DecodeKey(KeyDecoder& decoder) {
  if (decoder.pendingScanCode >= 0) {
    const int scanCode = decoder.pendingScanCode;
    decoder.pendingScanCode = -1;
    return static_cast<std::uint8_t>(scanCode);
  }
  for (;;) {
    const int byte = TakeByte(decoder, -1);
    if (byte == kNoByteInTime) continue;
    if (byte == kEndOfBytes) FailRuntime(kReadPastEnd, "reading a key from standard input (end of input)");
    const bool afterCarriageReturn = decoder.afterCarriageReturn;
    decoder.afterCarriageReturn = false;
    switch (byte) {
      case '\r':
        decoder.afterCarriageReturn = true;
        return kKeyEnter;
      case '\n':
        if (afterCarriageReturn) continue;
        return kKeyEnter;
      case 8:
      case 127:
        return kKeyBackspace;
      case 27: {
        const SequenceKey key = DecodeEscape(decoder);
        if (key.character >= 0) return static_cast<std::uint8_t>(key.character);
        if (key.scanCode < 0) continue;
        decoder.pendingScanCode = key.scanCode;
        return 0;
      }
      default: {
        if (byte < 0x80) return static_cast<std::uint8_t>(byte);
        const int key = DecodeUtf8(decoder, byte);
        if (key < 0) continue;
        return static_cast<std::uint8_t>(key);
      }
    }
  }
}

}  // namespace brimlo
