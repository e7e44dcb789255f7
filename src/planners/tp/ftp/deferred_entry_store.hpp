#pragma once

// The entries of the deferred queues (see deferred_queue_set.hpp), numbered
// and kept in large chunks, and the states they are made from.
//
// The search makes an entry for every successor it generates, and most wait
// until the search ends: a heap block each cost a malloc from fresh memory
// per successor, with the allocator's header and a shared count on top of
// the entry. Here an entry is a slot of a chunk, found by its number, and
// the slot of an entry that every queue has let go is handed out again.
//
// The successors of one expansion share their parent, so a slot names the
// parent by the number of a record that holds it once for all of them,
// rather than by a shared pointer each: a slot is 12 bytes where a pointer
// pair alone would be 16.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "planners/tp/ftp/huge_page_allocator.hpp"
#include "planners/tp/ftp/search_state.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

class DeferredEntryStore {
 public:
  using Shared = std::shared_ptr<SearchState<double>>;

  // One entry: the held state itself (`whole`) or its parent, and the move
  // that makes it (see SuccessorMove; `number` holds the applied instance's
  // number or the opened action's or set's index).
  struct Slot {
    // The record of the state or parent (see hold()).
    std::uint32_t held = 0;
    std::uint32_t number = 0;
    // Queues that still hold it.
    std::uint16_t holders = 0;
    std::uint8_t kind = 0;
    bool whole : 1;
    // Whether a queue has taken it; the others then only let it go.
    bool taken : 1;
    Slot() : whole(false), taken(false) {}
  };
  // The most a slot's number and holder count can hold.
  static constexpr unsigned long kMostNumber = UINT32_MAX;
  static constexpr unsigned long kMostHolders = UINT16_MAX;

  static_assert(sizeof(Slot) == 12, "a slot packs into 12 bytes");

  // Entries with room for n f values each (none: f() is not to be called).
  explicit DeferredEntryStore(std::size_t n) : n_f_(n) {}
  DeferredEntryStore(DeferredEntryStore const&) = delete;
  DeferredEntryStore& operator=(DeferredEntryStore const&) = delete;

  // A free slot's number; its slot is default and its f values are unset.
  std::uint32_t acquire() {
    if (!free_.empty()) {
      std::uint32_t const id = free_.back();
      free_.pop_back();
      return id;
    }
    if (made_ == kMost) {
      InternalError error("The search queued more states than its queues can number: ");
      error << kMost;
      throw error;
    }
    if ((made_ & (kChunk - 1)) == 0) {
      slots_.push_back(std::make_unique<Slot[]>(kChunk));
      if (n_f_ != 0) f_.push_back(std::make_unique<double[]>(kChunk * n_f_));
    }
    return made_++;
  }

  // The slot goes back, emptied.
  void release(std::uint32_t id) {
    slot(id) = Slot();
    free_.push_back(id);
  }

  Slot& slot(std::uint32_t id) noexcept { return slots_[id / kChunk][id % kChunk]; }
  double* f(std::uint32_t id) noexcept { return &f_[id / kChunk][(id % kChunk) * n_f_]; }
  std::size_t f_count() const noexcept { return n_f_; }

  // The number of a record holding `state` for one more entry: the record
  // of the latest hold when that was of the same state and is still held,
  // else a new one.
  std::uint32_t hold(Shared const& state) {
    if (last_held_ != kNone && held_[last_held_].state == state) {
      ++held_[last_held_].entries;
      return last_held_;
    }
    std::uint32_t id;
    if (!free_held_.empty()) {
      id = free_held_.back();
      free_held_.pop_back();
    } else {
      if (held_.size() == kNone) {
        InternalError error("The search holds more states than its queues can number: ");
        error << kNone;
        throw error;
      }
      id = static_cast<std::uint32_t>(held_.size());
      held_.emplace_back();
    }
    held_[id].state = state;
    held_[id].entries = 1;
    last_held_ = id;
    return id;
  }

  // The state of record `id` for one of its entries, which no longer needs
  // it: the last entry takes the record's own hold, and the record goes.
  Shared let_go(std::uint32_t id) {
    Held& record = held_[id];
    if (--record.entries != 0) return record.state;
    Shared state = std::move(record.state);
    record.state.reset();
    free_held_.push_back(id);
    if (last_held_ == id) last_held_ = kNone;
    return state;
  }

 private:
  static constexpr std::uint32_t kChunk = 4096;
  static constexpr std::uint32_t kMost = UINT32_MAX;
  static constexpr std::uint32_t kNone = UINT32_MAX;

  struct Held {
    Shared state;
    // Its entries not taken yet.
    std::uint32_t entries = 0;
  };

  std::size_t n_f_;
  std::vector<std::unique_ptr<Slot[]>> slots_;
  std::vector<std::unique_ptr<double[]>> f_;
  std::uint32_t made_ = 0;
  std::vector<std::uint32_t> free_;
  std::vector<Held, HugePageAllocator<Held>> held_;
  std::vector<std::uint32_t> free_held_;
  std::uint32_t last_held_ = kNone;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
