#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ridaz {

// Ids waiting by whole-number cost, for a run that reads the lists in order
// of cost while appending to those of higher costs: one list per cost, kept
// with its memory from one run to the next. A list is read by place, so
// that it may grow while it is read. The lists' heads sit in one array,
// apart from their ids: an append reads and writes one small head, and
// never an allocator's bookkeeping, but when a list is full.
class CostBuckets {
 public:
  // Empties every list; the memory stays.
  void clear() {
    for (List& list : lists_) list.size = 0;
  }

  // The lists that may hold ids are those of the costs below count(); it
  // grows as ids of higher costs come.
  std::size_t count() const { return lists_.size(); }
  std::uint32_t size(std::size_t cost) const { return lists_[cost].size; }
  std::uint32_t at(std::size_t cost, std::uint32_t place) const {
    return lists_[cost].ids[place];
  }

  void push(std::size_t cost, std::uint32_t id) {
    if (cost >= lists_.size()) add_lists(cost);
    List& list = lists_[cost];
    list.ids[list.size++] = id;
    if (list.size == list.room) widen(list);
  }

 private:
  // A list keeps a free place at its end: push() checks for room after
  // writing, when the head is at hand.
  struct List {
    std::uint32_t* ids;
    std::uint32_t size;
    std::uint32_t room;
  };
  // Lists up to that of `cost`, each with room.
  [[gnu::noinline]] void add_lists(std::size_t cost);
  // Twice the room for a list that has no free place left.
  [[gnu::noinline]] void widen(List& list);

  std::vector<List> lists_;
  // The lists' memory, by cost.
  std::vector<std::vector<std::uint32_t>> store_;
};

}  // namespace ridaz
