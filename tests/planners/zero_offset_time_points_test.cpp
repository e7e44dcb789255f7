// A time point whose offset folds to 0 -- start + 0, start + 0.0,
// start + 2 - 2, start + 1/2 (a whole-number division), start - 0, and
// end - 0, end + 0 and the like -- is its anchor: in conditions, interval
// bounds, effects and goals, every planner configuration answers a problem
// so written with the very answer it gives the problem written with the
// bare anchor, and every plan validates.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "planners/planner_configurations.hpp"
#include "planners/planner_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

class ZeroOffsetTimePointsTest : public PlannerTest {
 protected:
  // The answer to the problem with its start and end so written.
  std::string answer(std::string const& text, std::string const& start, std::string const& end,
                     PlannerConfiguration const& configuration);
};

// The spellings of one anchor, the bare anchor first.
char const* const kStarts[] = {"start",         "start + 0",   "start + 0.0",
                               "start + 2 - 2", "start + 1/2", "start - 0"};
char const* const kEnds[] = {"end", "end - 0", "end + 0", "end - 0.0", "end + 2 - 2", "end - 1/2"};

std::string const kHead =
    "fluent boolean g;\nfluent boolean h;\n[start] g := false;\n[start] h := true;\n";

// A problem with "S" where the start is written and "E" where the end is.
struct Case {
  char const* name;
  std::string text;
  bool solvable;
};

Case const kCases[] = {
    {"a condition at the start that fails",
     kHead + "action a0() { duration := 3; [S] false; [end] g := true; };\ngoal [end] g;\n", false},
    {"a condition at the start that holds",
     kHead + "action a0() { duration := 3; [S] h; [end] g := true; };\ngoal [end] g;\n", true},
    {"an interval from the start that fails",
     kHead + "action a0() { duration := 3; [S, start + 1] false; [end] g := true; };\n"
             "goal [end] g;\n",
     false},
    {"an interval from the start that holds",
     kHead + "action a0() { duration := 3; [S, start + 1] h; [end] g := true; };\n"
             "goal [end] g;\n",
     true},
    {"an interval over the action that fails",
     kHead + "action a0() { duration := 3; [S, E] false; [end] g := true; };\ngoal [end] g;\n",
     false},
    {"an open interval over the action that holds",
     kHead + "action a0() { duration := 3; (S, E) h; [end] g := true; };\ngoal [end] g;\n", true},
    {"a condition at the end that fails",
     kHead + "action a0() { duration := 3; [E] false; [end] g := true; };\ngoal [end] g;\n", false},
    {"an interval to the end that fails",
     kHead + "action a0() { duration := 3; [end - 1, E] false; [end] g := true; };\n"
             "goal [end] g;\n",
     false},
    {"an interval to the end that holds",
     kHead + "action a0() { duration := 3; [end - 1, E] h; [end] g := true; };\n"
             "goal [end] g;\n",
     true},
    {"effects at the start and at the end on one fluent",
     kHead + "action a0() { duration := 3; [S] h := false; [E] h := true; [E] g := true; };\n"
             "goal [end] g and h;\n",
     true},
    {"a goal at the end of the plan",
     kHead + "action a0() { duration := 3; [end] g := true; };\ngoal [E] g;\n", true},
};

std::string spelt(std::string text, std::string const& start, std::string const& end) {
  for (std::size_t at = text.find('S'); at != std::string::npos; at = text.find('S', at)) {
    text.replace(at, 1, start);
    at += start.size();
  }
  for (std::size_t at = text.find('E'); at != std::string::npos; at = text.find('E', at)) {
    text.replace(at, 1, end);
    at += end.size();
  }
  return text;
}

std::string ZeroOffsetTimePointsTest::answer(std::string const& text, std::string const& start,
                                             std::string const& end,
                                             PlannerConfiguration const& configuration) {
  return planner_answer_without_smt_times(env, parse(spelt(text, start, end)), configuration);
}

TEST_F(ZeroOffsetTimePointsTest, EveryPlannerAnswersAsForTheBareAnchor) {
  for (Case const& c : kCases) {
    for (PlannerConfiguration const& configuration : planner_configurations()) {
      std::string const bare = answer(c.text, "start", "end", configuration);
      SCOPED_TRACE(std::string(c.name) + ", " + configuration.name());
      if (c.solvable) {
        EXPECT_EQ(bare.rfind("valid: ", 0), 0u) << bare;
      } else {
        EXPECT_EQ(bare, "no plan");
      }
      for (std::size_t k = 1; k < sizeof(kStarts) / sizeof(kStarts[0]); ++k) {
        SCOPED_TRACE(std::string(kStarts[k]) + ", " + kEnds[k]);
        EXPECT_EQ(answer(c.text, kStarts[k], kEnds[k], configuration), bare);
      }
    }
  }
}

// An assignment at start + 0 beside one at the start assigns the fluent
// twice at one time: refused, or no plan, as two at the bare start are.
// Refusals print the statements as written, which are left out here.
TEST_F(ZeroOffsetTimePointsTest, AnAssignmentAtStartPlusZeroClashesWithOneAtTheStart) {
  std::string const text =
      kHead + "action a0() { duration := 3; [start] h := true; [S] h := false; [end] g := true; "
              "};\ngoal [end] g;\n";
  auto const without_statements = [](std::string const& answer) {
    return answer.substr(0, answer.find(": ["));
  };
  for (PlannerConfiguration const& configuration : planner_configurations()) {
    std::string const bare = without_statements(answer(text, "start", "end", configuration));
    SCOPED_TRACE(configuration.name() + ": " + bare);
    EXPECT_EQ(bare.find("valid: "), std::string::npos);
    for (std::size_t k = 1; k < sizeof(kStarts) / sizeof(kStarts[0]); ++k) {
      SCOPED_TRACE(kStarts[k]);
      EXPECT_EQ(without_statements(answer(text, kStarts[k], kEnds[k], configuration)), bare);
    }
  }
}

// The problem as first met: FTP planned the action although its condition
// at start + 0 is false.
TEST_F(ZeroOffsetTimePointsTest, AFalseConditionAtStartPlusZeroLeavesNoPlan) {
  auto problem = read_anml("time_points/false_at_start_plus_zero.anml");
  for (PlannerConfiguration const& configuration : planner_configurations()) {
    EXPECT_EQ(planner_answer_without_smt_times(env, problem, configuration), "no plan")
        << configuration.name();
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
