#ifndef RIDAZ_PLANS_TN_NODE_POOL_HPP
#define RIDAZ_PLANS_TN_NODE_POOL_HPP

// Storage for temporal networks: the out-edge list nodes and the point
// tables. The forward planner makes a handful of nodes and a table copy for
// every successor it generates; one malloc each costs more than the work on
// them, and tables of a kilobyte or more fall outside malloc's per-thread
// caches. Here blocks are cut in order from large chunks and recycled
// through one stack of freed blocks per size class: multiples of 16 bytes up to 256,
// then four classes per doubling up to 64 KiB (a block is at most a
// quarter larger than its request); larger requests go to operator new.
// The search keeps a point table for every state it expands: with a class
// per power of two a table of 1,100 bytes took 2 KiB, and the kernel's
// clearing of the fresh pages it touches was a tenth of the search's time.
// Finer classes waste less per block but reuse freed blocks less often (a
// freed table serves only requests of its class): with eight per doubling
// the search kept more memory than with four.
//
// A pool belongs to one search on one thread and has no lock: a
// TNNodePoolScope makes new pools the ones that the networks of this thread
// draw their nodes and tables of number type T from while the scope lasts.
// A network whose table came from a scope's pool keeps drawing its nodes
// from that scope's node pool; the table pool holds the node pool.
// Every node and every table keeps its pool, so a block goes back to the
// pool it came from wherever it is released, and the pool stays alive,
// after its scope has ended, until its last block is back. Networks built
// outside any scope (other threads, other users) allocate as before.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "plans/tn_free_stack.hpp"
#include "plans/tn_place_index.hpp"

// In the address sanitizer's build every block not handed out is poisoned,
// so a node used after its release is still reported as with malloc.
#if defined(__SANITIZE_ADDRESS__)
#define RIDAZ_TN_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RIDAZ_TN_POOL_ASAN 1
#endif
#endif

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

  // The pool that the list nodes of this pool's point tables come from,
  // null for none: a network finds it through its table, where the
  // thread's current pool would cost a thread-local lookup per node made.
  // This pool becomes its holder (see release()).
  TNNodePool* node_pool() const noexcept { return nodes_; }
  void hold_node_pool(TNNodePool* nodes) noexcept { nodes_ = nodes; }

  // A block of block_bytes(bytes); alignments beyond 16 and sizes beyond
  // the largest class go to operator new. The same size and alignment must
  // come back with the block.
  // The common cases are inline: a small block taken from its class's
  // stack of freed blocks, or put back on it while other blocks are out. A
  // member of a shared library is called through its symbol, and every
  // list node costs one of each.
  // The sanitizer's build always takes the full path, which poisons blocks.
  void* allocate(std::size_t bytes, std::size_t alignment) {
#if !defined(RIDAZ_TN_POOL_ASAN)
    if (bytes - 1 < kLargestStepped && alignment <= 16) {
      TNFreeStack& freed = freed_[(bytes + 15) / 16 - 1];
      if (!freed.empty()) {
        ++live_;
        return freed.pop();
      }
    }
#endif
    return allocate_block(bytes, alignment);
  }
  void deallocate(void* block, std::size_t bytes, std::size_t alignment) noexcept {
#if !defined(RIDAZ_TN_POOL_ASAN)
    // With another block out the pool cannot be due for freeing.
    if (bytes - 1 < kLargestStepped && alignment <= 16 && live_ > 1 &&
        freed_[(bytes + 15) / 16 - 1].push(block)) {
      --live_;
      return;
    }
#endif
    deallocate_block(block, bytes, alignment);
  }

  // Blocks handed out and not yet back.
  std::size_t live() const noexcept { return live_; }

  // The tables drawn from one pool are the networks of one search, which
  // share a numbering of their points: where those points sit, kept as
  // long as any of the tables.
  TNPlaceIndex& places() noexcept { return places_; }

  // The size of the block a request of `bytes` gets: its class's size, or
  // `bytes` itself beyond the classes.
  static std::size_t block_bytes(std::size_t bytes) noexcept;

  // The largest request a size class serves (with an alignment of at most
  // 16); larger ones go to operator new.
  static constexpr std::size_t kLargest = std::size_t{1} << 16;

  // The pool that handed out `block`, a block of a size class: blocks are
  // cut from chunks aligned to their size, and a chunk's first bytes name
  // its pool. A list node finds its pool so instead of keeping a pointer to
  // it, which would take a third of a node.
  static TNNodePool* owner_of(void const* block) noexcept {
    auto const chunk = reinterpret_cast<std::uintptr_t>(block) & ~(kChunkBytes - 1);
    return *reinterpret_cast<TNNodePool* const*>(chunk);
  }

 private:
  // The classes of multiples of 16 end here; from 2^e to 2^(e+1) the
  // classes then step by 2^(e-2), up to kLargest.
  static constexpr std::size_t kLargestStepped = 256;
  // Four classes for each doubling from 2^8 to 2^16.
  static constexpr int kClasses = 16 + 8 * 4;
  // Chunks are aligned to their size, which lets the kernel back one by a
  // huge page: a search touches its nodes once each as it makes them, and a
  // page fault per 4 KiB would cost about as much as the nodes' own work.
  static constexpr std::size_t kChunkBytes = std::size_t{1} << 21;
  // A chunk's header, the pool's address, in front of its first block;
  // blocks stay at multiples of 16 from the chunk's start.
  static constexpr std::size_t kChunkHeader = 16;

  TNNodePool() = default;
  ~TNNodePool();
  // The class of a request, -1 for none. Every class size is a multiple of
  // 16 and blocks are cut at multiples of 16 from a chunk's start, so any
  // alignment up to 16 is met.
  static int class_of(std::size_t bytes, std::size_t alignment) noexcept;
  static std::size_t class_bytes(int c) noexcept;
  void new_chunk();
  // allocate and deallocate beyond their inline cases.
  void* allocate_block(std::size_t bytes, std::size_t alignment);
  void deallocate_block(void* block, std::size_t bytes, std::size_t alignment) noexcept;

  TNFreeStack freed_[kClasses];  // freed blocks, the newest on top
  // Freed blocks that found their class's stack full and unable to grow,
  // chained through their first word; handed out when the stack is empty.
  void* chained_[kClasses] = {};
  char* next_ = nullptr;       // the uncut rest of the newest chunk
  char* end_ = nullptr;
  std::vector<void*> chunks_;
  std::size_t live_ = 0;
  bool held_ = true;
  TNNodePool* nodes_ = nullptr;  // released with this pool
  TNPlaceIndex places_;
};

namespace detail {
// The pools that this thread's networks of number type T draw nodes and
// tables from; null outside every scope.
template <class T>
TNNodePool*& tn_current_node_pool() noexcept;
template <class T>
TNNodePool*& tn_current_table_pool() noexcept;
}  // namespace detail

// Makes new pools current for the nodes and the tables of number type T on
// this thread while it lives; scopes nest.
template <class T>
class TNNodePoolScope {
 public:
  TNNodePoolScope();
  ~TNNodePoolScope();
  TNNodePoolScope(TNNodePoolScope const&) = delete;
  TNNodePoolScope& operator=(TNNodePoolScope const&) = delete;

  TNNodePool& pool() const noexcept { return *pool_; }
  TNNodePool& table_pool() const noexcept { return *table_pool_; }

 private:
  TNNodePool* pool_;
  TNNodePool* table_pool_;
  TNNodePool* previous_;
  TNNodePool* previous_tables_;
};

}  // namespace ridaz

#endif
