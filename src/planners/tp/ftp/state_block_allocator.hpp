#pragma once

// An allocator drawing from the state block pool current when it was made
// (see StateBlockPool), or from operator new outside every scope. It keeps
// that pool, so whatever it allocated goes back where it came from.

#include <cstddef>
#include <new>

#include "planners/tp/ftp/state_block_pool.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

template <class T>
class StateBlockAllocator {
 public:
  using value_type = T;

  StateBlockAllocator() noexcept : pool_(StateBlockPool::current()) {}
  template <class U>
  StateBlockAllocator(StateBlockAllocator<U> const& other) noexcept : pool_(other.pool()) {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    if (pool_ == nullptr) return static_cast<T*>(::operator new(n * sizeof(T)));
    return static_cast<T*>(pool_->allocate(n * sizeof(T), alignof(T)));
  }
  void deallocate(T* block, std::size_t n) noexcept {
    if (pool_ == nullptr) {
      ::operator delete(block);
    } else {
      pool_->deallocate(block, n * sizeof(T), alignof(T));
    }
  }

  TNNodePool* pool() const noexcept { return pool_; }

  template <class U>
  bool operator==(StateBlockAllocator<U> const& other) const noexcept {
    return pool_ == other.pool();
  }
  template <class U>
  bool operator!=(StateBlockAllocator<U> const& other) const noexcept {
    return pool_ != other.pool();
  }

 private:
  TNNodePool* pool_;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
