#include "planners/tp/ftp/action_index.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/errors.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::ActionIndex;

// Keys as aligned addresses, the kind the table gets: consecutive objects
// of one array, whose low bits are all zeros.
struct alignas(64) Key {
  char bytes[64];
};

// Every key finds the row it was given across growth (from an empty
// table, and from one reserved for all of them), a key met again keeps its
// first row, and keys never inserted, null among them, find none.
TEST(ActionIndexTest, FindsEveryRowAcrossGrowth) {
  struct Case {
    std::size_t keys;
    std::size_t reserved;
  };
  for (Case c : {Case{0, 0}, Case{1, 0}, Case{9, 0}, Case{5000, 0}, Case{5000, 5000},
                 Case{3, 100000}}) {
    SCOPED_TRACE(c.keys);
    std::vector<Key> keys(c.keys + 100);
    ActionIndex index;
    index.reserve(c.reserved);
    for (std::size_t i = 0; i < c.keys; ++i) {
      ASSERT_TRUE(index.insert(&keys[i], static_cast<std::uint32_t>(i)));
    }
    for (std::size_t i = 0; i < c.keys; i += 2) {
      EXPECT_FALSE(index.insert(&keys[i], 7u));
    }
    EXPECT_EQ(index.size(), c.keys);
    for (std::size_t i = 0; i < c.keys; ++i) {
      ASSERT_EQ(index.find(&keys[i]), static_cast<std::uint32_t>(i)) << i;
    }
    for (std::size_t i = c.keys; i < keys.size(); ++i) {
      EXPECT_EQ(index.find(&keys[i]), ActionIndex::kNone);
    }
    EXPECT_EQ(index.find(nullptr), ActionIndex::kNone);
  }
}

TEST(ActionIndexTest, RefusesANullKey) {
  ActionIndex index;
  EXPECT_THROW(index.insert(nullptr, 0), InternalError);
  EXPECT_EQ(index.size(), 0u);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
