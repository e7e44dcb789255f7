#pragma once

// An allocator without state for the containers of search states: its
// blocks come from the state block pool current when they are made, or
// from operator new outside every scope, and each names where it came from
// in a word in front of it (see StateBlockPool::allocate_named). Unlike a
// StateBlockAllocator it adds nothing to the container that holds it, and
// any two compare equal, so containers swap and move their blocks freely.

#include <cstddef>
#include <new>

#include "planners/tp/ftp/state_block_pool.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

template <class T>
class NamedStateBlockAllocator {
  static_assert(alignof(T) <= sizeof(void*), "a block follows its pool's name");

 public:
  using value_type = T;

  NamedStateBlockAllocator() noexcept = default;
  template <class U>
  NamedStateBlockAllocator(NamedStateBlockAllocator<U> const&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / 2 / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(StateBlockPool::allocate_named(n * sizeof(T)));
  }
  void deallocate(T* block, std::size_t n) noexcept {
    StateBlockPool::deallocate_named(block, n * sizeof(T));
  }

  template <class U>
  bool operator==(NamedStateBlockAllocator<U> const&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(NamedStateBlockAllocator<U> const&) const noexcept {
    return false;
  }
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
