#include "plans/tn_free_stack.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace ridaz {
namespace {

// Addresses to push: the stack never reads through them beyond a prefetch.
std::vector<void*> blocks(std::size_t n) {
  static char storage[4096];
  std::vector<void*> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(storage + i);
  return out;
}

TEST(TNFreeStackTest, RefusesEveryPushUntilItGrows) {
  TNFreeStack stack;
  std::vector<void*> const b = blocks(1);
  EXPECT_FALSE(stack.push(b[0]));
  EXPECT_TRUE(stack.empty());
  ASSERT_TRUE(stack.grow());
  EXPECT_TRUE(stack.push(b[0]));
  EXPECT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack.pop(), b[0]);
  EXPECT_TRUE(stack.empty());
}

// Room for 64 blocks, then twice as many at each growth; a full stack
// refuses a block and keeps the ones it has.
struct RoomCase {
  int grows;
  std::size_t room;
};

class TNFreeStackRoomTest : public ::testing::TestWithParam<RoomCase> {};

TEST_P(TNFreeStackRoomTest, HoldsItsRoomAndHandsBlocksBackNewestFirst) {
  TNFreeStack stack;
  for (int i = 0; i < GetParam().grows; ++i) ASSERT_TRUE(stack.grow());
  std::size_t const room = GetParam().room;
  std::vector<void*> const b = blocks(room + 1);
  for (std::size_t i = 0; i < room; ++i) ASSERT_TRUE(stack.push(b[i])) << i;
  EXPECT_FALSE(stack.push(b[room]));
  EXPECT_EQ(stack.size(), room);
  for (std::size_t i = room; i-- > 0;) ASSERT_EQ(stack.pop(), b[i]) << i;
  EXPECT_TRUE(stack.empty());
}

INSTANTIATE_TEST_SUITE_P(Growths, TNFreeStackRoomTest,
                         ::testing::Values(RoomCase{1, 64}, RoomCase{2, 128}, RoomCase{3, 256},
                                           RoomCase{6, 2048}));

// Growing keeps the blocks already held, in their order.
TEST(TNFreeStackTest, GrowingKeepsTheBlocksHeld) {
  TNFreeStack stack;
  ASSERT_TRUE(stack.grow());
  std::vector<void*> const b = blocks(100);
  for (std::size_t i = 0; i < 64; ++i) ASSERT_TRUE(stack.push(b[i]));
  ASSERT_TRUE(stack.grow());
  for (std::size_t i = 64; i < 100; ++i) ASSERT_TRUE(stack.push(b[i]));
  for (std::size_t i = 100; i-- > 0;) ASSERT_EQ(stack.pop(), b[i]) << i;
}

}  // namespace
}  // namespace ridaz
