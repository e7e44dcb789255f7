#include "planners/tp/ftp/state_block_allocator.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "planners/tp/ftp/state_block_pool.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::StateBlockAllocator;
using tp::ftp::StateBlockPool;

struct Item {
  double value;
  long count;
};

// In a scope, blocks come from the scope's pool and go back to it; the
// allocator keeps that pool, so a block still out when the scope ends goes
// back there too.
TEST(FtpStateBlockAllocatorTest, DrawsFromThePoolOfItsMakingAndGivesBackThere) {
  StateBlockAllocator<Item> kept;
  Item* late = nullptr;
  {
    StateBlockPool::Scope const scope;
    TNNodePool* const pool = StateBlockPool::current();
    std::size_t const before = pool->live();
    StateBlockAllocator<Item> allocator;
    EXPECT_EQ(allocator.pool(), pool);
    Item* items = allocator.allocate(3);
    ASSERT_EQ(pool->live(), before + 1);
    EXPECT_EQ(TNNodePool::owner_of(items), pool);
    for (int i = 0; i < 3; ++i) items[i] = Item{i * 1.5, i};
    EXPECT_EQ(items[2].value, 3.0);
    EXPECT_EQ(items[1].count, 1);
    allocator.deallocate(items, 3);
    EXPECT_EQ(pool->live(), before);
    kept = allocator;
    late = kept.allocate(1);
    EXPECT_EQ(pool->live(), before + 1);
  }
  late->count = 7;
  EXPECT_EQ(late->count, 7);
  kept.deallocate(late, 1);
}

// Outside every scope a block comes from operator new; allocators compare
// equal exactly when they draw from one pool.
TEST(FtpStateBlockAllocatorTest, OutsideAScopeBlocksComeFromTheHeap) {
  StateBlockAllocator<Item> plain;
  EXPECT_EQ(plain.pool(), nullptr);
  Item* item = plain.allocate(2);
  item[1] = Item{2.5, 4};
  EXPECT_EQ(item[1].count, 4);
  plain.deallocate(item, 2);
  StateBlockPool::Scope const scope;
  StateBlockAllocator<int> pooled;
  EXPECT_TRUE(plain == StateBlockAllocator<int>(plain));
  EXPECT_FALSE(plain == pooled);
  EXPECT_TRUE(plain != pooled);
  EXPECT_THROW(plain.allocate(static_cast<std::size_t>(-1) / sizeof(Item) + 1), std::bad_alloc);
  auto shared = std::allocate_shared<Item>(StateBlockAllocator<Item>(), Item{1.0, 9});
  EXPECT_EQ(shared->count, 9);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
