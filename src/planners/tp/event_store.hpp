#pragma once

// The owner of a planner's events. A ground problem has a million events,
// made once and all dropped together when the planner goes: they are kept in
// blocks of many, so that making them costs a few thousand allocations
// instead of one each. Events never move, so the plain pointers the planner
// and its states hold stay valid until the store is cleared.

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "planners/tp/event.hpp"

namespace ridaz {
namespace tp {

class EventStore {
 public:
  EventStore() = default;
  EventStore(EventStore const&) = delete;
  EventStore& operator=(EventStore const&) = delete;
  ~EventStore() { clear(); }

  // A new event made from `args` (Event's constructor arguments). A failing
  // constructor leaves the store as it was.
  template <class... Args>
  Event* make(Args&&... args) {
    if (used_ == kBlockSize) {
      std::unique_ptr<Slot[]> block(new Slot[kBlockSize]);
      blocks_.push_back(std::move(block));
      used_ = 0;
    }
    void* place = &blocks_.back()[used_];
    Event* e = ::new (place) Event(std::forward<Args>(args)...);
    ++used_;
    return e;
  }

  // Destroys every event made.
  void clear() noexcept {
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      std::size_t const count = b + 1 < blocks_.size() ? kBlockSize : used_;
      for (std::size_t i = 0; i < count; ++i) {
        std::launder(reinterpret_cast<Event*>(&blocks_[b][i]))->~Event();
      }
    }
    blocks_.clear();
    used_ = kBlockSize;
  }

 private:
  static constexpr std::size_t kBlockSize = 512;
  using Slot = std::aligned_storage_t<sizeof(Event), alignof(Event)>;

  std::vector<std::unique_ptr<Slot[]>> blocks_;
  // Events made in the last block; a full block asks for a new one.
  std::size_t used_ = kBlockSize;
};

}  // namespace tp
}  // namespace ridaz
