#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoders/ltl_fixture.hpp"
#include "encoders/smv_bounded_checker.hpp"

namespace ridaz {
namespace testing {
namespace {

// Enough steps for the plans below: every step before the end of time must
// change a fluent or start or stop an action.
constexpr unsigned kSteps = 7;

class LtlModelCheckTest : public LtlTest {
 protected:
  SmvBoundedChecker checker(const std::string& name) {
    return SmvBoundedChecker(smv(fixture(name)));
  }
};

// "action runs from start to start + duration" as a formula of the model.
std::string runs(const std::string& action, const std::string& start, const std::string& duration) {
  return "(F ((" + action + " & (start_" + action + "__ = " + start + ")) & (duration_" + action +
         "__ = " + duration + ")))";
}

std::string never_runs(const std::string& action) { return "(G !" + action + ")"; }

TEST_F(LtlModelCheckTest, OneActionPlan) {
  SmvBoundedChecker light = checker("light");
  EXPECT_TRUE(light.admits_path(kSteps));
  EXPECT_TRUE(light.admits_path(kSteps, {runs("switch_on", "f'1/1", "f'2/1")}));
  EXPECT_TRUE(light.admits_path(kSteps, {runs("switch_on", "f'1/2", "f'2/1")}));
  // The duration is fixed, and without the action the light stays off.
  EXPECT_FALSE(light.admits_path(kSteps, {runs("switch_on", "f'1/1", "f'3/1")}));
  EXPECT_FALSE(light.admits_path(kSteps, {never_runs("switch_on")}));
  // Starting, running and ending take at least three steps.
  EXPECT_FALSE(light.admits_path(2));
  EXPECT_TRUE(light.admits_path(3));
}

TEST_F(LtlModelCheckTest, ActionsInSequence) {
  SmvBoundedChecker door = checker("door");
  EXPECT_TRUE(door.admits_path(
      kSteps, {runs("take_key", "f'1/1", "f'1/1"), runs("open_door", "f'3/1", "f'2/1")}));
  // The door needs the key at its start: not before the key is taken.
  EXPECT_FALSE(door.admits_path(kSteps, {runs("open_door", "f'1/1", "f'2/1")}));
  EXPECT_FALSE(door.admits_path(kSteps, {never_runs("take_key")}));
}

TEST_F(LtlModelCheckTest, TimedAssignments) {
  SmvBoundedChecker sunrise = checker("sunrise");
  EXPECT_TRUE(sunrise.admits_path(kSteps));
  // Level is 3 from time 7 on, and the plan cannot end before the light is on.
  EXPECT_FALSE(sunrise.admits_path(kSteps, {"(end_of_time__ <= 5)"}));
  EXPECT_FALSE(sunrise.admits_path(kSteps, {"(F ((t__ > 7) & !(level = 3)))"}));
}

TEST_F(LtlModelCheckTest, ObjectAndNumericFluents) {
  // Instances are numbered by name (attic 0, hall 1, kitchen 2); go_0 goes
  // to the attic.
  SmvBoundedChecker numbers = checker("numbers");
  EXPECT_TRUE(numbers.admits_path(kSteps, {runs("go_0", "f'1/1", "f'2/1")}));
  EXPECT_TRUE(numbers.admits_path(
      kSteps, {runs("go_0", "f'1/1", "f'2/1"), "(F ((energy = 8) & (distance = f'3/1)))"}));
  EXPECT_FALSE(numbers.admits_path(kSteps, {never_runs("go_0")}));
}

// An effect that reads the fluent it sets takes the value before it.
TEST_F(LtlModelCheckTest, EffectsReadTheStateBeforeThem) {
  SmvBoundedChecker counter(smv(parse(R"(
    fluent integer [0, 10] n;
    action inc() { duration := 1; [start] n := n + 1; [end] n := n + 2; };
    [start] n := 0;
    goal [end] n == 3;
  )")));
  EXPECT_TRUE(counter.admits_path(kSteps, {runs("inc", "f'1/1", "f'1/1")}));
  EXPECT_FALSE(counter.admits_path(kSteps, {"(F (n = 2))"}));
  EXPECT_FALSE(counter.admits_path(kSteps, {never_runs("inc")}));
}

// A run ends at exactly start + duration, in its last running state or in
// the state after it; either way end conditions are checked, and a run
// cannot stop early.
TEST_F(LtlModelCheckTest, RunsEndExactlyAtTheirEndTime) {
  SmvBoundedChecker blocked(smv(parse(R"(
    fluent boolean done;
    fluent boolean open;
    action act() { duration := 2; [start] done := true; [end] open; };
    [start] done := false;
    [start] open := false;
    goal [end] done;
  )")));
  EXPECT_FALSE(blocked.admits_path(kSteps));
  SmvBoundedChecker free(smv(parse(R"(
    fluent boolean done;
    action act() { duration := 2; [start] done := true; };
    [start] done := false;
    goal [end] done;
  )")));
  EXPECT_TRUE(free.admits_path(kSteps, {runs("act", "f'1/1", "f'2/1")}));
  EXPECT_TRUE(free.admits_path(
      kSteps, {runs("act", "f'1/1", "f'2/1"), "(F (act & (X (!act & (t__ = 3)))))"}));
  EXPECT_FALSE(free.admits_path(
      kSteps, {runs("act", "f'1/1", "f'2/1"), "(F (act & (X (!act & (t__ = 2)))))"}));
  // An action may run again right after a run that ends in its last running
  // state.
  SmvBoundedChecker twice(smv(parse(R"(
    fluent integer [0, 5] n;
    action inc() { duration := 1; [end] n := n + 1; };
    [start] n := 0;
    goal [end] n == 2;
  )")));
  EXPECT_TRUE(twice.admits_path(kSteps + 1));
  // No action runs in the first state, so none starts at time 0.
  EXPECT_FALSE(free.admits_path(kSteps, {runs("act", "0", "f'2/1")}));
}

// An effect takes place in a state of its own action's run: another action
// changing the fluent just after the run does not stand in for it.
TEST_F(LtlModelCheckTest, EffectsTakePlaceWithinTheRun) {
  struct Case {
    std::string value;
    std::string end_condition;
  };
  // x is set at a's start and must be false at its end: no plan.
  const std::vector<Case> cases = {{"true", "not x"}, {"n + 1", "n == 0"}};
  for (const Case& c : cases) {
    SmvBoundedChecker model(smv(parse(R"(
      fluent boolean x;
      fluent integer [0, 5] n;
      fluent boolean y;
      action a() { duration := 1; [start] )" + std::string(c.value == "true" ? "x" : "n") +
                                      " := " + c.value + "; [end] " + c.end_condition +
                                      R"(; [end] y := true; };
      action b() { duration := 1; [start] x := true; [start] n := n + 1; };
      [start] x := false;
      [start] n := 0;
      [start] y := false;
      goal [end] y;
    )")));
    EXPECT_FALSE(model.admits_path(kSteps)) << c.value;
  }
}

// Two actions may not set a fluent at the same time, also when one of them
// ends in the state after its last running state.
TEST_F(LtlModelCheckTest, SimultaneousEffectsExcludeEachOther) {
  SmvBoundedChecker model(smv(parse(R"(
    fluent boolean x;
    action a() { duration := 1; [end] x := true; };
    action b() { duration := 1; [start] x := true; };
    [start] x := false;
    goal [end] x;
  )")));
  EXPECT_TRUE(model.admits_path(kSteps, {runs("a", "f'1/1", "f'1/1")}));
  EXPECT_TRUE(model.admits_path(kSteps, {runs("b", "f'2/1", "f'1/1")}));
  EXPECT_FALSE(model.admits_path(
      kSteps, {runs("a", "f'1/1", "f'1/1"), runs("b", "f'2/1", "f'1/1")}));
}

TEST_F(LtlModelCheckTest, GoalsAndConditionsOverIntervals) {
  SmvBoundedChecker goals = checker("goals");
  EXPECT_TRUE(goals.admits_path(kSteps));
  EXPECT_FALSE(goals.admits_path(kSteps, {"(end_of_time__ < 3)"}));
  SmvBoundedChecker intervals = checker("intervals");
  EXPECT_TRUE(intervals.admits_path(kSteps, {runs("work", "f'1/1", "f'4/1")}));
  EXPECT_FALSE(intervals.admits_path(kSteps, {runs("work", "f'1/1", "f'4/1"), "(F !ready)"}));
}

TEST_F(LtlModelCheckTest, UnsolvableProblemsAdmitNoPath) {
  EXPECT_FALSE(checker("stuck").admits_path(kSteps));
  EXPECT_FALSE(checker("sunrise_early").admits_path(kSteps));
}

// The checker's own reading of the temporal operators, on paths whose last
// state repeats forever.
TEST(SmvBoundedCheckerTest, TemporalOperatorsOnRepeatingPaths) {
  struct Case {
    std::string formula;
    unsigned steps;
    bool admitted;
  };
  const std::vector<Case> cases = {
      {"(p & (X !p))", 1, true},
      {"(p & !p)", 3, false},
      {"((F p) & (G !p))", 3, false},
      {"((p U q) & (G !q))", 3, false},
      {"((p U q) & !p & !q)", 3, false},
      {"((!q & (X !q)) & (p U q))", 1, false},
      {"((!q & (X !q)) & (p U q))", 2, true},
      {"((n = 0) & (G ((n < 2) -> (next(n) = (n + 1)))) & (F (n = 2)))", 1, false},
      {"((n = 0) & (G ((n < 2) -> (next(n) = (n + 1)))) & (F (n = 2)))", 2, true},
      {"((r = f'1/2) & (X (r > f'1/2)) & (G (r < 1)))", 2, true},
  };
  for (const Case& c : cases) {
    SmvBoundedChecker checker(
        "MODULE main\nVAR\n  p : boolean;\n  q : boolean;\n"
        "  n : integer;\n  r : real;\nLTLSPEC\n!" +
        c.formula + ";\n");
    EXPECT_EQ(checker.admits_path(c.steps), c.admitted) << c.formula << " in " << c.steps;
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
