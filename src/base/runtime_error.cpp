#include "base/runtime_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace brimlo {

void FailRuntime(int code, std::string place) { throw RuntimeError{code, std::move(place)}; }

int HostErrorCode(HostOperation operation, int error) {
  switch (operation) {
    case HostOperation::kRead:
      return kReadPastEnd;
    case HostOperation::kWrite:
      return kWriteNotTaken;
    case HostOperation::kOpen:
      // Only a failed open goes on to the errno table below.
      break;
  }
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case ENOMEM:
      return kOutOfMemory;
    default:
      return kAccessDenied;
  }
}

std::string HostErrorText(int error) {
  // The system's text for EBUSY ("Device or resource busy", "Resource
  // device") does not tell the user that another program has the save open.
  if (error == EBUSY) return "the file is in use by another program";
  return std::strerror(error);
}

std::string RuntimeErrorMessage(const RuntimeError& error) {
  return "Runtime error " + std::to_string(error.code) + " at " + error.place + ".";
}

namespace {

// How many bytes of well-formed UTF-8 the sequence at text[i] takes when it
// encodes a character from U+00A0 on (two to four bytes), or 0: an ASCII
// byte, a C1 control, a byte that starts no sequence, or a sequence that is
// overlong, a surrogate, above U+10FFFF or cut short.
std::size_t Utf8LengthAt(std::string_view text, std::size_t i) {
  // A byte past the end reads as 0, which continues no sequence.
  const auto byte = [&](std::size_t k) -> unsigned {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0U;
  };
  const unsigned lead = byte(0);
  // The bounds of the second byte for each lead byte; those after it are 0x80 to 0xBF.
  std::size_t length = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    if (lead == 0xC2) low = 0xA0;  // U+0080 to U+009F are the C1 controls
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below
    if (lead == 0xED) high = 0x9F;  // surrogates above
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += text[i++];
      continue;
    }
    if (const std::size_t length = Utf8LengthAt(text, i); length > 0) {
      out.append(text, i, length);
      i += length;
      continue;
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", c);
    out += buf;
    ++i;
  }
  return out;
}

}  // namespace brimlo
