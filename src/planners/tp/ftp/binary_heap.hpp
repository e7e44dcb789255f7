#pragma once

// A binary heap of items under an order `After` (true when the first item
// must come out after the second). The queues' order takes values within a
// tolerance as equal, which is not a strict weak ordering (nor is any order
// with NaN values), so the standard heap algorithms, which require one, are
// not used: sifting here only ever compares two items and moves one step,
// which terminates and keeps the heap usable whatever the comparisons answer.
// `Alloc` holds the items: a search's queues grow to millions of them.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace ridaz {
namespace tp {
namespace ftp {

template <class Item, class After, class Alloc = std::allocator<Item>>
class BinaryHeap {
 public:
  explicit BinaryHeap(After after) : after_(std::move(after)) {}

  bool empty() const { return heap_.empty(); }
  std::size_t size() const { return heap_.size(); }
  std::vector<Item, Alloc> const& items() const { return heap_; }

  void push(Item item) {
    // The new item is compared where it would go, as a swap at each step
    // would, but written once: the items it passes move down into the hole.
    std::size_t i = heap_.size();
    heap_.push_back(item);
    while (i > 0) {
      std::size_t const parent = (i - 1) / 2;
      if (!after_(heap_[parent], item)) break;
      heap_[i] = std::move(heap_[parent]);
      i = parent;
    }
    heap_[i] = std::move(item);
  }

  // The item that no other item must precede.
  Item pop() {
    Item top = std::move(heap_.front());
    Item last = std::move(heap_.back());
    heap_.pop_back();
    std::size_t const n = heap_.size();
    if (n != 0) {
      // The last item sinks from the root through a hole, with the
      // comparisons a swap at each step would make.
      std::size_t i = 0;
      for (;;) {
        std::size_t const left = 2 * i + 1;
        if (left >= n) break;
        std::size_t best = left;
        if (left + 1 < n && after_(heap_[left], heap_[left + 1])) best = left + 1;
        if (!after_(last, heap_[best])) break;
        heap_[i] = std::move(heap_[best]);
        i = best;
      }
      heap_[i] = std::move(last);
    }
    return top;
  }

  void clear() { heap_.clear(); }

 private:
  After after_;
  std::vector<Item, Alloc> heap_;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
