#pragma once
// Memory for the arrays of found records: a hundred thousand items or more,
// filled once by a search and then read, in a fresh process where every
// page the array reaches costs a fault of its own.
#include <cstddef>
#include <new>

namespace brimlo {

/// A block of at least bytes bytes, aligned for any object. A large block
/// is asked of the system in huge pages where it has them (one fault, not
/// five hundred, for each 2 MiB the array reaches). Throws std::bad_alloc
/// when there is no memory.
void* AllocateLargeBlock(std::size_t bytes);
/// Gives back a block from AllocateLargeBlock, of the size it was asked for.
void FreeLargeBlock(void* block, std::size_t bytes) noexcept;

/// Gives a block back at the end of a std::unique_ptr's hold.
struct LargeBlockDeleter {
  std::size_t bytes = 0;
  void operator()(void* block) const noexcept { FreeLargeBlock(block, bytes); }
};

/// The allocator of a std::vector whose array may grow large.
template <typename T>
struct LargeBlockAllocator {
  using value_type = T;
  LargeBlockAllocator() = default;
  template <typename U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}  // NOLINT: rebinds as std::allocator does
  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocateLargeBlock(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept { FreeLargeBlock(block, count * sizeof(T)); }
  template <typename U>
  bool operator==(const LargeBlockAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace brimlo
