#include <gtest/gtest.h>

#include "planners/rl/rl_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

class RLEpisodeTest : public RLTest {
 protected:
  // Something pending, so that the state is not final.
  void keep_busy(RLSimulator& sim, RLSimulator::State& s) {
    s.todo_.push_back({{sim.global_end_events_.at(0), 6}});
  }
  void level(long value) { env.configuration.set_value("subgoals-reward", value); }
};

TEST_F(RLEpisodeTest, RewardLevels) {
  auto sim = errands();
  auto before = state(*sim, false, 4, "hall");
  auto after = state(*sim, false, 4, "garden");  // one goal of two now holds
  keep_busy(*sim, *before);
  keep_busy(*sim, *after);
  double const half = 0.5 * 1e-5;

  level(1);  // once per goal until reset
  EXPECT_DOUBLE_EQ(sim->reward(before, after), half);
  EXPECT_DOUBLE_EQ(sim->reward(after, after), 0.0);
  sim->reset();
  EXPECT_DOUBLE_EQ(sim->reward(after, after), half);

  level(2);  // when a goal comes to hold
  EXPECT_DOUBLE_EQ(sim->reward(before, after), half);
  EXPECT_DOUBLE_EQ(sim->reward(after, after), 0.0);

  level(3);  // whenever a goal holds
  EXPECT_DOUBLE_EQ(sim->reward(after, after), half);
  EXPECT_DOUBLE_EQ(sim->reward(after, before), 0.0);

  for (long none : {0L, 4L, -1L}) {
    level(none);
    EXPECT_DOUBLE_EQ(sim->reward(before, after), 0.0) << none;
  }

  // Into a final state: 1 at every level.
  auto final_state = state(*sim, false, 4, "hall");
  for (long any : {0L, 1L, 2L, 3L, 9L}) {
    level(any);
    EXPECT_DOUBLE_EQ(sim->reward(before, final_state), 1.0) << any;
  }
}

TEST_F(RLEpisodeTest, NoGoalEntriesGiveNoReward) {
  auto sim = make(parse("fluent boolean lit; [start] lit := false; goal [end] lit;\n"
                        "action on() { duration := 1; [end] lit := true; };"));
  ASSERT_TRUE(sim->goals_.empty());
  auto s = std::make_shared<RLSimulator::State>(1, 1, rational("1/100"));
  s->set_value(sim->interpretation_, sim->interpretation_.begin()->first, truth(true));
  s->todo_.push_back({{sim->global_end_events_.at(0), 2}});
  for (long any : {1L, 2L, 3L}) {
    level(any);
    EXPECT_EQ(sim->reward(s, s), 0.0);
  }
}

TEST_F(RLEpisodeTest, EpisodeEndsAndActionQueries) {
  auto sim = errands(kAllOn, 3);
  auto s = state(*sim, false, 4, "hall");
  EXPECT_TRUE(sim->done(s));  // nothing pending, nothing in force
  keep_busy(*sim, *s);
  EXPECT_FALSE(sim->done(s));
  s->set_g(2.9);
  EXPECT_FALSE(sim->done(s));
  s->set_g(3.0);
  EXPECT_TRUE(sim->done(s));
  EXPECT_TRUE(errands(kAllOn, 0)->done(state(*sim, false, 4, "hall")));

  // broken 0, charge 1, idle 2, move_0 3, move_1 4; lists from 5 on.
  s->todo_.push_back({{event_at(*sim, "charge", 2), 7}});
  s->set_f(4.25, 0);
  EXPECT_EQ(sim->heuristic_value(s), 4.25);
  EXPECT_EQ(sim->heuristic_value(s.get()), 4.25);
  std::vector<bool> running, applicable, never;
  for (unsigned long a = 0; a < 9; ++a) {
    running.push_back(sim->is_running(s, a));
    applicable.push_back(sim->is_applicable(s, a));
    never.push_back(sim->is_never_applicable(a));
  }
  EXPECT_EQ(running, (std::vector<bool>{false, true, false, false, false, true, true, true, true}));
  // charge runs and may still start (its start condition holds).
  EXPECT_EQ(applicable, (std::vector<bool>{false, true, true, true, false, true, true, true, true}));
  EXPECT_EQ(never, (std::vector<bool>{true, false, false, false, false, false, false, false, false}));
  EXPECT_EQ(sim->max_plan_size(), 3u);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
