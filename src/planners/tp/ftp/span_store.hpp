#pragma once

// The owner of many short lists, each copied in once and read as a Span
// until the store goes. A ground problem has up to millions of actions with
// a few events each: a vector per action costs an allocation and a header
// apiece, where blocks of many lists cost a few dozen allocations in all.
// Blocks double in size up to one huge page (a longer list gets a block of
// its own size) and never move, so the spans handed out stay valid.

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "core/huge_page_block.hpp"
#include "planners/tp/ftp/span.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

template <class T>
class SpanStore {
  static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                "entries are copied bytewise and dropped without destructors");
  static_assert(alignof(T) <= alignof(std::max_align_t), "blocks from malloc must suit entries");

 public:
  // Entries in the first block, and in the largest block of doubling size.
  static constexpr std::size_t kFirstBlock = 256;
  static constexpr std::size_t kLargestBlock = kHugePage / sizeof(T);

  SpanStore() = default;
  SpanStore(SpanStore const&) = delete;
  SpanStore& operator=(SpanStore const&) = delete;
  ~SpanStore() { clear(); }

  // A copy of the `count` entries from `first`; an empty span for none.
  // InternalError, with the store as it was, for more than a span names.
  Span<T> add(T const* first, std::size_t count) {
    if (count == 0) return Span<T>();
    Span<T>::check_length(count);
    if (count > room_) add_block(count);
    T* place = next_;
    std::memcpy(static_cast<void*>(place), static_cast<void const*>(first), count * sizeof(T));
    next_ += count;
    room_ -= count;
    return Span<T>(place, count);
  }
  Span<T> add(std::vector<T> const& entries) { return add(entries.data(), entries.size()); }

  // Drops every list; spans handed out before are invalid.
  void clear() noexcept {
    for (Block const& b : blocks_) release_huge_page_block(b.memory, b.capacity * sizeof(T));
    blocks_.clear();
    next_ = nullptr;
    room_ = 0;
  }

  // The number of entries each block holds, in the order they were added.
  std::vector<std::size_t> block_capacities() const {
    std::vector<std::size_t> result;
    for (Block const& b : blocks_) result.push_back(b.capacity);
    return result;
  }

 private:
  struct Block {
    void* memory;
    std::size_t capacity;  // in entries
  };

  // A block with room for `count` entries at least; what the last one had
  // left is not used again.
  void add_block(std::size_t count) {
    std::size_t capacity = kFirstBlock;
    if (!blocks_.empty()) {
      std::size_t const last = blocks_.back().capacity;
      capacity = last < kLargestBlock / 2 ? last * 2 : kLargestBlock;
    }
    if (capacity < count) capacity = count;
    blocks_.reserve(blocks_.size() + 1);
    void* memory = allocate_huge_page_block(capacity * sizeof(T), false);
    if (memory == nullptr) throw std::bad_alloc();
    blocks_.push_back(Block{memory, capacity});
    next_ = static_cast<T*>(memory);
    room_ = capacity;
  }

  std::vector<Block> blocks_;
  // Where the next list goes in the last block, and the room left there.
  T* next_ = nullptr;
  std::size_t room_ = 0;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
