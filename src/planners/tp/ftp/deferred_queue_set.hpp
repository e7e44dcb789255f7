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
//
// The entries live in a DeferredEntryStore, and each queue's heap holds,
// per entry, the two values its order reads and the entry's number: sifting
// compares values side by side in the heap instead of following a pointer
// to each entry.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "planners/tp/event_instance.hpp"
#include "planners/tp/ftp/binary_heap.hpp"
#include "planners/tp/ftp/deferred_entry_store.hpp"
#include "planners/tp/ftp/huge_page_allocator.hpp"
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

// A taken entry: the state made already (the root), or its parent and move,
// and the f values it was queued with.
struct DeferredEntry {
  std::shared_ptr<SearchState<double>> state;
  std::shared_ptr<SearchState<double>> parent;
  SuccessorMove move{SuccessorMove::APPLY, {}, 0};
  std::vector<double> f_;
};

class DeferredQueueSet {
 public:
  // n queues, queue i ordered by f value i.
  // A single queue's key holds the one f value an entry has, so its
  // entries keep none of their own: 8 bytes less per queued successor.
  explicit DeferredQueueSet(unsigned long n) : entries_(n > 1 ? n : 0) {
    if (n > DeferredEntryStore::kMostHolders) {
      InternalError error("The search has more queues than its entries can count: ");
      error << n;
      throw error;
    }
    queues_.reserve(n);
    for (unsigned long i = 0; i < n; ++i) queues_.emplace_back(i);
  }
  DeferredQueueSet(DeferredQueueSet const&) = delete;
  DeferredQueueSet& operator=(DeferredQueueSet const&) = delete;

  // One queue, by the value it is ordered by.
  class Queue {
   public:
    explicit Queue(unsigned long index) : index_(index), heap_(After{}) {}
    bool empty() const { return heap_.empty(); }
    std::size_t size() const { return heap_.size(); }

   private:
    friend class DeferredQueueSet;
    struct Key {
      double f;
      std::uint32_t open_actions;
      std::uint32_t entry;
    };
    struct After {
      bool operator()(Key const& a, Key const& b) const {
        return SearchStateContainerLt::later(a.f, a.open_actions, b.f, b.open_actions);
      }
    };
    unsigned long index_;
    // Sifting reads keys all over a heap of millions: on huge pages, they
    // cost far fewer page walks and page faults.
    BinaryHeap<Key, After, HugePageAllocator<Key>> heap_;
  };

  bool empty() const { return queues_.empty(); }
  std::size_t size() const { return queues_.size(); }
  Queue const& operator[](std::size_t i) const { return queues_[i]; }

  // A state kept whole: the root.
  void push(std::shared_ptr<SearchState<double>> state) {
    SearchState<double>& made = *state;
    push_entry(made, std::move(state), SuccessorMove{SuccessorMove::APPLY, {}, 0}, true);
  }
  // A successor made from `parent` by `move`, kept as the way to make it.
  void push(SearchState<double>& made, std::shared_ptr<SearchState<double>> const& parent,
            SuccessorMove const& move) {
    push_entry(made, parent, move, false);
  }

  // Pops queue i and takes its top entry into `out`. False when another
  // queue took it already; queue i then goes if that emptied it.
  bool take(std::size_t i, DeferredEntry& out) {
    Queue::Key const key = queues_[i].heap_.pop();
    std::uint32_t const id = key.entry;
    DeferredEntryStore::Slot& slot = entries_.slot(id);
    bool const first = !slot.taken;
    if (first) {
      slot.taken = true;
      out.state.reset();
      out.parent.reset();
      auto const kind = static_cast<SuccessorMove::Kind>(slot.kind);
      std::shared_ptr<SearchState<double>> from = entries_.let_go(slot.held);
      EventInstance instance(nullptr, slot.number);
      if (kind == SuccessorMove::APPLY && !slot.whole) {
        // Checked when queued; a parent does not change once expanded.
        EventInstance const* front = front_numbered(*from, slot.number);
        if (front == nullptr) {
          throw InternalError("A queued move's instance is no longer next in its parent");
        }
        instance = *front;
      }
      (slot.whole ? out.state : out.parent) = std::move(from);
      out.move = SuccessorMove{kind, instance, slot.number};
      if (entries_.f_count() == 0) {
        out.f_.assign(1, key.f);
      } else {
        double const* f = entries_.f(id);
        out.f_.assign(f, f + entries_.f_count());
      }
    }
    if (--slot.holders == 0) entries_.release(id);
    if (!first) drop_if_empty(queues_, i);
    return first;
  }

  void drop_empty_queues() { ftp::drop_empty_queues(queues_); }

 private:
  void push_entry(SearchState<double>& made, std::shared_ptr<SearchState<double>> from,
                  SuccessorMove const& move, bool whole) {
    unsigned long const open_actions = made.open_actions();
    if (open_actions > UINT32_MAX) {
      throw InternalError("A state has more todo lists than the search's queues can order");
    }
    unsigned long const number =
        move.kind == SuccessorMove::APPLY ? move.instance.second : move.index;
    if (number > DeferredEntryStore::kMostNumber) {
      InternalError error("A queued move's number is more than the search's queues can keep: ");
      error << number;
      throw error;
    }
    // An applied instance is kept as its number alone: it must be found
    // again at the front of a list of the parent.
    if (!whole && move.kind == SuccessorMove::APPLY) {
      EventInstance const* front = front_numbered(*from, number);
      if (front == nullptr || front->first != move.instance.first) {
        InternalError error("A queued move applies an instance its parent has not next: ");
        error << number;
        throw error;
      }
    }
    std::uint32_t const id = entries_.acquire();
    DeferredEntryStore::Slot& slot = entries_.slot(id);
    slot.held = entries_.hold(from);
    slot.kind = static_cast<std::uint8_t>(move.kind);
    slot.whole = whole;
    slot.number = static_cast<std::uint32_t>(number);
    slot.holders = static_cast<std::uint16_t>(queues_.size());
    if (entries_.f_count() != 0) {
      double* const f = entries_.f(id);
      for (std::size_t k = 0; k < entries_.f_count(); ++k) f[k] = made.f(k);
    }
    for (Queue& queue : queues_) {
      queue.heap_.push(
          Queue::Key{made.f(queue.index_), static_cast<std::uint32_t>(open_actions), id});
    }
  }

  // The front of the first of `state`'s lists whose front has `number`,
  // null when none has: instance numbers are unique within a state.
  static EventInstance const* front_numbered(SearchState<double> const& state,
                                             unsigned long number) {
    for (auto const& list : state.todo_) {
      if (!list.empty() && list.front().second == number) return &list.front();
    }
    return nullptr;
  }

  DeferredEntryStore entries_;
  std::vector<Queue> queues_;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
