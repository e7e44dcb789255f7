/*
 * Checks which entry a full cache drops, given that both get() and put() count as a use, and that
 * a missing key yields a null pointer.
 */
#include <gtest/gtest.h>

#include <string>

#include "planners/rl/lru_cache.hpp"

namespace ridaz {
namespace {

TEST(LRUCache, KeepsTheMostRecentlyUsedEntries) {
  LRUCache<int, std::string> cache(2);
  EXPECT_EQ(cache.get(1), nullptr);
  cache.put(1, "one");
  cache.put(2, "two");
  ASSERT_NE(cache.get(1), nullptr);  // 1 becomes the most recent
  cache.put(3, "three");             // 2 leaves
  EXPECT_EQ(cache.get(2), nullptr);
  EXPECT_EQ(*cache.get(1), "one");
  EXPECT_EQ(*cache.get(3), "three");
  cache.put(1, "uno");  // replaced, not added
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(*cache.get(1), "uno");
  // Key 3 was read after key 1, so 1 is the newer of the two only because its replacement and the
  // read that followed refreshed it.
  cache.put(4, "four");  // 3 was used least recently
  EXPECT_EQ(cache.get(3), nullptr);
  EXPECT_NE(cache.get(4), nullptr);
}

TEST(LRUCache, CapacityZeroAndOne) {
  LRUCache<int, int> none(0);
  // With no room at all, put() must store nothing rather than keep its newest entry.
  none.put(1, 1);
  EXPECT_EQ(none.size(), 0u);
  EXPECT_EQ(none.get(1), nullptr);
  LRUCache<int, int> one(1);
  one.put(1, 10);
  one.put(2, 20);
  EXPECT_EQ(one.get(1), nullptr);
  EXPECT_EQ(*one.get(2), 20);
  EXPECT_EQ(one.size(), 1u);
}

}  // namespace
}  // namespace ridaz
