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

// Blocks of one huge page given back are kept, a few, for a pool that makes
// and drops such blocks again and again (a pool per plan, a spare chunk):
// reusing one costs no system call, no page fault and no clearing of a
// fresh page by the kernel, as the heap's free chunks did before. Larger
// blocks are the tables that grow by doubling: the one given back is never
// asked for again, and keeping it would only hold its pages.
constexpr std::size_t kKeptBlocks = 8;

struct KeptBlocks {
  std::mutex lock;
  void* blocks[kKeptBlocks];
  std::size_t count = 0;
};

KeptBlocks& kept() noexcept {
  // Never destroyed: pools released during static destruction still find it.
  static KeptBlocks* const instance = new KeptBlocks();
  return *instance;
}

// The block given back last, or null.
void* take_kept() noexcept {
  KeptBlocks& k = kept();
  std::lock_guard<std::mutex> guard(k.lock);
  return k.count == 0 ? nullptr : k.blocks[--k.count];
}

// Whether the block is kept; when not, the caller unmaps it.
bool keep(void* block) noexcept {
  KeptBlocks& k = kept();
  std::lock_guard<std::mutex> guard(k.lock);
  if (k.count == kKeptBlocks) return false;
  k.blocks[k.count++] = block;
  return true;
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
  if (length == kHugePage) {
    if (void* const block = take_kept()) {
      if (zeroed) std::memset(block, 0, bytes);
      return block;
    }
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
  std::size_t const length = mapped_length(bytes);
  if (length == kHugePage && keep(block)) return;
  munmap(block, length);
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
