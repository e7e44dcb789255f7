#pragma once

#include <cstddef>
#include <new>

namespace ridaz {

// Storage for the value rows of search states. A search makes a row per
// state it keeps, all of one size, and frees them all at its end; through
// malloc, rows of a kilobyte or more land among the many odd-sized chunks
// that grounding left behind and each one costs a walk of the free bins.
// Here rows of one size are cut from large blocks and recycled through a
// free list; the blocks go back to malloc as soon as no row of their size is
// alive, so nothing outlives the searches. One lock guards it all, since
// a state may be freed on another thread than the one that made it.
class StateValueArena {
 public:
  static void* allocate(std::size_t bytes);
  static void deallocate(void* p, std::size_t bytes) noexcept;
};

template <typename T>
struct StateValueAllocator {
  using value_type = T;

  StateValueAllocator() noexcept = default;
  template <typename U>
  StateValueAllocator(StateValueAllocator<U> const&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(StateValueArena::allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { StateValueArena::deallocate(p, n * sizeof(T)); }

  template <typename U>
  bool operator==(StateValueAllocator<U> const&) const noexcept {
    return true;
  }
  template <typename U>
  bool operator!=(StateValueAllocator<U> const&) const noexcept {
    return false;
  }
};

}  // namespace ridaz
