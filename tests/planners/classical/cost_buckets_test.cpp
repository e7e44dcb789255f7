// The lists of ids by whole-number cost that the additive relaxation's
// ordered run reads in order of cost.

#include "planners/classical/cost_buckets.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ridaz {
namespace testing {
namespace {

// Every list as it stands, by cost.
std::vector<std::vector<std::uint32_t>> lists_of(CostBuckets const& buckets) {
  std::vector<std::vector<std::uint32_t>> lists(buckets.count());
  for (std::size_t cost = 0; cost < buckets.count(); ++cost) {
    for (std::uint32_t i = 0; i < buckets.size(cost); ++i) lists[cost].push_back(buckets.at(cost, i));
  }
  return lists;
}

// Each id lands in the list of its cost, in the order pushed, however
// many a list holds; lists below the highest cost stand empty.
TEST(CostBucketsTest, ListsByCost) {
  struct Case {
    char const* what;
    std::vector<std::pair<std::size_t, std::uint32_t>> pushed;
    std::vector<std::vector<std::uint32_t>> lists;
  };
  std::vector<std::pair<std::size_t, std::uint32_t>> many;
  std::vector<std::uint32_t> many_ids;
  for (std::uint32_t id = 0; id < 100; ++id) {
    many.emplace_back(1, id);
    many_ids.push_back(id);
  }
  Case const cases[] = {
      {"none", {}, {}},
      {"one", {{0, 7}}, {{7}}},
      {"a gap", {{3, 5}}, {{}, {}, {}, {5}}},
      {"falling", {{2, 1}, {0, 2}, {1, 3}}, {{2}, {3}, {1}}},
      {"repeated costs", {{1, 4}, {0, 9}, {1, 2}, {1, 4}}, {{9}, {4, 2, 4}}},
      {"past the first room", many, {{}, many_ids}},
  };
  for (Case const& c : cases) {
    CostBuckets buckets;
    for (auto const& push : c.pushed) buckets.push(push.first, push.second);
    EXPECT_EQ(lists_of(buckets), c.lists) << c.what;
  }
}

// A list read by place while it grows gives every id pushed into it, those
// pushed during the read included, as the run reads a cost's list while
// it may still grow.
TEST(CostBucketsTest, GrowsWhileRead) {
  CostBuckets buckets;
  buckets.push(0, 0);
  std::vector<std::uint32_t> read;
  for (std::uint32_t i = 0; i < buckets.size(0); ++i) {
    std::uint32_t const id = buckets.at(0, i);
    read.push_back(id);
    if (id < 40) buckets.push(0, id + 1);
    buckets.push(id + 1, id);
  }
  std::vector<std::uint32_t> expected;
  for (std::uint32_t id = 0; id <= 40; ++id) expected.push_back(id);
  EXPECT_EQ(read, expected);
  ASSERT_EQ(buckets.count(), 42u);
  EXPECT_EQ(lists_of(buckets)[41], std::vector<std::uint32_t>{40});
}

// clear() empties every list and keeps them: the next run starts from
// empty lists of the same costs, and what it pushes is all they hold.
TEST(CostBucketsTest, ClearEmptiesEveryList) {
  CostBuckets buckets;
  for (std::uint32_t id = 0; id < 50; ++id) buckets.push(id % 3, id);
  buckets.clear();
  EXPECT_EQ(buckets.count(), 3u);
  EXPECT_EQ(lists_of(buckets), (std::vector<std::vector<std::uint32_t>>{{}, {}, {}}));
  buckets.push(2, 8);
  buckets.push(1, 6);
  buckets.push(2, 3);
  EXPECT_EQ(lists_of(buckets), (std::vector<std::vector<std::uint32_t>>{{}, {6}, {8, 3}}));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
