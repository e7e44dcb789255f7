#pragma once

// An allocator for the planner's large tables that are filled once, front
// to back, as soon as they are made (a row per ground action), and for
// those read all over (the search's heaps): their memory is offered for
// huge pages, so that filling a table of tens of megabytes faults in a few
// dozen pages rather than thousands of small ones, and reading it costs
// few page walks. Small tables get plain malloc memory.

#include <cstddef>
#include <new>

#include "core/huge_page_block.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

template <class T>
class HugePageAllocator {
  static_assert(alignof(T) <= alignof(std::max_align_t), "blocks from malloc must suit T");

 public:
  using value_type = T;

  HugePageAllocator() noexcept = default;
  template <class U>
  HugePageAllocator(HugePageAllocator<U> const&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* memory = allocate_huge_page_block(count * sizeof(T), false);
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, std::size_t count) noexcept {
    release_huge_page_block(memory, count * sizeof(T));
  }

  template <class U>
  bool operator==(HugePageAllocator<U> const&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(HugePageAllocator<U> const&) const noexcept {
    return false;
  }
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
