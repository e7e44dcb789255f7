#include "planners/tp/ftp/state_block_pool.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace testing
}  // namespace ridaz
