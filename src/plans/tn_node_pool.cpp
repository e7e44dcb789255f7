#include "plans/tn_node_pool.hpp"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "core/numbers.hpp"

// In the address sanitizer's build every block not handed out is poisoned,
// so a node used after its release is still reported as with malloc.
#if defined(__SANITIZE_ADDRESS__)
#define RIDAZ_TN_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RIDAZ_TN_POOL_ASAN 1
#endif
#endif
#if defined(RIDAZ_TN_POOL_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace ridaz {

namespace {

// A chunk aligned to its size, which lets the kernel back it by one huge
// page: a search touches its nodes once each as it makes them, and a page
// fault per 4 KiB would cost about as much as the nodes' own work.
constexpr std::size_t kChunkBytes = std::size_t{1} << 21;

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
    std::free(chunk);
  }
}

void TNNodePool::release() noexcept {
  held_ = false;
  if (live_ == 0) delete this;
}

void TNNodePool::new_chunk() {
  chunks_.reserve(chunks_.size() + 1);
  void* chunk = std::aligned_alloc(kChunkBytes, kChunkBytes);
  if (chunk == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  madvise(chunk, kChunkBytes, MADV_HUGEPAGE);
#endif
  chunks_.push_back(chunk);
  poison(chunk, kChunkBytes);
  next_ = static_cast<char*>(chunk);
  end_ = next_ + kChunkBytes / block_size_ * block_size_;
}

void* TNNodePool::allocate(std::size_t bytes, std::size_t alignment) {
  if (block_size_ == 0 && bytes >= sizeof(void*) && bytes <= kChunkBytes / 64 &&
      alignment <= alignof(std::max_align_t)) {
    block_size_ = bytes;
  }
  void* block;
  if (!pooled(bytes, alignment)) {
    block = ::operator new(bytes);
  } else if (free_ != nullptr) {
    block = free_;
    unpoison(block, block_size_);
    free_ = *static_cast<void**>(block);
  } else {
    if (next_ == end_) new_chunk();
    block = next_;
    next_ += block_size_;
    unpoison(block, block_size_);
  }
  // Other sizes count too: their deallocation still comes through here.
  ++live_;
  return block;
}

void TNNodePool::deallocate(void* block, std::size_t bytes, std::size_t alignment) noexcept {
  if (pooled(bytes, alignment)) {
    *static_cast<void**>(block) = free_;
    free_ = block;
    poison(block, block_size_);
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

}  // namespace detail

template <class T>
TNNodePoolScope<T>::TNNodePoolScope()
    : pool_(TNNodePool::create()), previous_(detail::tn_current_node_pool<T>()) {
  detail::tn_current_node_pool<T>() = pool_;
}

template <class T>
TNNodePoolScope<T>::~TNNodePoolScope() {
  detail::tn_current_node_pool<T>() = previous_;
  pool_->release();
}

#define RIDAZ_TN_NODE_POOL(T)                                   \
  template TNNodePool*& detail::tn_current_node_pool<T>() noexcept; \
  template class TNNodePoolScope<T>

RIDAZ_TN_NODE_POOL(double);
RIDAZ_TN_NODE_POOL(rational);

}  // namespace ridaz
