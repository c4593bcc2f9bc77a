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

/// The save changed on the disk since the program last read or wrote it, so
/// nothing was written to it.
inline constexpr int kSaveChanged = 120;

/// What a host call that failed was doing.
enum class HostOperation {
  kOpen,   // opening, creating or naming a file or directory
  kRead,   // reading an open file (or its status)
  kWrite,  // writing an open file, flushing it to the disk or closing it after writes
};

/// The one mapping of a host errno to the program's codes: a read that fails
/// is 100 and a write 101, whatever the host's reason; an open gives 2 for a
/// missing file, 3 for a missing directory (or a name too long or a loop of
/// links), 4 for too many open files, 203 for no memory, 5 for any refusal
/// (a file another program holds open, EBUSY, among them).
int HostErrorCode(HostOperation operation, int error);

/// The host's reason for an errno as the program's messages give it: the
/// system's own text, but for a file in use by another program (EBUSY),
/// which says so in the program's words.
std::string HostErrorText(int error);

/// The message main prints: "Runtime error 5 at <place>."
std::string RuntimeErrorMessage(const RuntimeError& error);

/// A path or other host text made safe to print, as the system gave it
/// where that is safe: printable ASCII (a '\' too, so a Windows path reads
/// "C:\Games\DAGGER") and well-formed UTF-8 stay as they are; each control
/// byte (0x00 to 0x1F, 0x7F), each byte of a C1 control (U+0080 to U+009F)
/// and each byte that is not part of well-formed UTF-8 (an overlong form, a
/// surrogate, a code point above U+10FFFF, a sequence cut short) becomes
/// \xNN. So a file name can never drive the terminal.
std::string PrintableText(std::string_view text);

}  // namespace brimlo
