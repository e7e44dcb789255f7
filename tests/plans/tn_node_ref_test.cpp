#include "plans/tn_node_ref.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "plans/temporal_network.hpp"
#include "plans/tn_node_pool.hpp"

namespace ridaz {
namespace {

using Ref = TNNodeRef<double>;

Ref node(unsigned target, Ref next) {
  return detail::tn_make_node<double>(detail::tn_current_node_pool<double>(), target, 0,
                                      Bound<double>{-1.0, false}, std::move(next));
}

// Every handle is an owner: copies add one, moves hand theirs over, and
// the last one to go releases the node and its share of the rest of the
// list, wherever the node came from.
TEST(TNNodeRefTest, CountsOwnersAndReleasesWithTheLast) {
  for (bool pooled : {true, false}) {
    std::optional<TNNodePoolScope<double>> scope;
    if (pooled) scope.emplace();
    Ref tail = node(1, nullptr);
    Ref head = node(2, tail);
    EXPECT_EQ(tail.use_count(), 2);
    EXPECT_EQ(head->next, tail);
    EXPECT_EQ(head->pooled, pooled);
    Ref other = node(3, tail);  // a second list shares the tail
    EXPECT_EQ(tail.use_count(), 3);
    Ref copy = head;
    EXPECT_EQ(head.use_count(), 2);
    Ref moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(head.use_count(), 2);
    if (pooled) {
      EXPECT_EQ(scope->pool().live(), 3u);
    }
    head.reset();
    moved.reset();  // the last owner of the head: the tail loses one
    EXPECT_EQ(tail.use_count(), 2);
    if (pooled) {
      EXPECT_EQ(scope->pool().live(), 2u);
    }
    tail = other;  // the old tail keeps its owner in `other`'s node
    EXPECT_EQ(tail->target, 3u);
    EXPECT_EQ(tail->next->target, 1u);
    EXPECT_EQ(tail->next.use_count(), 1);
    tail.reset();
    other.reset();
    if (pooled) {
      EXPECT_EQ(scope->pool().live(), 0u);
    }
    EXPECT_EQ(tail.use_count(), 0);
  }
}

// Assigning a list its own successor: the new node must be held before
// the old one, its only owner, goes.
TEST(TNNodeRefTest, AssigningTheNextOfItsOwnNodeKeepsIt) {
  TNNodePoolScope<double> scope;
  Ref list = node(1, node(2, node(3, nullptr)));
  list = list->next;
  ASSERT_TRUE(list);
  EXPECT_EQ(list->target, 2u);
  list = std::move(list->next);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->target, 3u);
  EXPECT_EQ(scope.pool().live(), 1u);
  list.reset();
  EXPECT_EQ(scope.pool().live(), 0u);
}

// A count at its top is never changed again: the node is kept for good
// rather than freed while in use.
TEST(TNNodeRefTest, ACountAtItsTopPinsTheNode) {
  TNNodePoolScope<double> scope;
  Ref a = node(1, nullptr);
  a->owners = UINT32_MAX - 1;
  Ref b = a;  // the top
  Ref c = a;  // stays there
  EXPECT_EQ(a->owners, UINT32_MAX);
  b.reset();
  c.reset();
  EXPECT_EQ(a->owners, UINT32_MAX);
  EXPECT_EQ(scope.pool().live(), 1u);
  a->owners = 1;  // unpinned by hand, so that the test leaks nothing
  a.reset();
  EXPECT_EQ(scope.pool().live(), 0u);
}

// A pooled block names its pool through its chunk, over several chunks
// and for two pools at once.
TEST(TNNodeRefTest, BlocksFindTheirPool) {
  struct Block {
    void* at;
    TNNodePool* pool;
    std::size_t bytes;
  };
  TNNodePool* first = TNNodePool::create();
  TNNodePool* second = TNNodePool::create();
  std::vector<Block> blocks;
  for (int i = 0; i < 150000; ++i) {
    TNNodePool* pool = i % 3 == 0 ? second : first;
    blocks.push_back(Block{pool->allocate(32, 8), pool, 32});
  }
  blocks.push_back(Block{first->allocate(TNNodePool::kLargest, 16), first, TNNodePool::kLargest});
  for (Block const& block : blocks) ASSERT_EQ(TNNodePool::owner_of(block.at), block.pool);
  for (Block const& block : blocks) block.pool->deallocate(block.at, block.bytes, 16);
  EXPECT_EQ(first->live(), 0u);
  EXPECT_EQ(second->live(), 0u);
  first->release();
  second->release();
}

TEST(TNNodeRefTest, ANodeOfDoubleTakesThirtyTwoBytes) {
  EXPECT_EQ(sizeof(TNNeighbors<double>), 32u);
  EXPECT_EQ(TNNodePool::block_bytes(sizeof(TNNeighbors<double>)), 32u);
}

}  // namespace
}  // namespace ridaz
