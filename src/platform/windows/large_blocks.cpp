#include "base/large_blocks.h"

namespace brimlo {

// Large pages on Windows need a privilege a player's account does not
// have: every block comes from the heap.
void* AllocateLargeBlock(std::size_t bytes) { return ::operator new(bytes); }

void FreeLargeBlock(void* block, std::size_t /*bytes*/) noexcept { ::operator delete(block); }

}  // namespace brimlo
