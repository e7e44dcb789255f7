/*
 * Hands out equal blocks cut from a list of chunks and keeps freed ones on a free list. allocate()
 * takes a freed block first, else carve() cuts one from the newest chunk or gets a new chunk when
 * too little is left. `out_` and `held_` decide the pool's end: deallocate() or release(),
 * whichever comes last, deletes the pool and its chunks.
 */
#include "model/block_pool.hpp"

#include <algorithm>

#include "core/huge_page_block.hpp"

namespace ridaz {
namespace model {

namespace {

// Chunks (header included) start small, since most factories make few
// actions, and double up to one huge page.
constexpr std::size_t kFirstChunkBytes = 4096;
constexpr std::size_t kMaxChunkBytes = kHugePage;
constexpr std::size_t kAlign = alignof(std::max_align_t);
// Larger blocks gain nothing from sharing chunks.
constexpr std::size_t kLargestBlock = 4096;

// With align 16, 20 bytes become 32, and 32 stays 32.
std::size_t rounded(std::size_t bytes, std::size_t align = kAlign) {
  return (bytes + align - 1) / align * align;
}

// Blocks hold a free-list link when free: never less than its alignment.
std::size_t block_align(std::size_t align) { return std::max(align, alignof(void*)); }

}  // namespace

BlockPool::~BlockPool() {
  while (chunks_ != nullptr) {
    Chunk* previous = chunks_->previous;
    release_huge_page_block(chunks_, chunks_->bytes);
    chunks_ = previous;
  }
}

bool BlockPool::pooled(std::size_t bytes, std::size_t align) const noexcept {
  // Sizes are compared after rounding: a first request of 20 bytes at align 8 fixes 24-byte
  // blocks, which also serve 17 to 24 bytes. The answer must be the same at allocation and at
  // freeing, since deallocate() uses it to pick the free list or operator delete.
  return bytes != 0 && bytes <= kLargestBlock && block_align(align) <= align_ &&
         rounded(std::max(bytes, sizeof(FreeBlock)), align_) == block_bytes_;
}

void* BlockPool::allocate(std::size_t bytes, std::size_t align) {
  if (block_bytes_ == 0 && bytes != 0 && bytes <= kLargestBlock && align <= kAlign) {
    align_ = block_align(align);
    block_bytes_ = rounded(std::max(bytes, sizeof(FreeBlock)), align_);
  }
  if (!pooled(bytes, align)) return ::operator new(bytes);
  void* block;
  if (free_ != nullptr) {
    block = free_;
    free_ = free_->next;
  } else {
    block = carve();
  }
  ++out_;
  return block;
}

void* BlockPool::carve() {
  if (static_cast<std::size_t>(end_ - next_) < block_bytes_) {
    const std::size_t header = rounded(sizeof(Chunk));
    std::size_t bytes =
        chunk_bytes_ == 0 ? kFirstChunkBytes : std::min(chunk_bytes_ * 2, kMaxChunkBytes);
    // A 4096-byte block and its chunk header do not fit the first chunk size, so the chunk grows
    // to hold both.
    bytes = std::max(bytes, header + block_bytes_);
    auto* chunk = static_cast<Chunk*>(allocate_huge_page_block(bytes, false));
    if (chunk == nullptr) throw std::bad_alloc();
    chunk->previous = chunks_;
    chunk->bytes = bytes;
    chunks_ = chunk;
    chunk_bytes_ = bytes;
    next_ = reinterpret_cast<char*>(chunk) + header;
    end_ = reinterpret_cast<char*>(chunk) + bytes;
  }
  void* block = next_;
  next_ += block_bytes_;
  return block;
}

void BlockPool::deallocate(void* block, std::size_t bytes, std::size_t align) noexcept {
  if (block == nullptr) return;
  if (!pooled(bytes, align)) {
    ::operator delete(block);
    return;
  }
  auto* free_block = ::new (block) FreeBlock{free_};
  free_ = free_block;
  // The pool may be gone after this, so no member can be touched here any more.
  if (--out_ == 0 && !held_) delete this;
}

void BlockPool::release() noexcept {
  held_ = false;
  owner_ = nullptr;
  if (out_ == 0) delete this;
}

}  // namespace model
}  // namespace ridaz
