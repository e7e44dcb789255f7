// The search queues' binary heap: the order it gives its items is the one
// of a heap that swaps at every sifting step, also under an order that is
// not a strict weak ordering (values within a tolerance taken as equal).

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "planners/tp/ftp/binary_heap.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::BinaryHeap;

struct Item {
  double f;
  int id;
};

// Later when clearly larger; within the tolerance, the larger id is later.
struct Tolerant {
  double tolerance;
  bool operator()(Item const& a, Item const& b) const {
    if (std::fabs(a.f - b.f) > tolerance) return a.f > b.f;
    return a.id > b.id;
  }
};

// The swapping heap the one under test must agree with.
class SwappingHeap {
 public:
  explicit SwappingHeap(Tolerant after) : after_(after) {}
  void push(Item item) {
    heap_.push_back(item);
    std::size_t i = heap_.size() - 1;
    while (i > 0) {
      std::size_t const parent = (i - 1) / 2;
      if (!after_(heap_[parent], heap_[i])) break;
      std::swap(heap_[parent], heap_[i]);
      i = parent;
    }
  }
  Item pop() {
    Item const top = heap_.front();
    heap_.front() = heap_.back();
    heap_.pop_back();
    std::size_t i = 0;
    std::size_t const n = heap_.size();
    for (;;) {
      std::size_t const left = 2 * i + 1;
      if (left >= n) break;
      std::size_t best = left;
      if (left + 1 < n && after_(heap_[left], heap_[left + 1])) best = left + 1;
      if (!after_(heap_[i], heap_[best])) break;
      std::swap(heap_[i], heap_[best]);
      i = best;
    }
    return top;
  }

 private:
  Tolerant after_;
  std::vector<Item> heap_;
};

// Pushes and pops interleaved as a search does, by a fixed pseudo-random
// walk; every pop must give the same item as the swapping heap's.
void expect_same_as_swapping(double tolerance, int n, unsigned seed) {
  Tolerant const after{tolerance};
  BinaryHeap<Item, Tolerant> heap(after);
  SwappingHeap reference(after);
  unsigned x = seed;
  auto next = [&] {
    x = x * 1103515245u + 12345u;
    return (x >> 8) % 1000;
  };
  int id = 0;
  int popped = 0;
  for (int step = 0; step < n; ++step) {
    if (next() % 3 != 0 || heap.empty()) {
      Item const item{static_cast<double>(next() % 50) / 10.0, id++};
      heap.push(item);
      reference.push(item);
    } else {
      Item const got = heap.pop();
      Item const want = reference.pop();
      ASSERT_EQ(got.id, want.id) << "pop " << popped;
      ++popped;
    }
  }
  while (!heap.empty()) {
    ASSERT_EQ(heap.pop().id, reference.pop().id) << "pop " << popped;
    ++popped;
  }
  EXPECT_GT(popped, n / 2);
}

TEST(FtpBinaryHeapTest, PopsInTheOrderOfASwappingHeap) {
  // No tolerance (a strict order), one that joins neighbouring values
  // (not transitive), and one wide enough to join most.
  struct Case {
    double tolerance;
    unsigned seed;
  };
  for (Case const c : {Case{0.0, 1u}, Case{0.15, 2u}, Case{0.15, 7u}, Case{2.0, 3u}}) {
    SCOPED_TRACE(c.tolerance);
    expect_same_as_swapping(c.tolerance, 3000, c.seed);
  }
}

TEST(FtpBinaryHeapTest, PopsSmallestFirstUnderAStrictOrder) {
  BinaryHeap<Item, Tolerant> heap(Tolerant{0.0});
  for (double f : {3.0, 1.0, 4.0, 1.5, 5.0, 9.0, 2.0, 6.0}) heap.push(Item{f, static_cast<int>(f * 10)});
  std::vector<double> out;
  while (!heap.empty()) out.push_back(heap.pop().f);
  EXPECT_EQ(out, (std::vector<double>{1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 9.0}));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
