#pragma once
// The one way the program fails: a runtime error that ends the run at once.
#include <string>
#include <string_view>

namespace brimlo {

/// DOS-style error codes the program reports.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kReadPastEnd = 100;
inline constexpr int kWriteNotTaken = 101;
inline constexpr int kOutOfMemory = 203;

/// Thrown by FailRuntime and caught only in main, which restores the
/// terminal, prints "Runtime error <code> at <place>." and exits with code.
struct RuntimeError {
  int code;
  std::string place;
};

/// Ends the run with the given code; place says which operation failed.
[[noreturn]] void FailRuntime(int code, std::string place);

/// The DOS code for a host errno; forWrite picks 101 for the errors a disk
/// gives when it does not take a write (full, I/O error, too large).
int DosCodeForErrno(int error, bool forWrite);

/// The message main prints: "Runtime error 5 at <place>."
std::string RuntimeErrorMessage(const RuntimeError& error);

/// A path or other host text made safe to print: bytes outside printable
/// ASCII become \xNN, so a file name can never drive the terminal.
std::string PrintableText(std::string_view text);

}  // namespace brimlo
