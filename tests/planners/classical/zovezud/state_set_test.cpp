// The search's set of states met: lookups by value, and removals that keep
// every other entry reachable whatever the collisions.

#include "planners/classical/zovezud/state_set.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "planners/planner_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

class StateSetTest : public PlannerTest {
 protected:
  std::vector<std::unique_ptr<zovezud::SearchState>> states;

  // A state of three slots spelling i in base 20.
  zovezud::SearchState* state(long i) {
    states.push_back(std::make_unique<zovezud::SearchState>(3));
    for (unsigned long slot = 0; slot < 3; ++slot, i /= 20) {
      states.back()->write(slot, num(i % 20));
    }
    return states.back().get();
  }
};

TEST_F(StateSetTest, FindsStatesByValueAcrossGrowthAndRemovals) {
  zovezud::StateSet set;
  std::vector<zovezud::SearchState*> kept;
  for (long i = 0; i < 3000; ++i) {
    kept.push_back(state(i));
    set.insert(kept.back());
  }
  EXPECT_EQ(set.size(), 3000u);
  // An equal state made apart is found; one never inserted is not.
  EXPECT_TRUE(set.contains(state(1234)));
  EXPECT_FALSE(set.contains(state(7999)));
  for (long i = 0; i < 3000; i += 3) set.erase(kept[i]);
  set.erase(state(5));  // an equal state that is not the entry: nothing goes
  EXPECT_EQ(set.size(), 2000u);
  for (long i = 0; i < 3000; ++i) EXPECT_EQ(set.contains(state(i)), i % 3 != 0) << i;
  for (long i = 0; i < 3000; i += 3) set.insert(kept[i]);
  for (long i = 0; i < 3000; ++i) EXPECT_TRUE(set.contains(kept[i])) << i;
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
