#pragma once

// The pool that the parts a search keeps of each of its states (their todo
// blocks, their path nodes) are drawn from on this thread while a scope
// lives. The search keeps such parts for every state it expands; from
// malloc they cost its bookkeeping and the kernel a small page each few
// dozen states, where a pool cuts them from chunks on huge pages. Parts
// made outside every scope (other threads, other users) come from malloc.
// A part keeps the pool it came from, and a pool outlives its scope until
// its last part is back (see TNNodePool).

#include <cstddef>

#include "plans/tn_node_pool.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

class StateBlockPool {
 public:
  // A new pool, current on this thread until the scope ends; scopes nest.
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(Scope const&) = delete;
    Scope& operator=(Scope const&) = delete;

   private:
    TNNodePool* pool_;
    TNNodePool* previous_;
  };

  // This thread's current pool, null outside every scope.
  static TNNodePool* current() noexcept { return current_ref(); }

  // A block of `bytes` (aligned to 8) from the current pool, or from
  // operator new outside every scope, for objects deleted without an
  // allocator at hand (see SearchState::operator new): the pool, or null,
  // is written in a word in front of it, where malloc would keep its own
  // header. `bytes` must come back with the block.
  static void* allocate_named(std::size_t bytes);
  static void deallocate_named(void* block, std::size_t bytes) noexcept;

 private:
  static TNNodePool*& current_ref() noexcept;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
