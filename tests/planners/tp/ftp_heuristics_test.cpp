// The FTP planner guided by each heuristic of "ftp-heuristic", alone and
// together (one queue each, taken in turn): every plan found is checked by
// replaying it and by the plan validator.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "encoders/tt_validator.hpp"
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
                                  "ftp/late_start.anml", "rooms.anml"};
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
// included, which the additive heuristics prune as useless: opening it
// anyway leaves their estimates as they were.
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
