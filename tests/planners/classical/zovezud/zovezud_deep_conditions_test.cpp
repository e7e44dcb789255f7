// Conditions nested far deeper than a call stack goes: the searches and
// every heuristic of theirs walk them without recursion.

#include <gtest/gtest.h>

#include <string>

#include "planners/planner_configurations.hpp"
#include "zovezud_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

class ZOvezudDeepConditionsTest : public ZOvezudTest {};

// ((p and p) and p) ... with `depth` conjunctions.
std::string nested_and(std::size_t depth) {
  std::string text(depth, '(');
  text += "p";
  for (std::size_t i = 0; i < depth; ++i) text += " and p)";
  return text;
}

TEST_F(ZOvezudDeepConditionsTest, AConjunctionNestedAHundredThousandDeepIsPlannedFor) {
  std::string const deep = nested_and(100000);
  std::string const head =
      "fluent boolean p;\nfluent boolean g;\n[start] p := true;\n[start] g := false;\n";
  std::string const texts[] = {
      // In the goal.
      head + "action go() { duration := 1; [end] g := true; };\ngoal [end] g and " + deep + ";\n",
      // In an action's condition, read where its start effect holds.
      head + "fluent boolean q;\n[start] q := false;\naction go() { duration := 1; "
             "[start] q := true; [end] q and " + deep + "; [end] g := true; };\ngoal [end] g;\n",
  };
  for (std::string const& text : texts) {
    auto problem = parse(text);
    for (PlannerConfiguration const& configuration : planner_configurations()) {
      if (configuration.planner != "zovezud" && configuration.planner != "iw") continue;
      EXPECT_EQ(planner_answer(env, problem, configuration), "valid: 0: go() [1]\n")
          << configuration.name();
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
