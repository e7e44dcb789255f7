// The durations of the classical searches' steps: which actions are never
// a step, and which steps a duration read from the state keeps out.

#include "planners/classical/step_durations.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "planners/planner_fixture.hpp"
#include "plans/expression_evaluator.hpp"
#include "plans/search_state.hpp"

namespace ridaz {
namespace testing {
namespace {

class StepDurationsTest : public PlannerTest {
 protected:
  // The actions differ in where their assignments to f fall and in whether the duration is a
  // constant or the fluent d, which the tests vary from state to state.
  std::shared_ptr<ProblemInstanceImpl> problem = parse(R"(
    fluent boolean f;
    fluent integer [0, 5] d;
    [start] f := false;
    [start] d := 0;
    action both_ends() { duration := d; [start] f := true; [end] f := false; };
    action after_one() { duration := d; [start + 1] f := true; [end] f := false; };
    action before_end() { duration := d; [start] f := true; [end - 2] f := false; };
    action past_end() { duration := d; f := true; [end + 1] f := false; };
    action untimed() { duration := d; f := true; [end] f := false; };
    action end_only() { duration := d; [end] f := true; };
    action same_side() { duration := d; [start] f := true; [start + 1] f := false; };
    action zero() { duration := 0; [start] f := true; [end] f := true; };
    action zero_apart() { duration := 0; [start] f := true; [start + 1] f := false; };
    action two() { duration := 2; [start + 2] f := true; [end] f := false; };
    action one() { duration := 1; [start] f := true; [end] f := false; };
    action below() { duration := -1; };
  )");

  ActionImpl const& act(std::string const& name) { return *problem->actions.at(name); }
  std::vector<rational> clashes(std::string const& name) {
    return clashing_durations(env, act(name));
  }
};

TEST_F(StepDurationsTest, TheDurationsAtWhichTwoAssignmentsMeet) {
  using Durations = std::vector<rational>;
  // Each expected duration solves for the two times being equal: start = end gives 0 here, start +
  // 1 = end gives 1 for after_one, and start = end - 2 gives 2 for before_end. In untimed, the
  // assignment without an interval counts as one at the start, so it meets the end at 0.
  EXPECT_EQ(clashes("both_ends"), Durations{rational(0)});
  EXPECT_EQ(clashes("after_one"), Durations{rational(1)});
  EXPECT_EQ(clashes("before_end"), Durations{rational(2)});
  EXPECT_EQ(clashes("untimed"), Durations{rational(0)});
  // The end + 1 of a step is never its start, nor are two points from the
  // start one point, and a reference assigned once meets nothing.
  EXPECT_EQ(clashes("past_end"), Durations{});
  EXPECT_EQ(clashes("same_side"), Durations{});
  EXPECT_EQ(clashes("end_only"), Durations{});
}

TEST_F(StepDurationsTest, AnActionIsNeverAStepWhereItsFixedDurationMeetsTwoAssignments) {
  model::ExpressionFactory& f = env.expression_factory;
  // Both assignments of zero give f the same value, true, and still count as a clash: the time
  // they share decides, not what they write.
  EXPECT_TRUE(StepDurations::never_a_step(f, act("zero")));
  EXPECT_TRUE(StepDurations::never_a_step(f, act("two")));
  // No effects here, so no two assignments can meet; the negative duration alone rules the action
  // out.
  EXPECT_TRUE(StepDurations::never_a_step(f, act("below")));
  EXPECT_FALSE(StepDurations::never_a_step(f, act("zero_apart")));
  EXPECT_FALSE(StepDurations::never_a_step(f, act("one")));
  // Read from the state: judged step by step.
  EXPECT_FALSE(StepDurations::never_a_step(f, act("both_ends")));
}

TEST_F(StepDurationsTest, ADurationReadFromTheStateKeepsOutTheStepsItMakesImpossible) {
  model::ExpressionFactory& f = env.expression_factory;
  StepDurations const durations(f, *problem);
  EXPECT_FALSE(durations.none_read());
  EXPECT_EQ(durations.read_duration(&act("one")), nullptr);
  // Compared by pointer below, so this relies on the factory returning the same node for the same
  // reference as the one parsed in the action's duration.
  Node* d = f.make_fluent_reference(problem->fluents.at("d"), {});
  EXPECT_EQ(durations.read_duration(&act("both_ends")), d);
  // With d = 0 the start and end of both_ends coincide and its assignments clash, so it can't last
  // zero. The only clash of after_one is at 1, which leaves 0 possible.
  EXPECT_FALSE(durations.may_last_zero(&act("both_ends")));
  EXPECT_TRUE(durations.may_last_zero(&act("after_one")));

  SearchState::FluentIndex const index{{d, 0}};
  // Judges the action in a fresh state whose single slot holds d = value.
  auto not_a_step = [&](std::string const& name, long value) {
    SearchState state(1, 0);
    state.set_value(index, d, f.make_integer_constant(integer(value)));
    ExpressionEvaluator evaluator(env, index, state);
    return durations.not_a_step(f, &act(name), evaluator);
  };
  EXPECT_TRUE(not_a_step("both_ends", 0));
  EXPECT_FALSE(not_a_step("both_ends", 1));
  // The clashing value belongs to the action, not to zero as such: after_one passes at 0, where
  // both_ends fails, and fails at 1.
  EXPECT_FALSE(not_a_step("after_one", 0));
  EXPECT_TRUE(not_a_step("after_one", 1));
  EXPECT_FALSE(not_a_step("end_only", 0));
  // The duration of one is the constant 1, so d = 0 has no bearing on it, although 0 is where its
  // assignments would meet.
  EXPECT_FALSE(not_a_step("one", 0));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
