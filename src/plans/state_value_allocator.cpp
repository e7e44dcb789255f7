#include "plans/state_value_allocator.hpp"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "core/huge_page_block.hpp"

namespace ridaz {

namespace {

// The rows of one size: blocks cut in order, freed rows chained through
// their first word.
struct SizeClass {
  std::size_t bytes;
  std::vector<void*> blocks;
  char* next = nullptr;
  char* end = nullptr;
  void* free = nullptr;
  std::size_t live = 0;
};

// Rows below this many bytes are malloc's fast path already; rows above the
// block size would waste blocks.
constexpr std::size_t kSmallest = 512;
constexpr std::size_t kBlockBytes = std::size_t{1} << 21;

struct Arena {
  std::mutex lock;
  std::vector<SizeClass> classes;
  // One block kept when its rows are all gone, for the next search or the
  // next short-lived state: a new huge page costs a fault and its clearing,
  // and on a fragmented machine a compaction too.
  void* spare = nullptr;
};

// A block aligned to its size, which lets the kernel back it by one huge
// page: a large search touches its rows once each, and a page fault per
// 4 KiB would cost as much as the copies.
char* new_block(Arena& a) {
  if (a.spare != nullptr) {
    void* block = a.spare;
    a.spare = nullptr;
    return static_cast<char*>(block);
  }
  void* block = allocate_huge_page_block(kBlockBytes, false);
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<char*>(block);
}

Arena& arena() {
  // Never destroyed: states freed during static destruction still find it.
  static Arena* const instance = new Arena();
  return *instance;
}

SizeClass& size_class(Arena& a, std::size_t bytes) {
  for (SizeClass& c : a.classes) {
    if (c.bytes == bytes) return c;
  }
  a.classes.push_back(SizeClass{bytes, {}, nullptr, nullptr, nullptr, 0});
  return a.classes.back();
}

// The address sanitizer sees every row on its own through malloc.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

bool pooled(std::size_t bytes) { return kPooled && bytes >= kSmallest && bytes <= kBlockBytes / 16; }

}  // namespace

void* StateValueArena::allocate(std::size_t bytes) {
  if (!pooled(bytes)) return ::operator new(bytes);
  bytes = (bytes + 15) & ~std::size_t{15};
  Arena& a = arena();
  std::lock_guard<std::mutex> guard(a.lock);
  SizeClass& c = size_class(a, bytes);
  void* row;
  if (c.free != nullptr) {
    row = c.free;
    c.free = *static_cast<void**>(row);
  } else {
    if (c.next == c.end) {
      c.blocks.reserve(c.blocks.size() + 1);
      char* block = new_block(a);
      c.blocks.push_back(block);
      c.next = block;
      c.end = block + kBlockBytes / bytes * bytes;
    }
    row = c.next;
    c.next += bytes;
  }
  ++c.live;
  return row;
}

void StateValueArena::deallocate(void* p, std::size_t bytes) noexcept {
  if (!pooled(bytes)) {
    ::operator delete(p);
    return;
  }
  bytes = (bytes + 15) & ~std::size_t{15};
  Arena& a = arena();
  std::lock_guard<std::mutex> guard(a.lock);
  auto found = std::find_if(a.classes.begin(), a.classes.end(),
                            [bytes](SizeClass const& c) { return c.bytes == bytes; });
  SizeClass& c = *found;
  if (--c.live == 0) {
    for (void* block : c.blocks) {
      if (a.spare == nullptr) {
        a.spare = block;
      } else {
        release_huge_page_block(block, kBlockBytes);
      }
    }
    a.classes.erase(found);
    return;
  }
  *static_cast<void**>(p) = c.free;
  c.free = p;
}

}  // namespace ridaz
