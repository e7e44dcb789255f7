#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ridaz {

// A priority queue of ids by whole-number cost: one bucket per cost, read
// from the cheapest. Pushing and popping cost O(1) (plus the walk over
// empty buckets) where a heap costs O(log n), which pays in the relaxations
// whose costs are small whole numbers. Ids of equal cost come out in no
// particular order. A push below the cheapest bucket read so far is allowed
// and read next. The buckets keep their memory from one use to the next.
class BucketQueue {
 public:
  bool empty() const noexcept { return size_ == 0; }

  // `cost` must be a whole number of at least 0.
  void push(double cost, std::uint32_t id) {
    auto const b = static_cast<std::size_t>(cost);
    if (b >= buckets_.size()) buckets_.resize(b + 1);
    buckets_[b].push_back(id);
    if (b < current_) current_ = b;
    if (b >= used_) used_ = b + 1;
    ++size_;
  }

  // The cheapest entry, taken out; the queue must not be empty.
  std::pair<double, std::uint32_t> pop() {
    while (buckets_[current_].empty()) ++current_;
    std::uint32_t const id = buckets_[current_].back();
    buckets_[current_].pop_back();
    --size_;
    return {static_cast<double>(current_), id};
  }

  void clear() {
    for (std::size_t b = 0; b < used_; ++b) buckets_[b].clear();
    used_ = 0;
    current_ = 0;
    size_ = 0;
  }

 private:
  std::vector<std::vector<std::uint32_t>> buckets_;
  // Buckets below current_ are empty; those from used_ on were not used
  // since the last clear().
  std::size_t current_ = 0;
  std::size_t used_ = 0;
  std::size_t size_ = 0;
};

}  // namespace ridaz
