#include "core/huge_page_block.hpp"

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Under the address sanitizer every block comes from malloc, where the leak
// checker sees it; mappings of our own would escape it.
#if defined(__SANITIZE_ADDRESS__)
#define RIDAZ_HUGE_BLOCKS_FROM_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RIDAZ_HUGE_BLOCKS_FROM_MALLOC 1
#endif
#endif

#if defined(__linux__) && defined(MAP_ANONYMOUS) && !defined(RIDAZ_HUGE_BLOCKS_FROM_MALLOC)
#define RIDAZ_HUGE_BLOCKS_MAPPED 1
#endif

namespace ridaz {

#if defined(RIDAZ_HUGE_BLOCKS_MAPPED)

// Why not malloc: an aligned block from malloc takes its size plus one huge
// page of the heap and leaves the unaligned rest as a free chunk that small
// allocations barely reuse, so pools of such blocks took about twice the
// address space they used, and a run under an address-space limit (as
// planning competitions set) lost almost half of it.

namespace {

std::size_t page_bytes() noexcept {
  static std::size_t const bytes = [] {
    long const page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
  }();
  return bytes;
}

// The length of the mapping for `bytes`: whole pages.
std::size_t mapped_length(std::size_t bytes) noexcept {
  std::size_t const page = page_bytes();
  return (bytes + page - 1) / page * page;
}

// Blocks given back are kept, the newest last, for a pool that makes and
// drops blocks of the same size again and again (a pool per plan, a spare
// chunk): reusing one costs no system call, no page faults and no clearing
// of fresh pages by the kernel, as the heap's free chunks did before.
// Bounded in bytes, so that what is kept stays small beside an
// address-space limit; the oldest go first.
constexpr std::size_t kKeptBytes = std::size_t{32} << 20;
constexpr std::size_t kKeptBlocks = 16;

struct Kept {
  void* block;
  std::size_t length;
};

struct KeptBlocks {
  std::mutex lock;
  Kept blocks[kKeptBlocks];
  std::size_t count = 0;
  std::size_t bytes = 0;
};

KeptBlocks& kept() noexcept {
  // Never destroyed: pools released during static destruction still find it.
  static KeptBlocks* const instance = new KeptBlocks();
  return *instance;
}

void* take_kept(std::size_t length) noexcept {
  KeptBlocks& k = kept();
  std::lock_guard<std::mutex> guard(k.lock);
  for (std::size_t i = k.count; i-- > 0;) {
    if (k.blocks[i].length != length) continue;
    void* const block = k.blocks[i].block;
    for (std::size_t j = i + 1; j < k.count; ++j) k.blocks[j - 1] = k.blocks[j];
    --k.count;
    k.bytes -= length;
    return block;
  }
  return nullptr;
}

// Keeps the block unless it alone exceeds the bound; returns the blocks
// pushed out (the block itself when it is not kept) to be unmapped outside
// the lock.
std::size_t keep(void* block, std::size_t length, Kept* dropped) noexcept {
  if (length > kKeptBytes) {
    dropped[0] = Kept{block, length};
    return 1;
  }
  KeptBlocks& k = kept();
  std::lock_guard<std::mutex> guard(k.lock);
  std::size_t drop = 0;
  while (k.count > 0 && (k.count == kKeptBlocks || k.bytes + length > kKeptBytes)) {
    dropped[drop++] = k.blocks[0];
    k.bytes -= k.blocks[0].length;
    for (std::size_t j = 1; j < k.count; ++j) k.blocks[j - 1] = k.blocks[j];
    --k.count;
  }
  k.blocks[k.count++] = Kept{block, length};
  k.bytes += length;
  return drop;
}

// A fresh mapping of `length` bytes aligned to a huge page: one huge page
// more is mapped and the unaligned head and tail are unmapped at once.
void* map_aligned(std::size_t length) noexcept {
  if (length > SIZE_MAX - kHugePage) return nullptr;
  std::size_t const over = length + kHugePage;
  void* const raw = mmap(nullptr, over, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  std::uintptr_t const start = reinterpret_cast<std::uintptr_t>(raw);
  std::uintptr_t const aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  std::size_t const head = aligned - start;
  std::size_t const tail = over - head - length;
  if (head != 0) munmap(raw, head);
  if (tail != 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
  void* const block = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
  madvise(block, length, MADV_HUGEPAGE);
#endif
  return block;
}

}  // namespace

void* allocate_huge_page_block(std::size_t bytes, bool zeroed) noexcept {
  if (bytes < kHugePage) return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
  std::size_t const length = mapped_length(bytes);
  if (length < bytes) return nullptr;
  if (void* const block = take_kept(length)) {
    if (zeroed) std::memset(block, 0, bytes);
    return block;
  }
  // A fresh mapping reads as zeros already.
  return map_aligned(length);
}

void release_huge_page_block(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes < kHugePage) {
    std::free(block);
    return;
  }
  Kept dropped[kKeptBlocks + 1];
  std::size_t const count = keep(block, mapped_length(bytes), dropped);
  for (std::size_t i = 0; i < count; ++i) munmap(dropped[i].block, dropped[i].length);
}

bool huge_page_blocks_mapped() noexcept { return true; }

#else

void* allocate_huge_page_block(std::size_t bytes, bool zeroed) noexcept {
  if (bytes < kHugePage) return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
  void* block = nullptr;
  if (posix_memalign(&block, kHugePage, bytes) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
  madvise(block, bytes, MADV_HUGEPAGE);
#endif
  if (zeroed) std::memset(block, 0, bytes);
  return block;
}

void release_huge_page_block(void* block, std::size_t) noexcept { std::free(block); }

bool huge_page_blocks_mapped() noexcept { return false; }

#endif

}  // namespace ridaz
