#include "planners/tp/ftp/action_index.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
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

// The table stays at most three quarters full and no larger than that
// asks: the smallest power of two that keeps a quarter of it empty, from
// 16 slots up, whether reserved for the keys or grown one key at a time.
TEST(ActionIndexTest, KeepsAQuarterOfItsSlotsEmpty) {
  auto smallest = [](std::size_t keys) {
    std::size_t capacity = 16;
    while (4 * keys > 3 * capacity) capacity *= 2;
    return capacity;
  };
  for (std::size_t keys : {std::size_t(0), std::size_t(12), std::size_t(13), std::size_t(24),
                           std::size_t(25), std::size_t(3000), std::size_t(3073)}) {
    SCOPED_TRACE(keys);
    std::vector<Key> storage(keys);
    ActionIndex reserved;
    reserved.reserve(keys);
    EXPECT_EQ(reserved.capacity(), smallest(keys));
    ActionIndex grown;
    for (std::size_t i = 0; i < keys; ++i) {
      ASSERT_TRUE(grown.insert(&storage[i], static_cast<std::uint32_t>(i)));
      ASSERT_TRUE(reserved.insert(&storage[i], static_cast<std::uint32_t>(i)));
      ASSERT_LE(4 * grown.size(), 3 * grown.capacity());
    }
    EXPECT_EQ(reserved.capacity(), smallest(keys));
    if (keys > 0) {
      EXPECT_EQ(grown.capacity(), smallest(keys));
    }
  }
}

// A moved table keeps its rows; the one moved from is empty and usable.
TEST(ActionIndexTest, MovesItsRows) {
  std::vector<Key> keys(100);
  ActionIndex first;
  for (std::size_t i = 0; i < 50; ++i) first.insert(&keys[i], static_cast<std::uint32_t>(i));
  ActionIndex second(std::move(first));
  ActionIndex third;
  third.insert(&keys[99], 99u);
  third = std::move(second);
  for (ActionIndex* emptied : {&first, &second}) {
    EXPECT_EQ(emptied->size(), 0u);
    EXPECT_EQ(emptied->capacity(), 0u);
    EXPECT_EQ(emptied->find(&keys[0]), ActionIndex::kNone);
    EXPECT_TRUE(emptied->insert(&keys[60], 60u));
    EXPECT_EQ(emptied->find(&keys[60]), 60u);
  }
  EXPECT_EQ(third.size(), 50u);
  for (std::size_t i = 0; i < 50; ++i) {
    EXPECT_EQ(third.find(&keys[i]), static_cast<std::uint32_t>(i)) << i;
  }
  EXPECT_EQ(third.find(&keys[99]), ActionIndex::kNone);
}

TEST(ActionIndexTest, RefusesANullKey) {
  ActionIndex index;
  EXPECT_THROW(index.insert(nullptr, 0), InternalError);
  EXPECT_EQ(index.size(), 0u);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
