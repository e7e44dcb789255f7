#pragma once

// The owner of a planner's events. A ground problem has millions of events,
// made once and all dropped together when the planner goes: they are kept in
// blocks of many, so that making them costs a few dozen allocations instead
// of one each. Blocks double in size up to one huge page: small problems
// keep small blocks, and on large ones the events are written to fresh
// memory in huge pages rather than faulting in one small page per 73
// events. Events never move, so the plain pointers the planner and its
// states hold stay valid until the store is cleared.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "core/huge_page_block.hpp"
#include "planners/tp/event.hpp"

namespace ridaz {
namespace tp {

class EventStore {
 public:
  // Events in the first block, and at most in one block (as many as one
  // huge page holds).
  static constexpr std::size_t kFirstBlock = 512;
  static constexpr std::size_t kLargestBlock = kHugePage / sizeof(Event);

  EventStore() = default;
  EventStore(EventStore const&) = delete;
  EventStore& operator=(EventStore const&) = delete;
  ~EventStore() { clear(); }

  // A new event made from `args` (Event's constructor arguments). A failing
  // constructor leaves the store as it was.
  template <class... Args>
  Event* make(Args&&... args) {
    if (used_ == capacity_) add_block();
    void* place = static_cast<char*>(blocks_.back().memory) + used_ * sizeof(Event);
    Event* e = ::new (place) Event(std::forward<Args>(args)...);
    ++used_;
    return e;
  }

  // The next `count` events (at most kFirstBlock) are made side by side in
  // one block, so that a reader may step from one to the next: a new block
  // when the current one has less room left (that rest stays unused).
  // InternalError for more.
  void keep_together(std::size_t count) {
    if (count > kFirstBlock) throw InternalError("Too many events to keep together");
    if (capacity_ - used_ < count) add_block();
  }

  // Destroys every event made.
  void clear() noexcept {
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      std::size_t const count = b + 1 < blocks_.size() ? blocks_[b].capacity : used_;
      char* memory = static_cast<char*>(blocks_[b].memory);
      for (std::size_t i = 0; i < count; ++i) {
        std::launder(reinterpret_cast<Event*>(memory + i * sizeof(Event)))->~Event();
      }
      release_huge_page_block(memory, block_bytes(blocks_[b].capacity));
    }
    blocks_.clear();
    used_ = 0;
    capacity_ = 0;
  }

  // The number of events each block holds, in the order they were added.
  std::vector<std::size_t> block_capacities() const {
    std::vector<std::size_t> result;
    for (Block const& b : blocks_) result.push_back(b.capacity);
    return result;
  }

 private:
  static_assert(alignof(Event) <= alignof(std::max_align_t),
                "blocks from malloc must suit events");

  struct Block {
    void* memory;
    std::size_t capacity;  // in events
  };

  // The bytes of a block of `capacity` events. A block of one huge page is
  // asked for as such, so that it is aligned to one.
  static std::size_t block_bytes(std::size_t capacity) noexcept {
    return capacity == kLargestBlock ? kHugePage : capacity * sizeof(Event);
  }

  void add_block() {
    std::size_t const capacity =
        blocks_.empty() ? kFirstBlock
                        : (capacity_ * 2 < kLargestBlock ? capacity_ * 2 : kLargestBlock);
    blocks_.reserve(blocks_.size() + 1);
    void* memory = allocate_huge_page_block(block_bytes(capacity), false);
    if (memory == nullptr) throw std::bad_alloc();
    blocks_.push_back(Block{memory, capacity});
    used_ = 0;
    capacity_ = capacity;
  }

  std::vector<Block> blocks_;
  // Events made in the last block, and the room in it; a full block asks
  // for a new one.
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tp
}  // namespace ridaz
