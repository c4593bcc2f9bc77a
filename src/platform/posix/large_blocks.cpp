#include "base/large_blocks.h"

#include <sys/mman.h>

#include <cstdint>

namespace brimlo {
namespace {

// Below this a block comes from the heap, as any other.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t MappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* AllocateLargeBlock(std::size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  const std::size_t size = MappedSize(bytes);
  // Mapped a huge page larger, then cut to a huge page's alignment, which
  // the system needs to back it with huge pages.
  void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<std::uint8_t*>(mapped);
  auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) &
                                                  ~(std::uintptr_t{kHugePage} - 1));
  if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
  const std::size_t after = static_cast<std::size_t>(start + size + kHugePage - (aligned + size));
  if (after > 0) ::munmap(aligned + size, after);
#if defined(MADV_HUGEPAGE)
  ::madvise(aligned, size, MADV_HUGEPAGE);  // a hint: without it the block is as good, only slower to fill
#endif
  return aligned;
}

void FreeLargeBlock(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes < kHugePage) {
    ::operator delete(block);
    return;
  }
  ::munmap(block, MappedSize(bytes));
}

}  // namespace brimlo
