#ifndef RIDAZ_PLANS_TN_NODE_POOL_HPP
#define RIDAZ_PLANS_TN_NODE_POOL_HPP

// Storage for the out-edge list nodes of temporal networks. The forward
// planner makes a handful of nodes for every successor it generates, all of
// one size, and keeps most of them until its search ends; one malloc each
// costs more than the work on the node. Here they are cut in order from
// large chunks and recycled through a free list.
//
// A pool belongs to one search on one thread and has no lock: a
// TNNodePoolScope makes a new pool the one that the networks of this
// thread draw their nodes of number type T from while the scope lasts.
// Every node carries its pool in its allocator, so it goes back to the pool
// it came from wherever it is released, and the pool stays alive, after its
// scope has ended, until its last block is back. Networks built outside any
// scope (other threads, other users) allocate as before.

#include <cstddef>
#include <new>
#include <vector>

namespace ridaz {

class TNNodePool {
 public:
  TNNodePool(TNNodePool const&) = delete;
  TNNodePool& operator=(TNNodePool const&) = delete;

  // A pool that one holder owns until it calls release().
  static TNNodePool* create();

  // The holder lets go: the pool is freed now if no block is out, else
  // when the last one comes back.
  void release() noexcept;

  // The first request fixes the block size; requests of any other size go
  // to operator new.
  void* allocate(std::size_t bytes, std::size_t alignment);
  void deallocate(void* block, std::size_t bytes, std::size_t alignment) noexcept;

  // Blocks handed out and not yet back.
  std::size_t live() const noexcept { return live_; }

 private:
  TNNodePool() = default;
  ~TNNodePool();
  // Blocks lie at multiples of the block size from a chunk's start, so any
  // alignment that divides the size is met.
  bool pooled(std::size_t bytes, std::size_t alignment) const noexcept {
    return bytes == block_size_ && bytes % alignment == 0;
  }
  void new_chunk();

  std::size_t block_size_ = 0;
  void* free_ = nullptr;  // freed blocks, chained through their first word
  char* next_ = nullptr;  // the uncut rest of the newest chunk
  char* end_ = nullptr;
  std::vector<void*> chunks_;
  std::size_t live_ = 0;
  bool held_ = true;
};

// Allocates from a pool; what std::allocate_shared stores with each node.
template <class U>
struct TNNodeAllocator {
  using value_type = U;

  explicit TNNodeAllocator(TNNodePool* p) noexcept : pool(p) {}
  template <class V>
  TNNodeAllocator(TNNodeAllocator<V> const& other) noexcept : pool(other.pool) {}

  U* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(U)) throw std::bad_array_new_length();
    return static_cast<U*>(pool->allocate(n * sizeof(U), alignof(U)));
  }
  void deallocate(U* p, std::size_t n) noexcept { pool->deallocate(p, n * sizeof(U), alignof(U)); }

  template <class V>
  bool operator==(TNNodeAllocator<V> const& other) const noexcept {
    return pool == other.pool;
  }
  template <class V>
  bool operator!=(TNNodeAllocator<V> const& other) const noexcept {
    return pool != other.pool;
  }

  TNNodePool* pool;
};

namespace detail {
// The pool that this thread's networks of number type T draw nodes from;
// null outside every scope.
template <class T>
TNNodePool*& tn_current_node_pool() noexcept;
}  // namespace detail

// Makes a new pool current for nodes of number type T on this thread while
// it lives; scopes nest.
template <class T>
class TNNodePoolScope {
 public:
  TNNodePoolScope();
  ~TNNodePoolScope();
  TNNodePoolScope(TNNodePoolScope const&) = delete;
  TNNodePoolScope& operator=(TNNodePoolScope const&) = delete;

  TNNodePool& pool() const noexcept { return *pool_; }

 private:
  TNNodePool* pool_;
  TNNodePool* previous_;
};

}  // namespace ridaz

#endif
