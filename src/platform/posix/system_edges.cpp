#include "base/system_edges.h"

#include <cerrno>
#include <cstdio>

namespace brimlo {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // With argc 0 there is no name to skip.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void PrepareStandardStreams() {}

int PrintOutputPart(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) return 0;
  return errno != 0 ? errno : EIO;
}

// The stream is closed here so that an error only the close reports counts.
int PrintOutput(const std::string& text) {
  int error = PrintOutputPart(text);
  bool failed = error != 0;
  if (std::fflush(stdout) != 0 && !failed) {
    failed = true;
    error = errno;
  }
  if (std::ferror(stdout) && !failed) failed = true;
  if (std::fclose(stdout) != 0 && !failed) {
    failed = true;
    error = errno;
  }
  if (!failed) return 0;
  return error != 0 ? error : EIO;  // a stream error without a reason of its own
}

void PrintError(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace brimlo
