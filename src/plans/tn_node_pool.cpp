#include "plans/tn_node_pool.hpp"

#include <new>

#include "core/huge_page_block.hpp"
#include "core/numbers.hpp"

#if defined(RIDAZ_TN_POOL_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace ridaz {

namespace {

void poison(void* at, std::size_t bytes) {
#if defined(RIDAZ_TN_POOL_ASAN)
  ASAN_POISON_MEMORY_REGION(at, bytes);
#else
  (void)at;
  (void)bytes;
#endif
}

void unpoison(void* at, std::size_t bytes) {
#if defined(RIDAZ_TN_POOL_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#else
  (void)at;
  (void)bytes;
#endif
}

}  // namespace

TNNodePool* TNNodePool::create() { return new TNNodePool(); }

TNNodePool::~TNNodePool() {
  for (void* chunk : chunks_) {
    unpoison(chunk, kChunkBytes);
    release_huge_page_block(chunk, kChunkBytes);
  }
  if (nodes_ != nullptr) nodes_->release();
}

void TNNodePool::release() noexcept {
  held_ = false;
  if (live_ == 0) delete this;
}

namespace {

// The bodies of class_of and class_bytes, here where allocate and
// deallocate can inline them: a member of a shared library is called
// through its symbol, and every list node costs both calls twice.
// Beyond 256 bytes a request in (2^e, 2^(e+1)] gets 2^e plus as many
// quarters of 2^e as it needs: class 16 + 4 (e - 8) + (quarters - 1).
inline int size_class(std::size_t bytes, std::size_t alignment, std::size_t largest) noexcept {
  if (bytes == 0 || bytes > largest || alignment > 16) return -1;
  if (bytes <= 256) return static_cast<int>((bytes + 15) / 16) - 1;
  int e = 8;
  while ((std::size_t{2} << e) < bytes) ++e;
  std::size_t const quarter = std::size_t{1} << (e - 2);
  std::size_t const quarters = (bytes - (std::size_t{1} << e) + quarter - 1) / quarter;
  return 16 + 4 * (e - 8) + static_cast<int>(quarters) - 1;
}

inline std::size_t size_of_class(int c) noexcept {
  if (c < 16) return static_cast<std::size_t>(c + 1) * 16;
  int const e = 8 + (c - 16) / 4;
  std::size_t const quarters = static_cast<std::size_t>((c - 16) % 4 + 1);
  return (std::size_t{1} << e) + (quarters << (e - 2));
}

}  // namespace

int TNNodePool::class_of(std::size_t bytes, std::size_t alignment) noexcept {
  return size_class(bytes, alignment, kLargest);
}

std::size_t TNNodePool::class_bytes(int c) noexcept { return size_of_class(c); }

std::size_t TNNodePool::block_bytes(std::size_t bytes) noexcept {
  int const c = class_of(bytes, 16);
  return c < 0 ? bytes : class_bytes(c);
}

void TNNodePool::new_chunk() {
  chunks_.reserve(chunks_.size() + 1);
  // Aligned to its size, which finds a block's pool from its address.
  static_assert(kChunkBytes == kHugePage, "chunks are huge-page blocks");
  void* chunk = allocate_huge_page_block(kChunkBytes, false);
  if (chunk == nullptr) throw std::bad_alloc();
  chunks_.push_back(chunk);
  static_assert(sizeof(TNNodePool*) <= kChunkHeader && kChunkHeader % 16 == 0,
                "the header keeps the blocks at multiples of 16");
  *static_cast<TNNodePool**>(chunk) = this;
  poison(static_cast<char*>(chunk) + kChunkHeader, kChunkBytes - kChunkHeader);
  next_ = static_cast<char*>(chunk) + kChunkHeader;
  end_ = static_cast<char*>(chunk) + kChunkBytes;
}

void* TNNodePool::allocate_block(std::size_t bytes, std::size_t alignment) {
  int const c = size_class(bytes, alignment, kLargest);
  void* block;
  if (c < 0) {
    block = ::operator new(bytes);
  } else if (!freed_[c].empty()) {
    block = freed_[c].pop();
    unpoison(block, size_of_class(c));
  } else if (chained_[c] != nullptr) {
    block = chained_[c];
    unpoison(block, size_of_class(c));
    chained_[c] = *static_cast<void**>(block);
  } else {
    std::size_t const size = size_of_class(c);
    // The rest of a chunk too small for the block is left uncut.
    if (static_cast<std::size_t>(end_ - next_) < size) new_chunk();
    block = next_;
    next_ += size;
    unpoison(block, size);
  }
  // Other sizes count too: their deallocation still comes through here.
  ++live_;
  return block;
}

void TNNodePool::deallocate_block(void* block, std::size_t bytes,
                                  std::size_t alignment) noexcept {
  int const c = size_class(bytes, alignment, kLargest);
  if (c >= 0) {
    if (!freed_[c].push(block) && !(freed_[c].grow() && freed_[c].push(block))) {
      *static_cast<void**>(block) = chained_[c];
      chained_[c] = block;
    }
    poison(block, size_of_class(c));
  } else {
    ::operator delete(block);
  }
  if (--live_ == 0 && !held_) delete this;
}

namespace detail {

template <class T>
TNNodePool*& tn_current_node_pool() noexcept {
  thread_local TNNodePool* current = nullptr;
  return current;
}

template <class T>
TNNodePool*& tn_current_table_pool() noexcept {
  thread_local TNNodePool* current = nullptr;
  return current;
}

}  // namespace detail

template <class T>
TNNodePoolScope<T>::TNNodePoolScope()
    : pool_(TNNodePool::create()),
      table_pool_(nullptr),
      previous_(detail::tn_current_node_pool<T>()),
      previous_tables_(detail::tn_current_table_pool<T>()) {
  try {
    table_pool_ = TNNodePool::create();
  } catch (...) {
    pool_->release();
    throw;
  }
  table_pool_->hold_node_pool(pool_);
  detail::tn_current_node_pool<T>() = pool_;
  detail::tn_current_table_pool<T>() = table_pool_;
}

template <class T>
TNNodePoolScope<T>::~TNNodePoolScope() {
  detail::tn_current_node_pool<T>() = previous_;
  detail::tn_current_table_pool<T>() = previous_tables_;
  // The node pool goes with the table pool, its holder.
  table_pool_->release();
}

#define RIDAZ_TN_NODE_POOL(T)                                        \
  template TNNodePool*& detail::tn_current_node_pool<T>() noexcept;  \
  template TNNodePool*& detail::tn_current_table_pool<T>() noexcept; \
  template class TNNodePoolScope<T>

RIDAZ_TN_NODE_POOL(double);
RIDAZ_TN_NODE_POOL(rational);

}  // namespace ridaz
