// Feeds arbitrary terminal bytes to the key decoder and checks what its
// header promises: every byte is used up, the end of the input ends it with
// runtime error 100, Enter and Backspace come out as 13 and 8, a key without
// a character is 0 and then a known scan code, a lone Escape is 27, and the
// decoder never spins: it gives at most one key per byte.
//
// Input: a flags byte, then the bytes the terminal sends.
//   bit 0: escapeTimeoutMs is 50 (a terminal), else -1 (a pipe: wait).
//   bit 1: 0xFE is an escape in the bytes: 0xFE 0x00 is a pause (a timed
//          wait then gets kNoByteInTime; an untimed one waits past it),
//          0xFE X is the byte X.
//   bit 2: a timed wait at the end of the bytes gets kEndOfBytes (a pipe
//          closing) rather than kNoByteInTime (a user who typed no more).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "console/key_decoder.h"
#include "fuzz_support.h"

namespace {

using brimlo::DecodeKey;
using brimlo::KeyDecoder;
using brimlo::kEndOfBytes;
using brimlo::kNoByteInTime;
using brimlo::RuntimeError;
using brimlo::fuzz::Require;
using brimlo::fuzz::Violation;

constexpr int kPause = -1;  // an event that is no byte: the terminal went quiet

bool IsScanCode(int code) {
  switch (code) {
    case brimlo::kScanShiftTab: case brimlo::kScanHome: case brimlo::kScanUp: case brimlo::kScanPageUp:
    case brimlo::kScanLeft: case brimlo::kScanRight: case brimlo::kScanEnd: case brimlo::kScanDown:
    case brimlo::kScanPageDown: case brimlo::kScanInsert: case brimlo::kScanDelete: case brimlo::kScanF11:
    case brimlo::kScanF12:
      return true;
    default:
      return code >= brimlo::kScanF1 && code <= brimlo::kScanF1 + 9;
  }
}

// The scan code of a cursor key's final letter, in the "ESC [" and "ESC O" forms.
int ScanCodeForLetter(int final) {
  switch (final) {
    case 'A': return brimlo::kScanUp;
    case 'B': return brimlo::kScanDown;
    case 'C': return brimlo::kScanRight;
    case 'D': return brimlo::kScanLeft;
    case 'H': return brimlo::kScanHome;
    case 'F': return brimlo::kScanEnd;
    default: return -1;
  }
}

struct Options {
  bool terminalTimeout = false;
  bool pausesInBytes = false;
  bool endOnTimedWait = false;
};

// The input as the terminal's events: bytes 0 to 255, or kPause.
std::vector<int> EventsFrom(const std::uint8_t* data, std::size_t size, const Options& options) {
  std::vector<int> events;
  events.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    if (options.pausesInBytes && data[i] == 0xFE && i + 1 < size) {
      ++i;
      events.push_back(data[i] == 0 ? kPause : data[i]);
    } else {
      events.push_back(data[i]);
    }
  }
  return events;
}

struct Decoded {
  std::vector<std::uint8_t> keys;
};

// Decodes the events to the end of the input, checking each key as it comes.
Decoded DecodeAll(const std::vector<int>& events, const Options& options) {
  std::size_t at = 0;  // the next event the source gives
  std::size_t calls = 0;
  std::size_t byteCount = 0;
  for (int event : events) byteCount += event != kPause;
  // Each call takes an event, or reports a pause or the end: a decoder that
  // keeps asking past that is stuck.
  const std::size_t callLimit = 2 * events.size() + 16;

  KeyDecoder decoder;
  decoder.escapeTimeoutMs = options.terminalTimeout ? 50 : -1;
  decoder.nextByte = [&](int timeoutMs) -> int {
    Require(++calls <= callLimit);
    if (timeoutMs < 0) {
      while (at < events.size() && events[at] == kPause) ++at;  // it waits past a pause
      if (at == events.size()) return kEndOfBytes;
      return events[at++];
    }
    if (at == events.size()) return options.endOnTimedWait ? kEndOfBytes : kNoByteInTime;
    const int event = events[at++];
    return event == kPause ? kNoByteInTime : event;
  };

  Decoded decoded;
  int expectedScanCode = -1;  // what the call after a 0 of a key without a character gives
  for (;;) {
    const std::size_t before = at;
    const int pushedBack = decoder.pushedBackByte;
    int key;
    try {
      key = DecodeKey(decoder);
    } catch (const RuntimeError& error) {
      Require(error.code == brimlo::kReadPastEnd);
      Require(error.place == "reading a key from standard input (end of input)");
      // The end comes only once every byte is used, none held back.
      Require(expectedScanCode < 0);
      Require(at == events.size());
      Require(decoder.pushedBackByte < 0 && decoder.pendingScanCode < 0);
      break;
    }
    if (expectedScanCode >= 0) {
      // The second half of a key without a character takes no byte.
      Require(key == expectedScanCode && at == before);
      expectedScanCode = -1;
    } else {
      // Line feed and DEL never come out as themselves: they are Enter and Backspace.
      Require(key != '\n' && key != 127);
      // A key takes a byte: the pushed-back one or a new one.
      Require(pushedBack >= 0 || at > before);
      if (key == 0 && decoder.pendingScanCode >= 0) {
        Require(IsScanCode(decoder.pendingScanCode));
        expectedScanCode = decoder.pendingScanCode;
      }
      // Keys that start at an Escape read from the source.
      if (pushedBack < 0 && before < events.size() && events[before] == 27) {
        const std::size_t next = before + 1;
        if (next < events.size() && events[next] == kPause && options.terminalTimeout) {
          // Escape and then a pause: a lone Escape, the pause used up.
          Require(key == 27 && at == next + 1 && decoder.pushedBackByte < 0);
        } else if (next < events.size() && events[next] >= 0 && events[next] != '[' && events[next] != 'O') {
          // Escape and a byte that starts no sequence: Escape, that byte is the next key.
          Require(key == 27 && at == next + 1 && decoder.pushedBackByte == events[next]);
        } else if (next < events.size() && (events[next] == '[' || events[next] == 'O')) {
          // A cursor key, with or without modifier parameters ("1;5").
          std::size_t i = next + 1;
          while (i < events.size() && i - next <= 8 &&
                 ((events[i] >= '0' && events[i] <= '9') || events[i] == ';')) {
            ++i;
          }
          if (i < events.size() && i - next <= 8 && ScanCodeForLetter(events[i]) >= 0) {
            Require(key == 0 && decoder.pendingScanCode == ScanCodeForLetter(events[i]) && at == i + 1);
          }
        } else if (next == events.size()) {
          // Escape as the last byte: a lone Escape, whether the wait ends in a
          // timeout or at the end.
          Require(key == 27);
        }
      }
    }
    decoded.keys.push_back(static_cast<std::uint8_t>(key));
    // At most one key per byte (a key without a character takes three or more).
    Require(decoded.keys.size() <= byteCount);
  }
  // The end stays the end.
  try {
    DecodeKey(decoder);
    Violation();
  } catch (const RuntimeError& error) {
    Require(error.code == brimlo::kReadPastEnd);
  }
  return decoded;
}

// What bytes with no Escape among them decode to: the bytes, with CR, LF and
// CR LF as Enter and DEL and BS as Backspace.
std::vector<std::uint8_t> PlainKeys(const std::vector<int>& events) {
  std::vector<std::uint8_t> keys;
  bool afterCarriageReturn = false;
  for (int event : events) {
    if (event == kPause) continue;
    // An Escape or a UTF-8 lead byte may start a key of several bytes: the
    // plain reading stops there.
    if (event == 27 || (event >= 0xC2 && event <= 0xF4)) break;
    const bool lineFeedOfCrLf = event == '\n' && afterCarriageReturn;
    afterCarriageReturn = event == '\r';
    if (lineFeedOfCrLf) continue;
    if (event == '\r' || event == '\n') {
      keys.push_back(13);
    } else if (event == 8 || event == 127) {
      keys.push_back(8);
    } else {
      keys.push_back(static_cast<std::uint8_t>(event));
    }
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Options options;
  options.terminalTimeout = (data[0] & 1) != 0;
  options.pausesInBytes = (data[0] & 2) != 0;
  options.endOnTimedWait = (data[0] & 4) != 0;
  const std::vector<int> events = EventsFrom(data + 1, size - 1, options);

  const Decoded decoded = DecodeAll(events, options);

  // Up to the first Escape the keys are the plain bytes.
  const std::vector<std::uint8_t> plain = PlainKeys(events);
  Require(decoded.keys.size() >= plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) Require(decoded.keys[i] == plain[i]);

  // Without pauses a terminal's timeout changes nothing: the same bytes give
  // the same keys whether the decoder waits after an Escape or not.
  bool anyPause = false;
  for (int event : events) anyPause = anyPause || event == kPause;
  if (!anyPause) {
    Options other = options;
    other.terminalTimeout = !options.terminalTimeout;
    Require(DecodeAll(events, other).keys == decoded.keys);
  }
  return 0;
}
