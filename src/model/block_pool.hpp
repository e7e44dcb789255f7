#pragma once

#include <cstddef>
#include <new>

namespace ridaz {
namespace model {

// Blocks of one size, for objects made by the hundred thousand and freed one
// by one (ground actions with their owners' count). Blocks come from chunks
// that double up to one huge page, so that filling them takes a page fault
// per huge page instead of one per 4 KiB of small pages, which cost more on
// ground problems than the objects' own work. A freed block is reused by the
// next request; chunks go back only with the pool.
//
// The size is fixed by the first request; requests of any other size are
// served by operator new. The pool lives while its owner holds it or any
// block is out, whichever is later: blocks may outlive the owner (an object
// kept after its factory). Not thread-safe: its blocks must be made and
// freed by one thread at a time, as the factory's interning already needs.
class BlockPool {
 public:
  // A pool held by the caller, who lets go with release().
  static BlockPool* create() { return new BlockPool(); }
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  // Blocks are aligned to `align` (at most that of std::max_align_t), as
  // fixed by the first request: a pool of objects of pointer alignment
  // saves up to 8 bytes a block.
  void* allocate(std::size_t bytes, std::size_t align = alignof(std::max_align_t));
  void deallocate(void* block, std::size_t bytes,
                  std::size_t align = alignof(std::max_align_t)) noexcept;
  // The owner's hold ends; the pool goes once no block is out.
  void release() noexcept;
  // What the owner registers the blocks' objects with (a factory), for an
  // object to reach from its destructor while the owner holds the pool;
  // null once it let go.
  void set_owner(void* owner) noexcept { owner_ = owner; }
  void* owner() const noexcept { return owner_; }

  std::size_t block_bytes() const noexcept { return block_bytes_; }
  std::size_t blocks_out() const noexcept { return out_; }

 private:
  struct Chunk {
    Chunk* previous;
    std::size_t bytes;  // header included, as allocated
  };
  struct FreeBlock {
    FreeBlock* next;
  };

  BlockPool() = default;
  ~BlockPool();
  void* carve();
  // Whether a request is the pool's size (else operator new serves it).
  bool pooled(std::size_t bytes, std::size_t align) const noexcept;

  std::size_t block_bytes_ = 0;  // 0: not fixed yet
  std::size_t align_ = alignof(std::max_align_t);
  void* owner_ = nullptr;
  std::size_t out_ = 0;
  bool held_ = true;
  FreeBlock* free_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  Chunk* chunks_ = nullptr;
  std::size_t chunk_bytes_ = 0;
};

// A standard allocator over a BlockPool, for std::allocate_shared: its
// rebound copies all share the pool.
template <typename T>
class BlockPoolAllocator {
 public:
  using value_type = T;
  static_assert(alignof(T) <= alignof(std::max_align_t), "pool blocks keep max alignment only");

  explicit BlockPoolAllocator(BlockPool* pool) noexcept : pool_(pool) {}
  template <typename U>
  BlockPoolAllocator(const BlockPoolAllocator<U>& other) noexcept : pool_(other.pool()) {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(pool_->allocate(n * sizeof(T), alignof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    pool_->deallocate(p, n * sizeof(T), alignof(T));
  }

  BlockPool* pool() const noexcept { return pool_; }
  template <typename U>
  bool operator==(const BlockPoolAllocator<U>& other) const noexcept {
    return pool_ == other.pool();
  }
  template <typename U>
  bool operator!=(const BlockPoolAllocator<U>& other) const noexcept {
    return pool_ != other.pool();
  }

 private:
  BlockPool* pool_;
};

}  // namespace model
}  // namespace ridaz
