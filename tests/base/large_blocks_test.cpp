#include "base/large_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace brimlo {
namespace {

// Blocks on both sides of the size that comes from the system, each written
// whole and given back; a vector on them keeps what it holds as it grows.
TEST(LargeBlocksTest, GiveBlocksOfEverySizeThatHoldWhatIsWrittenAndGrowAVector) {
  for (const std::size_t bytes : {std::size_t{1}, std::size_t{4096}, (std::size_t{2} << 20) - 1,
                                  std::size_t{2} << 20, (std::size_t{5} << 20) + 3}) {
    SCOPED_TRACE(bytes);
    auto* block = static_cast<std::uint8_t*>(AllocateLargeBlock(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[bytes - 1], 0xA5);
    FreeLargeBlock(block, bytes);
  }
  std::vector<std::uint64_t, LargeBlockAllocator<std::uint64_t>> numbers;
  for (std::uint64_t i = 0; i < 1'000'000; ++i) numbers.push_back(i * 7);
  for (std::uint64_t i = 0; i < numbers.size(); i += 999) ASSERT_EQ(numbers[i], i * 7);
}

}  // namespace
}  // namespace brimlo
