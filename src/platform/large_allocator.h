#pragma once

#include <cstddef>
#include <new>

namespace velmaret {

// Memory for lists that grow large and are filled once, such as the entries of a big directory.
// A block of at least 2 MiB is mapped on its own, aligned to 2 MiB, and the system is asked to
// back it with huge pages where it can: filling it then takes a page fault per 2 MiB instead of
// one per 4 KiB. Smaller blocks come from operator new. Returns null when nothing can be had.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* block, size_t bytes);

// An allocator for std::vector over AllocateLarge.
template <class T>
struct TLargeAllocator {
  using value_type = T;
  TLargeAllocator() = default;
  template <class U>
  TLargeAllocator(const TLargeAllocator<U>&) {}
  T* allocate(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* block = AllocateLarge(count * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t count) { FreeLarge(block, count * sizeof(T)); }
  template <class U>
  bool operator==(const TLargeAllocator<U>&) const {
    return true;
  }
};

}  // namespace velmaret
