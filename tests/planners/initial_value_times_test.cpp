// A problem's assignment at a time that folds to the start -- start + 0,
// start - 0, start + 0.0, start + 2 - 2, start + 1/2 (a whole-number
// division), 0, 2 - 2 -- is an initial value like one at the bare start:
// every planner configuration answers a problem so written with the very
// answer it gives the problem written with [start], and every plan
// validates.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "planners/planner_configurations.hpp"
#include "planners/planner_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

class InitialValueTimesTest : public PlannerTest {
 protected:
  // The answer to the problem with "S" written as `start`.
  std::string answer(std::string text, std::string const& start,
                     PlannerConfiguration const& configuration) {
    for (std::size_t at = text.find('S'); at != std::string::npos; at = text.find('S', at)) {
      text.replace(at, 1, start);
      at += start.size();
    }
    return planner_answer_without_smt_times(env, parse(text), configuration);
  }
};

// The spellings of the start of the plan, the bare anchor first.
char const* const kStarts[] = {"start",         "0",           "start + 0", "start - 0",
                               "start + 0.0", "start + 2 - 2", "start + 1/2", "2 - 2"};

std::string const kAction =
    "fluent boolean g;\n[start] g := false;\n"
    "action a() { duration := 2; [start] h; [end] g := true; };\ngoal [end] g;\n";

// A problem with "S" where the time of an initial value is written.
struct Case {
  char const* name;
  std::string text;
  bool solvable;
};

Case const kCases[] = {
    {"the initial value a condition reads", "fluent boolean h;\n[S] h := true;\n" + kAction, true},
    {"an initial value that leaves the goal out of reach",
     "fluent boolean h;\n[S] h := false;\n" + kAction, false},
    {"the later of two initial values stands, true",
     "fluent boolean h;\n[start] h := false;\n[S] h := true;\n" + kAction, true},
    {"the later of two initial values stands, false",
     "fluent boolean h;\n[start] h := true;\n[S] h := false;\n" + kAction, false},
    {"a static fact of a lifted action",
     "type T;\ninstance T x, y;\nfluent boolean ok(T t);\nfluent boolean g;\n"
     "[S] ok(x) := false;\n[S] ok(y) := true;\n[start] g := false;\n"
     "action a(T t) { duration := 2; [start] ok(t); [end] g := true; };\ngoal [end] g;\n",
     true},
    // Without a goal the empty plan is the searches' first, and it misses
    // the window: they search on to one that shuts the door.
    {"a window of a contains that opens at the start",
     "fluent boolean shut;\n[start] shut := false;\n"
     "action close() { duration := 1; [end] shut := true; };\n[S, 30] contains shut;\n",
     true},
};

TEST_F(InitialValueTimesTest, EveryPlannerAnswersAsForTheBareStart) {
  for (Case const& c : kCases) {
    for (PlannerConfiguration const& configuration : planner_configurations()) {
      SCOPED_TRACE(std::string(c.name) + ", " + configuration.name());
      std::string const bare = answer(c.text, "start", configuration);
      if (c.solvable) {
        EXPECT_EQ(bare.rfind("valid: ", 0), 0u) << bare;
      } else {
        EXPECT_EQ(bare, "no plan");
      }
      for (std::size_t k = 1; k < sizeof(kStarts) / sizeof(kStarts[0]); ++k) {
        SCOPED_TRACE(kStarts[k]);
        EXPECT_EQ(answer(c.text, kStarts[k], configuration), bare);
      }
    }
  }
}

// The problem as first met: FTP and the SMT planner found no initial value
// for h, ZOvezud and IW refused a timed effect.
TEST_F(InitialValueTimesTest, AnInitialValueAtStartPlusZeroIsRead) {
  auto problem = read_anml("time_points/initial_value_at_start_plus_zero.anml");
  for (PlannerConfiguration const& configuration : planner_configurations()) {
    std::string const text = planner_answer_without_smt_times(env, problem, configuration);
    EXPECT_EQ(text, configuration.planner == "smt" ? "valid: a() [2]\n" : "valid: 0: a() [2]\n")
        << configuration.name();
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
