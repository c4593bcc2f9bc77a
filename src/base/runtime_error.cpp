/*
 * Turns failed host calls into the program's numbered runtime errors and their texts.
 * HostErrorCode picks the number, FailRuntime throws it with its place, and RuntimeErrorMessage
 * words what was thrown; PrintableText escapes host text separately, so callers must apply it
 * themselves.
 */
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

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Unsigned first: a negative char would reach %02X sign-extended, as FFFFFFE9 for E9.
    const auto c = static_cast<unsigned char>(ch);
    // The backslash is escaped too, as \x5C, so a literal "\x41" in a name cannot pass for an
    // escape.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace brimlo
