#pragma once

// The open queues of the FTP search, whose entries keep the way to make a
// state rather than the state itself.
//
// Every successor is made and evaluated when its parent is expanded, but
// only a small share is ever taken: most wait in the queues until the search
// ends. Kept whole, each would hold its values, its network table and its
// own list nodes for the rest of the search; a search then runs out of
// memory long before it runs out of time, and its fresh memory costs it
// page faults on every successor. An entry here holds the successor's
// evaluation and the move that made it from its parent, which stays alive
// while one of its entries waits; the state is made again from them when
// the entry is taken. Making a state is deterministic and every key it
// numbers was numbered the first time, so the state made again is the one
// that was evaluated.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "planners/tp/event_instance.hpp"
#include "planners/tp/ftp/open_queue.hpp"
#include "planners/tp/ftp/search_state.hpp"
#include "planners/tp/ftp/state_container.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

// How a successor was made from its parent.
struct SuccessorMove {
  enum Kind { APPLY, OPEN, OPEN_SET };
  Kind kind;
  EventInstance instance;  // APPLY: the instance applied
  std::size_t index;       // OPEN, OPEN_SET: which action or set, in the search's order
};

// A queue entry. `state_` (of the base) stays null: the entry holds either
// a state made already (the root) or its parent and move.
struct DeferredEntry : StateContainer {
  // The entry's f values and todo-list count are read from `made`.
  DeferredEntry(SearchState<double>& made, unsigned long n,
                std::shared_ptr<SearchState<double>> made_already,
                std::shared_ptr<SearchState<double>> from, SuccessorMove const& by)
      : StateContainer(&made, n),
        state(std::move(made_already)),
        parent(std::move(from)),
        move(by) {
    state_ = nullptr;
  }

  std::shared_ptr<SearchState<double>> state;
  std::shared_ptr<SearchState<double>> parent;
  SuccessorMove move;
  bool taken = false;
};

class DeferredQueueSet {
 public:
  using Entry = std::shared_ptr<DeferredEntry>;

  // n queues, queue i ordered by f value i.
  explicit DeferredQueueSet(unsigned long n) : slots_(n) {
    queues_.reserve(n);
    for (unsigned long i = 0; i < n; ++i) queues_.emplace_back(i);
  }
  DeferredQueueSet(DeferredQueueSet const&) = delete;
  DeferredQueueSet& operator=(DeferredQueueSet const&) = delete;

  bool empty() const { return queues_.empty(); }
  std::size_t size() const { return queues_.size(); }
  OpenQueue const& operator[](std::size_t i) const { return queues_[i]; }

  // A state kept whole: the root.
  void push(std::shared_ptr<SearchState<double>> state) {
    SearchState<double>& made = *state;
    push_entry(std::make_shared<DeferredEntry>(made, slots_, std::move(state), nullptr,
                                               SuccessorMove{SuccessorMove::APPLY, {}, 0}));
  }
  // A successor made from `parent` by `move`, kept as the way to make it.
  void push(SearchState<double>& made, std::shared_ptr<SearchState<double>> const& parent,
            SuccessorMove const& move) {
    push_entry(std::make_shared<DeferredEntry>(made, slots_, nullptr, parent, move));
  }

  // Pops queue i and takes its top entry. Null when another queue took it
  // already; queue i then goes if that emptied it.
  Entry take(std::size_t i) {
    Entry entry = std::static_pointer_cast<DeferredEntry>(queues_[i].pop());
    if (entry->taken) {
      drop_if_empty(queues_, i);
      return nullptr;
    }
    entry->taken = true;
    return entry;
  }

  void drop_empty_queues() { ftp::drop_empty_queues(queues_); }

 private:
  void push_entry(Entry const& entry) {
    for (OpenQueue& queue : queues_) queue.push(entry);
  }

  unsigned long slots_;
  std::vector<OpenQueue> queues_;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
