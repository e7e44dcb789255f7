#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "planners/rl/rl_fixture.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::MemoryEntry;

class RLReplayTest : public RLTest {
 protected:
  // A copy the replay may take and delete.
  static RLSimulator::State* owned(RLSimulator::StatePtr const& s) {
    return new RLSimulator::State(*s);
  }
  bool simultaneity() { return env.configuration.get_boolean_value("simultaneity"); }
};

TEST_F(RLReplayTest, PlansDoNotMapForwardThroughTheCompilers) {
  auto sim = errands();
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  EXPECT_EQ(failure([&] { delete sim->goal_state(plan); }), "InternalError: Not supported!");
}

TEST_F(RLReplayTest, APathReplayedGivesOneMemoryPerStepButTheLast) {
  auto sim = errands();
  std::vector<RLSimulator::StatePtr> states{sim->initial_state()};
  for (unsigned long a : {1UL, 1UL, 1UL, 3UL}) {
    states.push_back(sim->step(states.back(), a, false));
    ASSERT_NE(states.back(), nullptr) << a;
  }
  env.configuration.set_value("simultaneity", true);
  std::vector<MemoryEntry> memories = sim->get_memory({owned(states.back())});
  EXPECT_TRUE(simultaneity());
  ASSERT_EQ(memories.size(), 4u);
  for (std::size_t i = 0; i < memories.size(); ++i) {
    EXPECT_EQ(memories[i].state, sim->get_state_as_float_vec(states[i])) << i;
    // One successor per todo list and one per action, absent ones as -1.
    EXPECT_EQ(memories[i].successors.size(), states[i]->todo_.size() + sim->actions_.size()) << i;
  }
  // Two paths, one after the other; an empty path gives nothing.
  memories = sim->get_memory({owned(states[2]), owned(states[0]), owned(states[1])});
  EXPECT_EQ(memories.size(), 3u);
}

TEST_F(RLReplayTest, APathLeavingTheSuccessorsFailsAndRestoresTheOption) {
  auto sim = errands();
  auto* lost = owned(sim->initial_state());
  lost->add_to_path({sim->start_end_events_.at(action(*sim, "broken")).first, 5});
  for (bool before : {true, false}) {
    env.configuration.set_value("simultaneity", before);
    auto* copy = new RLSimulator::State(*lost);
    EXPECT_EQ(failure([&] { sim->get_memory({copy}); }),
              "InternalError: The replayed path leaves the simulator's successors");
    EXPECT_EQ(simultaneity(), before);
  }
  delete lost;
}

TEST_F(RLReplayTest, NoSmtPlanGivesNoMemories) {
  auto sim = errands();
  int const level = Log::reporting_level_;
  // Horizon 2 leaves the planner no horizon to try.
  EXPECT_EQ(sim->dump_memory_from_a_smt_run(2), "");
  EXPECT_EQ(env.configuration.get_integer_value("smt-max-horizon"), 2);
  EXPECT_EQ(Log::reporting_level_, level);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
