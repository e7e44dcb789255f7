#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace ridaz {

// A priority queue of ids by whole-number cost: one bucket per cost, read
// from the cheapest. Pushing and popping cost O(1) (plus the walk over
// empty buckets) where a heap costs O(log n), which pays in the relaxations
// whose costs are small whole numbers. Ids of equal cost come out in no
// particular order. A push below the cheapest bucket read so far is allowed
// and read next. The buckets keep their memory from one use to the next.
// Additive costs can grow far past the number of actions on deep problems:
// costs from kBuckets on (infinity too) go to a heap behind the buckets, so
// memory and the walk over empty buckets stay bounded.
class BucketQueue {
 public:
  static constexpr std::size_t kBuckets = std::size_t{1} << 16;

  bool empty() const noexcept { return size_ == 0 && overflow_.empty(); }

  // `cost` must be a whole number of at least 0, or infinity. The common
  // case stays small enough to be inlined into the walks; the rare ones
  // (a new bucket, a cost past them) are out of line.
  void push(double cost, std::uint32_t id) {
    if (!(cost < static_cast<double>(kBuckets))) {
      push_overflow(cost, id);
      return;
    }
    auto const b = static_cast<std::size_t>(cost);
    if (b >= buckets_.size()) grow(b);
    buckets_[b].push_back(id);
    if (b < current_) current_ = b;
    if (b >= used_) used_ = b + 1;
    ++size_;
  }

  // The cheapest entry, taken out; the queue must not be empty.
  std::pair<double, std::uint32_t> pop() {
    if (size_ == 0) return pop_overflow();
    while (buckets_[current_].empty()) ++current_;
    std::vector<std::uint32_t>& bucket = buckets_[current_];
    std::uint32_t const id = bucket.back();
    bucket.pop_back();
    --size_;
    return {static_cast<double>(current_), id};
  }

  void clear() {
    for (std::size_t b = 0; b < used_; ++b) buckets_[b].clear();
    used_ = 0;
    current_ = 0;
    size_ = 0;
    overflow_.clear();
  }

 private:
  using Entry = std::pair<double, std::uint32_t>;

  [[gnu::noinline]] void grow(std::size_t b) { buckets_.resize(b + 1); }
  [[gnu::noinline]] void push_overflow(double cost, std::uint32_t id) {
    overflow_.emplace_back(cost, id);
    std::push_heap(overflow_.begin(), overflow_.end(), std::greater<Entry>());
  }
  [[gnu::noinline]] Entry pop_overflow() {
    std::pop_heap(overflow_.begin(), overflow_.end(), std::greater<Entry>());
    Entry const top = overflow_.back();
    overflow_.pop_back();
    return top;
  }

  std::vector<std::vector<std::uint32_t>> buckets_;
  // Buckets below current_ are empty; those from used_ on were not used
  // since the last clear().
  std::size_t current_ = 0;
  std::size_t used_ = 0;
  std::size_t size_ = 0;  // entries in the buckets
  std::vector<Entry> overflow_;  // a min-heap of the costs past the buckets
};

}  // namespace ridaz
