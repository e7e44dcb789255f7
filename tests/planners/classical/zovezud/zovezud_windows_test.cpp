// Problems with `contains` windows: the searches take a window's condition
// as a landmark, and every plan they find is scheduled and tested against
// every window; one that misses a window is searched on from, and when no
// plan meets them all the first plan's first missed window is named.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "planners/planner_configurations.hpp"
#include "zovezud_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

class ZOvezudWindowsTest : public ZOvezudTest {
 protected:
  // What ZOvezud (default heuristic) and IW answer, as time-triggered text
  // after the validator's verdict; both must give `expected`.
  void expect_both(std::string const& text, std::string const& expected) {
    auto problem = parse(text);
    for (char const* planner : {"zovezud", "iw"}) {
      EXPECT_EQ(planner_answer(env, problem, PlannerConfiguration{planner, ""}), expected)
          << planner << "\n" << text;
    }
  }
};

std::string const kLitThroughout =
    "fluent boolean lit;\nfluent boolean g;\n[start] lit := true;\n[start] g := false;\n"
    "action go() { duration := 2; [end] g := true; };\n";

std::string const kLight =
    "fluent boolean lit;\n[start] lit := false;\n"
    "action light() { duration := 2; [end] lit := true; };\n";

TEST_F(ZOvezudWindowsTest, PlansThatMeetTheirWindowsAreHandedOver) {
  struct Case {
    std::string text;
    std::string plan;
  };
  std::vector<Case> const cases = {
      // Lit from the start and never put out: every window sees it.
      {kLitThroughout + "[10, 20] contains lit;\ngoal [end] g;\n", "valid: 0: go() [2]\n"},
      {kLitThroughout + "[0, 5] contains lit;\ngoal [end] g;\n", "valid: 0: go() [2]\n"},
      {kLight + "[0, 100] contains lit;\ngoal [end] lit;\n", "valid: 0: light() [2]\n"},
      // Lit by one step and put out by the next, which the window sees.
      {kLight + "fluent boolean g;\n[start] g := false;\n"
                "action finish() { duration := 1; [start] lit; [end] lit := false; "
                "[end] g := true; };\n[all] contains lit;\ngoal [end] g;\n",
       "valid: 0: light() [2]\n2.01: finish() [1]\n"},
      // A window over a quantified block.
      {"type Lamp;\ninstance Lamp l1, l2;\nfluent boolean lit(Lamp l);\nfluent boolean g;\n"
       "[start] lit(l1) := true;\n[start] lit(l2) := true;\n[start] g := false;\n"
       "action go() { duration := 2; [end] g := true; };\n"
       "forall(Lamp l) { [1, 3] contains lit(l); };\ngoal [end] g;\n",
       "valid: 0: go() [2]\n"},
      // Nothing is asked but the window: the empty plan, the first at the
      // goals, misses it, and the search goes on to one that lights the lamp.
      {kLight + "[10, 20] contains lit;\n", "valid: 0: light() [2]\n"},
  };
  for (Case const& c : cases) expect_both(c.text, c.plan);
}

TEST_F(ZOvezudWindowsTest, APlanThatMissesAWindowIsRefusedNamingIt) {
  std::string const misses = "InternalError: Search planner's plan misses a contains window, ";
  // The first window missed, in the problem's order: the lamp is lit from
  // 2 on, too late for the first window, in time for the second, and the
  // third is never met.
  expect_both(kLight + "fluent boolean dark;\n[start] dark := false;\n[4, 6] contains lit;\n"
                       "[0, 1] contains lit;\n[0, 9] contains dark;\ngoal [end] lit;\n",
              misses + "[0, 1] contains lit: once the plan is scheduled, lit never holds "
                       "within the window");
  // A window of a quantified block is named by its block.
  expect_both(
      "type Lamp;\ninstance Lamp l1, l2;\nfluent boolean lit(Lamp l);\n"
      "[start] lit(l1) := true;\n[start] lit(l2) := false;\n"
      "forall(Lamp l) { [1, 3] contains lit(l); };\n",
      misses +
          "forall (Lamp l ) {[1, 3] contains lit(l);}: once the plan is scheduled, the condition "
          "of one of its windows never holds within that window");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
