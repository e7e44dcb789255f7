#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "encoders/tt_validator.hpp"
#include "planners/rl/rl_fixture.hpp"
#include "planners/rl/rl_heuristic.hpp"
#include "planners/rl/rl_model_file.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

// errands: broken 0, charge 1, idle 2, move_0 (hall -> garden) 3,
// move_1 (garden -> hall) 4; the root has one todo list, the goals.
class RLStepTest : public RLTest {
 protected:
  RLStepTest() { env.configuration.set_value("ftp-heuristic", std::vector<std::string>{"blind"}); }

  Node* value(RLSimulator& sim, RLSimulator::State const& s, std::string const& fluent) {
    return s.value(sim.interpretation_, fluent_ref(sim, fluent));
  }
};

TEST_F(RLStepTest, InitialStateAndSteps) {
  auto sim = errands();
  auto root = sim->initial_state();
  ASSERT_NE(root, nullptr);
  EXPECT_NE(sim->initial_state(), root);  // a new object each time
  EXPECT_EQ(sim->heuristic_value(root), 0.0);
  EXPECT_EQ(root->g(), 0.0);
  ASSERT_EQ(root->todo_.size(), 1u);
  EXPECT_FALSE(sim->done(root));

  // Opening charge; the same state and number give the same successor,
  // whatever with_heuristics says.
  auto opened = sim->step(root, 1, true);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(sim->step(root, 1, false), opened);
  EXPECT_EQ(opened->g(), 1.0);
  EXPECT_TRUE(sim->is_running(opened, 1));
  EXPECT_EQ(root->todo_.size(), 1u);  // the parent is not changed
  ASSERT_EQ(opened->todo_.size(), 2u);

  // The number of a running action continues it: the lamp comes on.
  auto lit = sim->step(opened, 1, false);
  ASSERT_NE(lit, nullptr);
  EXPECT_EQ(value(*sim, *lit, "lamp_on"), truth(true));
  EXPECT_EQ(lit->todo_.size(), 2u);
  // Numbers 5 and 6 name the opened state's lists: the goals, then charge.
  auto lit_by_list = sim->step(opened, 6, false);
  ASSERT_NE(lit_by_list, nullptr);
  EXPECT_EQ(value(*sim, *lit_by_list, "lamp_on"), truth(true));

  // The goals cannot be closed yet, and broken never starts: no successor,
  // remembered as such.
  EXPECT_EQ(sim->step(root, 5, false), nullptr);
  EXPECT_EQ(sim->step(root, 0, false), nullptr);
  EXPECT_EQ(sim->step(root, 0, false), nullptr);

  try {
    sim->step(root, 6, false);
    ADD_FAILURE() << "no error";
  } catch (std::out_of_range const& e) {
    EXPECT_EQ(std::string(e.what()),
              "vector::_M_range_check: __n (which is 1) >= this->size() (which is 1)");
  }
}

TEST_F(RLStepTest, AnEpisodeToTheGoals) {
  env.configuration.set_value("subgoals-reward", 1L);
  auto sim = errands();
  auto s = sim->initial_state();
  double total = 0.0;
  auto take = [&](unsigned long a) {
    ASSERT_FALSE(sim->done(s)) << a;
    auto next = sim->step(s, a, false);
    ASSERT_NE(next, nullptr) << a;
    total += sim->reward(s, next);
    s = next;
  };
  // Charge (open, light the lamp, fill up), then move to the garden until
  // the move is over, then close the goals, the only list left.
  for (unsigned long a : {1UL, 1UL, 1UL, 3UL}) take(a);
  while (sim->is_running(s, 3)) take(3);
  ASSERT_EQ(s->todo_.size(), 1u);
  take(5);
  EXPECT_TRUE(sim->done(s));
  EXPECT_EQ(value(*sim, *s, "robot_at"), room(*sim, "garden"));
  // Each goal once at 1e-5 / 2, then 1 for the final state.
  EXPECT_DOUBLE_EQ(total, 1e-5 + 1.0);
  // With the episode limit reached first.
  auto short_sim = errands(kAllOn, 2);
  auto t = short_sim->step(short_sim->step(short_sim->initial_state(), 1, false), 1, false);
  EXPECT_TRUE(short_sim->done(t));
}

TEST_F(RLStepTest, StepCacheCapacity) {
  auto none = errands(kAllOn, 10, 0);
  auto root = none->initial_state();
  auto first = none->step(root, 1, false);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(none->step(root, 1, false), first);

  auto one = errands(kAllOn, 10, 1);
  root = one->initial_state();
  first = one->step(root, 1, false);
  EXPECT_EQ(one->step(root, 1, false), first);
  auto other = one->step(root, 2, false);
  EXPECT_EQ(one->step(root, 2, false), other);
  EXPECT_NE(one->step(root, 1, false), first);  // pushed out by the idle step
}

// The additive heuristics prune the planner's actions to those useful for
// the goals, but the simulator opens any applicable action: in rooms the
// lamp is of no use, and a state with it open is still evaluated under
// every heuristic, which counts finishing it. f = 0.5 g + 0.5 h with g = 1;
// the root's h is 8 under both additive heuristics (hff's relaxed plan:
// take the key, open the door and three moves, each in its phases), and
// the open lamp adds the two literals of its last phase (2 to hadd) and
// that phase's action (1 to hff).
TEST_F(RLStepTest, AnActionThePruningDroppedIsStillEvaluated) {
  struct Case {
    char const* heuristic;
    double root_f;    // of the root evaluated as the planner does; -1: not asked
    double opened_f;  // of the state with the lamp open; -1: not asked
  };
  Case const cases[] = {
      {"hadd", 4.0, 5.5}, {"hff", 4.0, 5.0}, {"hmax", -1, -1}, {"hlandmarks", -1, -1},
      {"hsize", -1, -1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.heuristic);
    env.configuration.set_value("ftp-heuristic", std::vector<std::string>{c.heuristic});
    auto sim = make(read_anml("rooms.anml"));
    auto root = sim->initial_state();
    unsigned long lamp = 0;
    while (lamp < sim->actions_.size() && sim->actions_[lamp]->name() != "switch_lamp") ++lamp;
    ASSERT_LT(lamp, sim->actions_.size());
    ASSERT_TRUE(sim->is_applicable(root, lamp));
    RLSimulator::StatePtr opened;
    EXPECT_EQ(failure([&] { opened = sim->step(root, lamp, true); }), "");
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(sim->is_running(opened, lamp));
    if (c.opened_f < 0) continue;
    // set_heuristics destroys a dead end itself.
    auto* evaluated = new RLSimulator::State(*root);
    ASSERT_TRUE(sim->set_heuristics(evaluated));
    EXPECT_EQ(sim->heuristic_value(evaluated), c.root_f);
    delete evaluated;
    EXPECT_EQ(sim->heuristic_value(opened), c.opened_f);
  }
}

// A value network that likes the lamp on and the robot in the garden
// guides the planner's search; the plan is valid.
TEST_F(RLStepTest, LearnedHeuristicGuidesTheSearch) {
  RLModelFile model;
  model.write({1.0f, 0.0f, -2.0f}, 0.0f, "sigmoid");
  env.configuration.set_value("ftp-heuristic", std::vector<std::string>{"rlvalue"});
  env.configuration.set_value("rlftp-model", model.path());

  auto problem = read_anml("rl/errands.anml");
  auto sim = make(problem, {true, false, false, false, false, false, false, false, false, false});
  std::shared_ptr<Plan> plan = sim->solve();
  ASSERT_EQ(sim->heuristics_.size(), 1u);
  EXPECT_NE(std::dynamic_pointer_cast<tp::RLHeuristic>(sim->heuristics_[0]), nullptr);
  auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan);
  ASSERT_NE(tt, nullptr);
  EXPECT_TRUE(TTValidator(env, problem).check_validity(tt));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
