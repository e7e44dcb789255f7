// An action whose duration a condition gives ([start] duration >= 1): FTP
// and the SMT planner read the condition as the action's duration
// constraint and plan with it; ZOvezud and IW, which take durations from
// untimed constraints alone, refuse the problem before searching, with one
// text under every heuristic, whether or not the goal can be reached.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "planners/planner_configurations.hpp"
#include "planners/planner_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using DurationsGivenByConditionsTest = PlannerTest;

// "$" stands for the goal.
std::string const kWait =
    "fluent boolean on;\nfluent boolean never;\n[start] on := false;\n[start] never := false;\n"
    "action wait() { [start] duration >= 1; [end] on := true; };\n"
    "goal [end] $;\n";

// What a configuration answers, "$" standing for the planner's name.
std::string expected(PlannerConfiguration const& c, bool reachable) {
  if (c.planner == "zovezud" || c.planner == "iw") {
    std::string const name = c.planner == "iw" ? "IW" : "ZOvezud";
    return "InvalidParameterError: " + name +
           " does not support durations given by conditions: action wait: its duration is given "
           "only by a condition ([start] (duration >= 1)); " +
           name +
           " takes an action's duration from its untimed duration constraints, such as "
           "(duration >= 1)";
  }
  if (!reachable) return "no plan";
  return c.planner == "ftp" ? "valid: 0: wait() [1]\n" : "valid: wait() [1]\n";
}

TEST_F(DurationsGivenByConditionsTest, EachPlannerAnswersAsItsReadingOfDurationsAllows) {
  for (bool const reachable : {true, false}) {
    std::string text = kWait;
    text.replace(text.find('$'), 1, reachable ? "on" : "never");
    auto const problem = parse(text);
    for (PlannerConfiguration const& c : planner_configurations()) {
      SCOPED_TRACE(c.name() + (reachable ? "" : ", goal out of reach"));
      EXPECT_EQ(planner_answer_without_smt_times(env, problem, c), expected(c, reachable));
    }
  }
}

// The problem as first met, from its file.
TEST_F(DurationsGivenByConditionsTest, TheFixtureAsFirstMet) {
  auto const problem = read_anml("unsupported/duration_by_condition.anml");
  for (PlannerConfiguration const& c : planner_configurations()) {
    SCOPED_TRACE(c.name());
    EXPECT_EQ(planner_answer_without_smt_times(env, problem, c), expected(c, true));
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
