// The replay of the plans the classical searches find: when it runs, what
// it accepts, and the refusal that names what the first rejected plan
// fails.

#include "planners/classical/plan_replay.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "planners/planner_fixture.hpp"
#include "plans/time_triggered_plan.hpp"
#include "plans/ttp_parser.hpp"

namespace ridaz {
namespace testing {
namespace {

class PlanReplayTest : public PlannerTest {
 protected:
  std::shared_ptr<TimeTriggeredPlan> plan(std::shared_ptr<ProblemInstanceImpl> problem,
                                          std::string const& text) {
    std::istringstream in(text);
    return TTPParser(env, problem).parse(in);
  }
};

std::string const kFluents =
    "fluent boolean q;\nfluent boolean g;\n[start] q := false;\n[start] g := false;\n"
    "action mk() { duration := 1; [end] q := true; };\n";

// Only where the searches' view of a step and the validator may differ.
TEST_F(PlanReplayTest, RunsWhereTheOneStepViewMayDiffer) {
  struct Case {
    std::string label;
    std::string action;
    bool needed;
  };
  std::vector<Case> const cases = {
      {"start and end", "[start] q; [end] g := true;", false},
      {"over all", "[start, end] q; (start, end) q; [end] g := true;", false},
      {"untimed", "q; g := true;", false},
      {"start + 0 and end - 0", "[start + 0] q; [end - 0] g := true;", false},
      {"before the start", "[start - 2] q; [end] g := true;", true},
      {"after the end", "[end + 1] q; [end] g := true;", true},
      {"an effect in between", "[start + 1] q := false; [end] g := true;", true},
      {"a window in the action", "[start, end] contains q; [end] g := true;", true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    auto problem = parse(kFluents + "action a() { duration := 3; " + c.action + " };\ngoal [end] g;\n");
    EXPECT_EQ(PlanReplay(env, problem, "ZOvezud").needed(), c.needed);
  }
  auto windowed = parse(kFluents + "[0, 5] contains q;\n");
  EXPECT_TRUE(PlanReplay(env, windowed, "ZOvezud").needed());
}

TEST_F(PlanReplayTest, RefusesNamingWhatTheFirstRejectedPlanFails) {
  auto problem = parse(kFluents +
                       "action rd() { duration := 3; [start - 2] q; [end] g := true; };\n"
                       "goal [end] g;\n");
  PlanReplay replay(env, problem, "ZOvezud");
  // Nothing rejected: nothing to refuse.
  replay.refuse_rejected();
  EXPECT_FALSE(replay.accepts(plan(problem, "0: mk() [1]\n1.01: rd() [3]\n")));
  EXPECT_TRUE(replay.accepts(plan(problem, "0: mk() [1]\n3.01: rd() [3]\n")));
  // The second rejected plan is not the one named.
  EXPECT_FALSE(replay.accepts(plan(problem, "0: rd() [3]\n")));
  std::string const refusal =
      "InternalError: Search planner found no plan that the validator accepts: the first it "
      "found, once scheduled, fails: Condition q is violated!";
  EXPECT_EQ(error_of<InternalError>([&] { replay.refuse_rejected(); }), refusal);
  // The reason comes from the validator, not from the log: the caller's log
  // stays where it is, silent or not.
  {
    LevelLogCapture silent(LogLevel::NONE);
    EXPECT_EQ(error_of<InternalError>([&] { replay.refuse_rejected(); }), refusal);
    EXPECT_TRUE(silent.lines().empty());
  }
  LevelLogCapture debug(LogLevel::DEBUG);
  EXPECT_EQ(error_of<InternalError>([&] { replay.refuse_rejected(); }), refusal);
  EXPECT_FALSE(debug.starting_with("DEBUG: Condition q is violated!").empty());
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
