// A problem that assigns one fluent twice at one time, as written: by two
// timed effects or by two effects of one action at one point, written out
// or inside quantified blocks.

#include "planners/tp/same_time_assignments.hpp"

#include <gtest/gtest.h>

#include <string>

#include "planners/tp/tp_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

class SameTimeAssignmentsTest : public TpTest {
 protected:
  // The refusal's text for the problem, "" when it is accepted.
  std::string refusal(std::string const& text) {
    auto problem = parse("fluent boolean b;\nfluent boolean c;\n[start] b := false;\n"
                         "[start] c := false;\n" +
                         text);
    try {
      refuse_same_time_assignments(env, problem);
    } catch (InvalidParameterError const& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(SameTimeAssignmentsTest, TwoAssignmentsOfOneFluentAtOneTimeAreRefused) {
  struct Case {
    char const* text;
    char const* refusal;
  } const cases[] = {
      {"[5] b := true;\n[5] b := false;\n",
       "InvalidParameterError: The timed effects assign b twice at one time: [5] (b := true); "
       "[5] (b := false)"},
      {"[5] b := true;\n[5] b := true;\n", ""},  // one statement (nodes are shared)
      {"[5] b := true;\n[6] b := false;\n", ""},
      {"[5] b := true;\n[5] c := false;\n", ""},
      {"action a() { duration := 2; [start] b := true; [start] b := false; };\n",
       "InvalidParameterError: Action a assigns b twice at one time: [start] (b := true); "
       "[start] (b := false)"},
      {"action a() { duration := 2; [start] b := true; [end] b := false; };\n", ""},
      {"action a() { duration := 2; [start] b := true; };\n[start] b := true;\n", ""},
      // Each in its own scope: an action's effect beside a timed effect is a
      // matter of the plan's times.
      {"action a() { duration := 2; [5] b := true; };\n[5] b := false;\n", ""},
      {"type T;\ninstance T o1, o2;\nfluent boolean d(T x);\n"
       "action a(T x, T y) { duration := 2; [start] d(x) := true; [start] d(y) := false; };\n",
       ""},
      {"type Robot with { fluent boolean busy;\n"
       "  action work() { duration := 1; [end] busy := true; [end] busy := false; }; };\n"
       "instance Robot r1;\n[start] r1.busy := false;\n",
       "InvalidParameterError: Action Robot.work assigns busy twice at one time: "
       "[end] (busy := true); [end] (busy := false)"},
      // Inside quantified blocks, at any depth, as the planner reads them.
      {"type L;\ninstance L l1, l2;\nfluent boolean q(L l);\n"
       "action a() { duration := 2; forall (L l) { [end] q(l) := true; }; [end] q(l2) := false; "
       "};\n",
       "InvalidParameterError: Action a assigns q(l2) twice at one time: [end] (q(l2) := true); "
       "[end] (q(l2) := false)"},
      {"type L;\ninstance L l1, l2;\nfluent boolean q(L l);\n"
       "action a() { duration := 2; [end] forall (L l) { forall (L k) { q(k) := true; }; }; "
       "[end] q(l1) := false; };\n",
       "InvalidParameterError: Action a assigns q(l1) twice at one time: [end] (q(l1) := true); "
       "[end] (q(l1) := false)"},
      {"type L;\ninstance L l1, l2;\nforall (L l) { [5] b := true; [5] c := true; };\n"
       "[5] c := false;\n",
       "InvalidParameterError: The timed effects assign c twice at one time: [5] (c := true); "
       "[5] (c := false)"},
      // A body that does not use the variable is one assignment.
      {"type L;\ninstance L l1, l2;\n"
       "action a() { duration := 2; forall (L l) { [end] b := true; }; };\n",
       ""},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(refusal(c.text), c.refusal) << c.text;
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
