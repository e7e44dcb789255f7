#include "planners/tp/ftp/state_block_pool.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::StateBlockPool;

// Outside every scope there is no pool; a scope's pool is current while it
// lives, an inner scope's while that one lives, and each end brings back
// the one before.
TEST(FtpStateBlockPoolTest, ScopesNestAndOutsideThemThereIsNone) {
  EXPECT_EQ(StateBlockPool::current(), nullptr);
  {
    StateBlockPool::Scope const outer;
    TNNodePool* const first = StateBlockPool::current();
    ASSERT_NE(first, nullptr);
    {
      StateBlockPool::Scope const inner;
      EXPECT_NE(StateBlockPool::current(), nullptr);
      EXPECT_NE(StateBlockPool::current(), first);
    }
    EXPECT_EQ(StateBlockPool::current(), first);
  }
  EXPECT_EQ(StateBlockPool::current(), nullptr);
}

// A named block names the pool current at its making, or none outside
// every scope, and goes back there when freed, also after its scope ended.
TEST(FtpStateBlockPoolTest, ANamedBlockGoesBackToThePoolOfItsMaking) {
  void* plain = StateBlockPool::allocate_named(40);
  static_cast<char*>(plain)[39] = 'x';
  void* late = nullptr;
  {
    StateBlockPool::Scope const scope;
    TNNodePool* const pool = StateBlockPool::current();
    std::size_t const before = pool->live();
    for (std::size_t bytes : {8u, 40u, 216u, 1000u}) {
      void* block = StateBlockPool::allocate_named(bytes);
      ASSERT_EQ(pool->live(), before + 1) << bytes;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % sizeof(void*), 0u) << bytes;
      EXPECT_EQ(TNNodePool::owner_of(block), pool) << bytes;
      static_cast<char*>(block)[bytes - 1] = 'y';
      StateBlockPool::deallocate_named(block, bytes);
      EXPECT_EQ(pool->live(), before) << bytes;
    }
    late = StateBlockPool::allocate_named(64);
    StateBlockPool::deallocate_named(plain, 40);
    EXPECT_EQ(pool->live(), before + 1);
  }
  static_cast<char*>(late)[63] = 'z';
  StateBlockPool::deallocate_named(late, 64);
  StateBlockPool::deallocate_named(nullptr, 64);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
