#pragma once

// The entries of the deferred queues (see deferred_queue_set.hpp), numbered
// and kept in large chunks.
//
// The search makes an entry for every successor it generates, and most wait
// until the search ends: a heap block each cost a malloc from fresh memory
// per successor, with the allocator's header and a shared count on top of
// the entry. Here an entry is a slot of a chunk, found by its number, and
// the slot of an entry that every queue has let go is handed out again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/errors.hpp"
#include "planners/tp/event.hpp"
#include "planners/tp/ftp/search_state.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

class DeferredEntryStore {
 public:
  // One entry: the state itself (`whole`) or its parent and the move that
  // makes it (see SuccessorMove; `number` holds the applied instance's
  // number or the opened action's or set's index). 32 bytes, two to a
  // cache line: the search writes one per successor.
  struct Slot {
    std::shared_ptr<SearchState<double>> from;
    Event* event = nullptr;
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

  static_assert(sizeof(void*) != 8 || sizeof(Slot) == 32, "a slot packs into 32 bytes");

  // Entries with room for n f values each.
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
      f_.push_back(std::make_unique<double[]>(kChunk * n_f_));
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

 private:
  static constexpr std::uint32_t kChunk = 4096;
  static constexpr std::uint32_t kMost = UINT32_MAX;

  std::size_t n_f_;
  std::vector<std::unique_ptr<Slot[]>> slots_;
  std::vector<std::unique_ptr<double[]>> f_;
  std::uint32_t made_ = 0;
  std::vector<std::uint32_t> free_;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
