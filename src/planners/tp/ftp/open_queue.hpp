#pragma once

// A queue of shared state entries, ordered by one of their f values (see
// SearchStateContainerLt); a binary heap of the entries' pointers.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "planners/tp/ftp/binary_heap.hpp"
#include "planners/tp/ftp/state_container.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

class OpenQueue {
 public:
  using Entry = std::shared_ptr<StateContainer>;

  explicit OpenQueue(unsigned long index) : heap_(ByEntry{SearchStateContainerLt(index)}) {}

  bool empty() const { return heap_.empty(); }
  std::size_t size() const { return heap_.size(); }
  std::vector<Entry> const& entries() const { return heap_.items(); }

  void push(Entry entry) { heap_.push(std::move(entry)); }
  // The entry that no other entry must precede.
  Entry pop() { return heap_.pop(); }
  void clear() { heap_.clear(); }

 private:
  struct ByEntry {
    SearchStateContainerLt after;
    bool operator()(Entry const& a, Entry const& b) const { return after(*a, *b); }
  };
  BinaryHeap<Entry, ByEntry> heap_;
};

// A queue set keeps only queues that hold something: a set whose queues all
// ran empty is an exhausted search.
template <class Queue>
void drop_if_empty(std::vector<Queue>& queues, std::size_t i) {
  if (queues[i].empty()) queues.erase(queues.begin() + static_cast<std::ptrdiff_t>(i));
}
template <class Queue>
void drop_empty_queues(std::vector<Queue>& queues) {
  for (std::size_t i = queues.size(); i-- > 0;) drop_if_empty(queues, i);
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
