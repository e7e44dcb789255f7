#pragma once

// A binary heap of queue entries. The queues' order takes values within a
// tolerance as equal, which is not a strict weak ordering (nor is any order
// with NaN values), so the standard heap algorithms, which require one, are
// not used: sifting here only ever compares two entries and swaps, which
// terminates and keeps the heap usable whatever the comparisons answer.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "planners/tp/ftp/state_container.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

class OpenQueue {
 public:
  using Entry = std::shared_ptr<StateContainer>;

  explicit OpenQueue(unsigned long index) : after_(index) {}

  bool empty() const { return heap_.empty(); }
  std::size_t size() const { return heap_.size(); }
  std::vector<Entry> const& entries() const { return heap_; }

  void push(Entry entry) {
    heap_.push_back(std::move(entry));
    std::size_t i = heap_.size() - 1;
    while (i > 0) {
      std::size_t const parent = (i - 1) / 2;
      if (!after_(*heap_[parent], *heap_[i])) break;
      std::swap(heap_[parent], heap_[i]);
      i = parent;
    }
  }

  // The entry that no other entry must precede.
  Entry pop() {
    Entry top = std::move(heap_.front());
    Entry last = std::move(heap_.back());
    heap_.pop_back();
    if (!heap_.empty()) {
      heap_.front() = std::move(last);
      std::size_t i = 0;
      std::size_t const n = heap_.size();
      for (;;) {
        std::size_t const left = 2 * i + 1;
        if (left >= n) break;
        std::size_t best = left;
        if (left + 1 < n && after_(*heap_[left], *heap_[left + 1])) best = left + 1;
        if (!after_(*heap_[i], *heap_[best])) break;
        std::swap(heap_[i], heap_[best]);
        i = best;
      }
    }
    return top;
  }

  void clear() { heap_.clear(); }

 private:
  SearchStateContainerLt after_;
  std::vector<Entry> heap_;
};

// A queue set keeps only queues that hold something: a set whose queues all
// ran empty is an exhausted search.
inline void drop_if_empty(std::vector<OpenQueue>& queues, std::size_t i) {
  if (queues[i].empty()) queues.erase(queues.begin() + static_cast<std::ptrdiff_t>(i));
}
inline void drop_empty_queues(std::vector<OpenQueue>& queues) {
  for (std::size_t i = queues.size(); i-- > 0;) drop_if_empty(queues, i);
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
