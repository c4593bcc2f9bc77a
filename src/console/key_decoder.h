#pragma once
// Turns the bytes a terminal (or a key file) sends into key codes the DOS way.
#include <cstdint>
#include <functional>

namespace brimlo {

/// What a byte source returns when no byte came within the time asked for.
inline constexpr int kNoByteInTime = -1;
/// What a byte source returns at the end of its input.
inline constexpr int kEndOfBytes = -2;

/// Gives the next input byte (0 to 255); waits at most timeoutMs
/// milliseconds for it (a negative timeout waits as long as it takes) and
/// then returns kNoByteInTime; returns kEndOfBytes at the end of the input.
/// It may throw RuntimeError on a read error.
using ByteSource = std::function<int(int timeoutMs)>;

/// DOS scan codes of the keys without a character.
inline constexpr std::uint8_t kScanShiftTab = 15;
inline constexpr std::uint8_t kScanF1 = 59;  // F2 to F10 follow: 60 to 68
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPageUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPageDown = 81;
inline constexpr std::uint8_t kScanInsert = 82;
inline constexpr std::uint8_t kScanDelete = 83;
inline constexpr std::uint8_t kScanF11 = 133;
inline constexpr std::uint8_t kScanF12 = 134;

/// The decoder's source and what it carries from one key to the next.
struct KeyDecoder {
  ByteSource nextByte;
  /// How long the bytes after an Escape may take to count as one sequence;
  /// a terminal uses about 50 ms, a pipe or file a negative value (wait).
  int escapeTimeoutMs = -1;
  int pendingScanCode = -1;  // the second half of a key without a character
  int pushedBackByte = -1;   // a byte read ahead that starts the next key
  // Bytes read ahead after pushedBackByte, oldest first: the rest of a UTF-8
  // sequence that broke off, each then decoded as a key of its own.
  int heldBytes[3] = {};
  int heldCount = 0;
  bool afterCarriageReturn = false;  // a line feed right after CR is the same Enter
  bool ended = false;
};

/// Returns the next key code. A key with a character gives its code. A
/// character that arrives as UTF-8 (two to four bytes, the later ones
/// awaited for escapeTimeoutMs) gives its code page 437 byte (128 to 254:
/// "é" is 130), or no key at all when code page 437 has no such character.
/// Any other byte from 128 to 255 passes through as it is, and so does each
/// byte of a UTF-8 sequence that is not well formed (cut short, a byte that
/// cannot follow, an overlong form, a surrogate). Arrows, Home, End, PgUp,
/// PgDn, Insert, Delete and F1 to F12 give 0, then their scan code on the
/// next call, from both the "ESC [" and "ESC O" forms, modifier parameters
/// ignored. Enter is 13 for CR, LF and CR LF; Backspace is 8 for DEL and BS.
/// A lone Escape is 27: Escape with nothing after it within escapeTimeoutMs,
/// or followed by a byte that starts no sequence (that byte is then the next
/// key). Any other escape sequence is swallowed whole. At the end of the
/// input it throws RuntimeError 100 "reading a key from standard input (end
/// of input)".
std::uint8_t DecodeKey(KeyDecoder& decoder);

}  // namespace brimlo
