// The FTP planner guided by each heuristic of "ftp-heuristic", alone and
// together (one queue each, taken in turn): every plan found is checked by
// replaying it and by the plan validator.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "encoders/tt_validator.hpp"
#include "model/walkers/free_vars.hpp"
#include "planners/smt/plan_replay.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/h_add.hpp"
#include "planners/tp/tp_fixture.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::FtpPlanner;
using Names = std::vector<std::string>;

class FtpHeuristicsTest : public TpTest {
 protected:
  // The plan, null when there is none; a plan found must pass both checks.
  std::shared_ptr<TimeTriggeredPlan> solve(std::shared_ptr<ProblemInstanceImpl> const& problem,
                                           FtpPlanner::HeuristicFunction h = nullptr) {
    FtpPlanner planner(env, problem, std::move(h));
    std::shared_ptr<Plan> plan = planner.solve();
    slots = planner.heuristics_.size();
    expansions = planner.expansions_;
    if (!plan) return nullptr;
    auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan);
    EXPECT_TRUE(tt != nullptr);
    if (!tt) return nullptr;
    std::ostringstream text;
    tt->print(text);
    EXPECT_EQ(PlanReplay(env, *problem).check(*tt), "") << text.str();
    EXPECT_TRUE(TTValidator(env, problem).check_validity(tt)) << text.str();
    return tt;
  }

  void use(Names const& names) { env.configuration.set_value("ftp-heuristic", names); }

  static std::vector<Names> const& choices() {
    static std::vector<Names> const all{
        {"hadd"},  {"hff"},   {"hmax"}, {"hlandmarks"},
        {"hsize"}, {"blind"}, {},       {"hadd", "hff", "hmax", "hlandmarks", "hsize", "blind"}};
    return all;
  }

  unsigned long slots = 0;
  unsigned long expansions = 0;
};

TEST_F(FtpHeuristicsTest, EveryHeuristicAloneAndAllTogetherPlanTheFixtures) {
  char const* const fixtures[] = {"ftp/one_action.anml", "ftp/match.anml",
                                  "ftp/window.anml",     "ftp/relay.anml",
                                  "ftp/late_start.anml", "ftp/same_time_effects.anml",
                                  "rooms.anml"};
  for (Names const& names : choices()) {
    use(names);
    for (char const* name : fixtures) {
      SCOPED_TRACE(::testing::PrintToString(names) + ": " + name);
      auto plan = solve(read_anml(name));
      ASSERT_TRUE(plan != nullptr);
      EXPECT_GT(plan->size(), 0u);
      EXPECT_EQ(slots, names.size());
    }
  }
}

// The openable sets are made from every action, the lamp of rooms
// included, which the additive heuristics prune as useless: every heuristic
// plans with them, and a state with the lamp open costs its finishing too.
// f = 0.5 g + 0.5 h with g = 1; the root's h is 8, and the open lamp adds
// the two literals of its last phase to hadd and that phase's action to hff.
// Every call relaxes the problem again: a second plan of the same problem
// must meet the expressions of the first instead of making new ones, which
// would stay in the environment until its end.
TEST_F(FtpHeuristicsTest, PlanningAgainMakesNoNewExpressions) {
  char const* const fixtures[] = {"ftp/relay.anml", "ftp/window.anml", "rooms.anml"};
  for (Names const& names : choices()) {
    use(names);
    for (char const* name : fixtures) {
      SCOPED_TRACE(::testing::PrintToString(names) + ": " + name);
      auto problem = read_anml(name);
      std::string first;
      std::uint64_t after_first = 0;
      for (int run = 0; run < 3; ++run) {
        auto plan = solve(problem);
        ASSERT_TRUE(plan != nullptr);
        std::ostringstream text;
        plan->print(text);
        if (run == 0) {
          first = text.str();
          after_first = f.nodes().size();
        }
        EXPECT_EQ(text.str(), first) << "run " << run;
        EXPECT_EQ(f.nodes().size(), after_first) << "run " << run;
      }
    }
  }
}

TEST_F(FtpHeuristicsTest, OpenableSetsMayOpenWhatThePruningDropped) {
  for (long diamond : {0L, 1L}) {
    env.configuration.set_value("ftp-diamond", diamond);
    for (Names const& names : choices()) {
      use(names);
      SCOPED_TRACE(::testing::PrintToString(names) + ", diamond " + std::to_string(diamond));
      try {
        EXPECT_TRUE(solve(read_anml("rooms.anml")) != nullptr);
      } catch (RidazError const& e) {
        ADD_FAILURE() << e.what();
      }
    }
  }
  env.configuration.set_value("ftp-diamond", 1L);
  struct Case {
    char const* heuristic;
    double opened_f;
  };
  for (Case const& c : {Case{"hadd", 5.5}, Case{"hff", 5.0}}) {
    SCOPED_TRACE(c.heuristic);
    use({c.heuristic});
    FtpPlanner planner(env, read_anml("rooms.anml"), nullptr);
    planner.initialize_heuristic();
    for (auto const& action : planner.actions_) EXPECT_NE(action->name(), "switch_lamp");
    std::set<std::shared_ptr<ActionImpl>> const* lamp = nullptr;
    for (auto const& set : planner.openable_sets_) {
      if ((*set.begin())->name() == "switch_lamp") lamp = &set;
    }
    ASSERT_NE(lamp, nullptr);
    std::unique_ptr<tp::ftp::SearchState<double>> root(planner.initial_state<double>());
    ASSERT_NE(root, nullptr);
    model::ExpressionFreeVars free_vars(env);
    std::unique_ptr<tp::ftp::SearchState<double>> opened(
        planner.get_new_state(root.get(), *lamp, free_vars, true));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->g(), 1.0);
    EXPECT_EQ(opened->f(0), c.opened_f);
  }
}

TEST_F(FtpHeuristicsTest, TheDefaultHeuristicPlansTheFirstFixture) {
  FtpPlanner planner(env, read_anml("ftp/one_action.anml"), nullptr);
  std::shared_ptr<Plan> plan = planner.solve();
  ASSERT_TRUE(plan != nullptr);
  ASSERT_EQ(planner.heuristics_.size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<tp::HAdd>(planner.heuristics_[0]) != nullptr);
  std::ostringstream text;
  plan->print(text);
  EXPECT_EQ(text.str(), "0: a() [5]\n");
}

TEST_F(FtpHeuristicsTest, UnsolvableFixturesEndUnderEveryHeuristic) {
  for (Names const& names : choices()) {
    use(names);
    SCOPED_TRACE(::testing::PrintToString(names));
    EXPECT_EQ(solve(read_anml("ftp/unreachable.anml")), nullptr);
  }
}

// No root state: no landmark heuristic is made, and the search ends at once.
TEST_F(FtpHeuristicsTest, AFalseConditionAtTimeZeroLeavesNoLandmarkHeuristic) {
  auto problem = parse(
      "fluent boolean p;\n[start] p := false;\n[start] p;\n"
      "action a() { duration := 1; [end] p := true; };\ngoal [end] p;\n");
  for (Names const& names : {Names{"hlandmarks"}, Names{"hlandmarks", "hadd"}}) {
    use(names);
    SCOPED_TRACE(::testing::PrintToString(names));
    EXPECT_EQ(solve(problem), nullptr);
    EXPECT_EQ(slots, names.size() - 1);
    EXPECT_EQ(expansions, 0u);
  }
}

TEST_F(FtpHeuristicsTest, ACustomFunctionTakesTheFirstQueueBesideTheOthers) {
  use({"hmax", "hadd"});
  unsigned long calls = 0;
  auto plan = solve(read_anml("ftp/relay.anml"),
                    [&calls](ridaz::SearchState const*, FluentIndex const&) {
                      ++calls;
                      return 0.0;
                    });
  ASSERT_TRUE(plan != nullptr);
  EXPECT_EQ(slots, 3u);
  EXPECT_GT(calls, 0u);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
