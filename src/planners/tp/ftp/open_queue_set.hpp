#pragma once

// The open queues of one search, one per heuristic, sharing their entries:
// a state is pushed once into every queue and taken through whichever pops
// it first. The states still queued when the set goes, at the end of the
// search or by an exception, are released with it.

#include <cstddef>
#include <memory>
#include <vector>

#include "planners/tp/ftp/open_queue.hpp"
#include "planners/tp/ftp/search_state.hpp"
#include "planners/tp/ftp/state_container.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

class OpenQueueSet {
 public:
  // n queues, queue i ordered by f value i.
  explicit OpenQueueSet(unsigned long n) : slots_(n) {
    queues_.reserve(n);
    for (unsigned long i = 0; i < n; ++i) queues_.emplace_back(i);
  }
  ~OpenQueueSet() {
    for (OpenQueue& queue : queues_) {
      for (auto const& entry : queue.entries()) {
        delete entry->state_;
        entry->state_ = nullptr;
      }
    }
  }
  OpenQueueSet(OpenQueueSet const&) = delete;
  OpenQueueSet& operator=(OpenQueueSet const&) = delete;

  bool empty() const { return queues_.empty(); }
  std::size_t size() const { return queues_.size(); }
  OpenQueue const& operator[](std::size_t i) const { return queues_[i]; }

  // One entry for the state, with room for its f values, in every queue.
  void push(std::unique_ptr<SearchState<double>> state) {
    auto entry = std::make_shared<StateContainer>(state.get(), slots_);
    state.release();
    for (OpenQueue& queue : queues_) queue.push(entry);
  }

  // Pops queue i and takes the state of its top entry. Null when another
  // queue took that state already; queue i then goes if that emptied it.
  std::unique_ptr<SearchState<double>> take(std::size_t i) {
    std::shared_ptr<StateContainer> entry = queues_[i].pop();
    if (entry->state_ == nullptr) {
      drop_if_empty(queues_, i);
      return nullptr;
    }
    std::unique_ptr<SearchState<double>> state(entry->state_);
    entry->state_ = nullptr;
    return state;
  }

  void drop_empty_queues() { ftp::drop_empty_queues(queues_); }

 private:
  unsigned long slots_;
  std::vector<OpenQueue> queues_;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
