// The relaxation the option names, and the pruning of the action list that
// follows the additive and FF relaxations.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "planners/classical/h_add.hpp"
#include "zovezud_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

class ZOvezudHeuristicChoiceTest : public ZOvezudTest {
 protected:
  std::shared_ptr<FluentImpl> lamp = mf.make_fluent("lamp", boolean(), {}, {});

  // a -> b -> c, the goal c; the edge x -> y is never reachable from a, and
  // the lamp matters to no goal.
  std::shared_ptr<ProblemInstanceImpl> walk() {
    ProblemParts parts = graph({{"a", "b"}, {"b", "c"}, {"x", "y"}}, "a", "c");
    parts.fluents.push_back(lamp);
    parts.actions.push_back(
        mf.make_action("switch", {}, false, {}, {duration_is(1), set(app(lamp), truth(true))}, {}));
    parts.expressions.push_back(at_start(f.make_assign(app(lamp), truth(false))));
    return parts.make(mf);
  }
  static std::vector<std::string> action_names(Planner const& planner) {
    std::vector<std::string> result;
    for (auto const& action : planner.actions()) result.push_back(action.action()->name());
    return result;
  }
};

TEST_F(ZOvezudHeuristicChoiceTest, TheAdditiveRelaxationsPruneTheActions) {
  auto problem = walk();
  for (std::string heuristic : {"hadd", "hff"}) {
    env.configuration.set_value("zovezud-heuristic", heuristic);
    Planner planner(env, problem, 0, nullptr);
    EXPECT_EQ(action_names(planner), (std::vector<std::string>{"go_a_b", "go_b_c"})) << heuristic;
    // The heuristic still costs every reachable action: the lamp was reached.
    auto const& relaxation = dynamic_cast<HAdd const&>(*planner.heuristic());
    std::vector<std::string> reached;
    for (auto const& action : relaxation.reachable()) reached.push_back(action->name());
    std::sort(reached.begin(), reached.end());
    EXPECT_EQ(reached, (std::vector<std::string>{"go_a_b", "go_b_c", "switch"})) << heuristic;
    auto plan = solve(planner);
    ASSERT_TRUE(plan) << heuristic;
    EXPECT_EQ(linearised(*plan), (std::vector<std::string>{"go_a_b() [1]", "go_b_c() [1]"}));
  }
}

// The max relaxation keeps the actions its fact layers fire from the initial
// state, useful to the goals or not: go_x_y never applies, the lamp's switch does.
TEST_F(ZOvezudHeuristicChoiceTest, TheMaxRelaxationKeepsTheActionsItFires) {
  auto problem = walk();
  env.configuration.set_value("zovezud-heuristic", "hmax");
  Planner planner(env, problem, 0, nullptr);
  EXPECT_EQ(action_names(planner), (std::vector<std::string>{"go_a_b", "go_b_c", "switch"}));
  auto plan = solve(planner);
  ASSERT_TRUE(plan);
  EXPECT_EQ(linearised(*plan), (std::vector<std::string>{"go_a_b() [1]", "go_b_c() [1]"}));
}

TEST_F(ZOvezudHeuristicChoiceTest, TheOtherHeuristicsKeepEveryAction) {
  auto problem = walk();
  for (std::string heuristic : {"hlandmarks", "blind"}) {
    env.configuration.set_value("zovezud-heuristic", heuristic);
    Planner planner(env, problem, 0, nullptr);
    EXPECT_EQ(action_names(planner),
              (std::vector<std::string>{"go_a_b", "go_b_c", "go_x_y", "switch"}))
        << heuristic;
    auto plan = solve(planner);
    ASSERT_TRUE(plan) << heuristic;
    EXPECT_EQ(linearised(*plan), (std::vector<std::string>{"go_a_b() [1]", "go_b_c() [1]"}));
  }
}

TEST_F(ZOvezudHeuristicChoiceTest, WithoutGoalsTheEmptyConjunctionPrunesEverything) {
  ProblemParts parts = graph({{"a", "b"}}, "a", "b");
  parts.expressions.pop_back();
  auto problem = parts.make(mf);
  for (std::string heuristic : {"hadd", "hff", "hlandmarks"}) {
    env.configuration.set_value("zovezud-heuristic", heuristic);
    Planner planner(env, problem, 0, nullptr);
    EXPECT_EQ(action_names(planner).size(), heuristic == "hlandmarks" ? 1u : 0u) << heuristic;
    auto initial = planner.initial_state();
    EXPECT_EQ((*planner.heuristic())(*initial), 0.0) << heuristic;
    auto plan = solve(planner);
    ASSERT_TRUE(plan) << heuristic;
    EXPECT_EQ(plan->size(), 0u);
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
