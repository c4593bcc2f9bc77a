#pragma once
// Where a test helper was called from, for reporting its failures at the
// caller's line: `SourcePlace where = SourcePlace::Current()` as a helper's
// last parameter, like std::source_location. It is std::source_location
// where the standard library has one; clang 14 with GCC 12's libstdc++ has
// not (libstdc++ builds it on __builtin_source_location, which that clang
// lacks), and there the file and line come from __builtin_FILE() and
// __builtin_LINE(), which GCC and clang both evaluate at the caller when
// they stand in a default argument.
#include <cstdint>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace brimlo::test {

class SourcePlace {
 public:
#if defined(__cpp_lib_source_location)
  static constexpr SourcePlace Current(std::source_location where = std::source_location::current()) noexcept {
    return SourcePlace(where.file_name(), where.line());
  }
#else
  static constexpr SourcePlace Current(const char* file = __builtin_FILE(),
                                       std::uint_least32_t line = __builtin_LINE()) noexcept {
    return SourcePlace(file, line);
  }
#endif

  constexpr const char* file_name() const noexcept { return file_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }

 private:
  constexpr SourcePlace(const char* file, std::uint_least32_t line) noexcept : file_(file), line_(line) {}

  const char* file_;
  std::uint_least32_t line_;
};

}  // namespace brimlo::test
