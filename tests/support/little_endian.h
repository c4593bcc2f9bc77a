#pragma once
// Little-endian numbers put into and read from raw bytes, for the save
// support code (the byte builder and the save generator).
#include <cstdint>

namespace brimlo::test {

/// Writes v as two bytes, low byte first.
inline void PutWord(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

/// Writes value as four bytes, low byte first (two's complement).
inline void PutLong(std::uint8_t* at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

/// The four bytes at `at` as an unsigned number, low byte first.
inline std::uint32_t GetLong(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

}  // namespace brimlo::test
