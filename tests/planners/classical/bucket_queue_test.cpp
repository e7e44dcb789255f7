// The queue of ids by whole-number cost that the additive relaxation's
// walks from a reference use.

#include "planners/classical/bucket_queue.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace ridaz {
namespace testing {
namespace {

using Entry = std::pair<double, std::uint32_t>;

// Pops everything, giving the costs in the order they came out.
std::vector<double> drain(BucketQueue& queue) {
  std::vector<double> costs;
  while (!queue.empty()) costs.push_back(queue.pop().first);
  return costs;
}

// Entries come out cheapest first, whatever the order of the pushes; an
// entry keeps its id and its cost.
TEST(BucketQueueTest, CheapestFirst) {
  struct Case {
    char const* what;
    std::vector<Entry> pushed;
    std::vector<double> popped;
  };
  Case const cases[] = {
      {"one", {{3, 7}}, {3}},
      {"rising", {{0, 1}, {1, 2}, {4, 3}}, {0, 1, 4}},
      {"falling", {{4, 1}, {2, 2}, {0, 3}}, {0, 2, 4}},
      {"repeated costs", {{2, 1}, {1, 2}, {2, 3}, {1, 4}}, {1, 1, 2, 2}},
      {"a gap", {{9, 1}, {0, 2}}, {0, 9}},
  };
  for (Case const& c : cases) {
    BucketQueue queue;
    for (Entry const& e : c.pushed) queue.push(e.first, e.second);
    EXPECT_EQ(drain(queue), c.popped) << c.what;
  }
  BucketQueue queue;
  queue.push(5, 42);
  EXPECT_EQ(queue.pop(), (Entry{5, 42}));
  EXPECT_TRUE(queue.empty());
}

// Pushes while popping: above the cost being read (as a spreading walk
// does) they come after it; below it (allowed, though the walks never do)
// they come next.
TEST(BucketQueueTest, PushesWhileReading) {
  BucketQueue queue;
  queue.push(2, 1);
  queue.push(2, 2);
  EXPECT_EQ(queue.pop().first, 2);
  queue.push(3, 3);
  queue.push(1, 4);
  EXPECT_EQ(queue.pop(), (Entry{1, 4}));
  EXPECT_EQ(drain(queue), (std::vector<double>{2, 3}));
}

// Costs past the buckets (deep additive sums, infinity) keep the order and
// cost no bucket each.
TEST(BucketQueueTest, CostsPastTheBucketsComeLast) {
  double const big = static_cast<double>(BucketQueue::kBuckets);
  double const inf = std::numeric_limits<double>::infinity();
  BucketQueue queue;
  queue.push(inf, 1);
  queue.push(1e15, 2);
  queue.push(big, 3);
  queue.push(big - 1, 4);
  queue.push(0, 5);
  EXPECT_EQ(queue.pop(), (Entry{0, 5}));
  queue.push(big + 1, 6);
  EXPECT_EQ(drain(queue), (std::vector<double>{big - 1, big, big + 1, 1e15, inf}));
  queue.push(1e15, 7);
  queue.clear();
  EXPECT_TRUE(queue.empty());
}

// A cleared queue is empty and starts again from the cheapest cost, as a
// drained one does.
TEST(BucketQueueTest, ClearedAndDrainedQueuesStartAfresh) {
  BucketQueue queue;
  queue.push(4, 1);
  queue.push(6, 2);
  EXPECT_EQ(queue.pop().first, 4);
  queue.clear();
  EXPECT_TRUE(queue.empty());
  queue.push(1, 3);
  queue.push(0, 4);
  EXPECT_EQ(drain(queue), (std::vector<double>{0, 1}));
  queue.push(2, 5);
  EXPECT_EQ(queue.pop(), (Entry{2, 5}));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
