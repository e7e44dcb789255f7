/*
 * Exercises the partial-order plan by itself: adding steps, ordering them, asking which are ready
 * and printing the result. The pointer returned by add_step identifies a step in later calls, so a
 * step has to be added before it can appear in a precedence. Sets of steps are compared by
 * pointer, and printed plans and error messages by their full text. Some tests build steps outside
 * the plan, or insert one by hand, to reach the error paths.
 */
#include "plans/pot_plan.hpp"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "plans/plan_fixture.hpp"

namespace ridaz {
namespace {

using StepPtr = POTPlan::StepPtr;
using StepSet = POTPlan::StepSet;

class POTPlanTest : public testing::PlanFixture {
 protected:
  // Serves tests in which only the order matters: no delay, no parameters, no duration and no
  // instance.
  StepPtr add(POTPlan& plan, std::shared_ptr<model::ActionImpl> const& action) {
    return plan.add_step(rational(0), action, {}, nullptr, nullptr);
  }
};

TEST_F(POTPlanTest, EmptyPlan) {
  POTPlan plan(env);
  EXPECT_EQ(plan.size(), 0u);
  EXPECT_EQ(plan.kind(), "Partial-Order Temporal Plan");
  // Both headings are printed even when there is nothing to list under them.
  EXPECT_EQ(text_of(plan), "Steps to execute:\nSubject to:\n");
  EXPECT_TRUE(plan.schedulable_steps({}).empty());
}

TEST_F(POTPlanTest, StepsAreNumberedInOrderOfAddition) {
  POTPlan plan(env);
  StepPtr one = plan.add_step(rational(1, 2), move, {ref_a}, rational(3), nullptr, robot);
  StepPtr two = plan.add_step(rational(0), wait, {}, nullptr, nullptr);
  // An explicit duration of 0 differs from none: steps two and three both read as duration 0, and
  // only has_duration tells them apart.
  StepPtr three = plan.add_step(rational(0), wait, {}, rational(0), nullptr, nullptr);
  EXPECT_EQ(one->id, 1u);
  EXPECT_EQ(two->id, 2u);
  EXPECT_EQ(three->id, 3u);
  EXPECT_EQ(plan.size(), 3u);
  EXPECT_EQ(plan.steps, (StepSet{one, two, three}));

  EXPECT_TRUE(one->has_duration);
  EXPECT_EQ(one->duration, rational(3));
  EXPECT_EQ(one->delay, rational(1, 2));
  EXPECT_EQ(one->instance, robot);
  EXPECT_EQ(one->action, move);
  EXPECT_EQ(one->parameters, std::vector<Node*>{ref_a});
  EXPECT_FALSE(two->has_duration);
  EXPECT_EQ(two->duration, rational(0));
  EXPECT_TRUE(three->has_duration);

  // Every added step has an entry in the predecessor map from the start, even if empty. Without
  // one, get_predecessors would throw.
  for (StepPtr const& s : plan.steps) EXPECT_TRUE(plan.get_predecessors(s).empty());
}

TEST_F(POTPlanTest, PrecedenceIsRecordedOnTheLaterStep) {
  POTPlan plan(env);
  StepPtr first = add(plan, move);
  StepPtr second = add(plan, wait);
  plan.add_precedence(first, second);
  // The repeated call is deliberate: predecessors form a set, so recording the same precedence
  // twice changes nothing.
  plan.add_precedence(first, second);
  EXPECT_EQ(plan.get_predecessors(second), StepSet{first});
  EXPECT_TRUE(plan.get_predecessors(first).empty());
}

TEST_F(POTPlanTest, PrecedenceWithAForeignStepIsRefused) {
  POTPlan plan(env);
  StepPtr inside = add(plan, move);
  auto outside = std::make_shared<POTStep>(7, rational(0), wait, std::vector<Node*>{}, nullptr,
                                           nullptr);
  std::string const message =
      "InternalError: Trying to set the precedence of a node that does not belong to this "
      "POTPlan";
  // Covers a foreign step on either side and a null pointer as the earlier step. All three must
  // end in the same error.
  for (auto const& pair : {std::make_pair(outside, inside), std::make_pair(inside, outside),
                           std::make_pair(StepPtr(), inside)}) {
    try {
      plan.add_precedence(pair.first, pair.second);
      ADD_FAILURE() << "no error";
    } catch (InternalError const& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // A refused call must leave no trace: no map entry for the foreign or null step, and no
  // predecessor added to the step that does belong.
  EXPECT_EQ(plan.predecessors.size(), 1u);
  EXPECT_TRUE(plan.get_predecessors(inside).empty());
  EXPECT_EQ(plan.steps, StepSet{inside});
}

TEST_F(POTPlanTest, PredecessorsOfAForeignStepAreRefused) {
  POTPlan plan(env);
  auto outside = std::make_shared<POTStep>(1, rational(0), wait, std::vector<Node*>{}, nullptr,
                                           nullptr);
  try {
    plan.get_predecessors(outside);
    ADD_FAILURE() << "no error";
  } catch (InternalError const& e) {
    EXPECT_EQ(std::string(e.what()),
              "InternalError: Trying to access precedences of a non-existing step!");
  }
}

TEST_F(POTPlanTest, SchedulableStepsOfAChain) {
  POTPlan plan(env);
  StepPtr a1 = add(plan, move);
  StepPtr b1 = add(plan, move);
  StepPtr c1 = add(plan, move);
  plan.add_precedence(a1, b1);
  plan.add_precedence(b1, c1);
  // The argument is the set of steps already done. With none done, only the step without
  // predecessors is ready, so the result can be compared as a vector.
  EXPECT_EQ(plan.schedulable_steps({}), std::vector<StepPtr>{a1});
  EXPECT_EQ(plan.schedulable_steps({a1}), std::vector<StepPtr>{b1});
  EXPECT_EQ(plan.schedulable_steps({a1, b1}), std::vector<StepPtr>{c1});
  EXPECT_TRUE(plan.schedulable_steps({a1, b1, c1}).empty());
}

TEST_F(POTPlanTest, SchedulableStepsWaitForEveryPredecessor) {
  // top before left and right, both before bottom.
  POTPlan plan(env);
  StepPtr top = add(plan, move);
  StepPtr left = add(plan, move);
  StepPtr right = add(plan, wait);
  StepPtr bottom = add(plan, wait);
  plan.add_precedence(top, left);
  plan.add_precedence(top, right);
  plan.add_precedence(left, bottom);
  plan.add_precedence(right, bottom);
  // The order of the ready steps is not part of what is checked, so results that may hold several
  // are compared as sets.
  auto as_set = [](std::vector<StepPtr> const& v) { return StepSet(v.begin(), v.end()); };
  // The size is checked on the vector itself, because turning it into a set would hide a step
  // offered twice.
  EXPECT_EQ(plan.schedulable_steps({top}).size(), 2u);
  EXPECT_EQ(as_set(plan.schedulable_steps({top})), (StepSet{left, right}));
  EXPECT_EQ(as_set(plan.schedulable_steps({top, left})), StepSet{right});
  EXPECT_EQ(as_set(plan.schedulable_steps({top, left, right})), StepSet{bottom});
  // Steps already done are never offered again, even when ready.
  EXPECT_EQ(as_set(plan.schedulable_steps({left, right})), (StepSet{top, bottom}));
}

TEST_F(POTPlanTest, TextOfOneStep) {
  POTPlan plan(env);
  plan.add_step(rational(1, 2), move, {ref_a, ref_b}, rational(3), nullptr, robot);
  std::string const expected =
      "Steps to execute:\n"
      " 1) robot.move(a, b) with delay 1/2 with duration 3\n"
      "Subject to:\n";
  EXPECT_EQ(text_of(plan), expected);
  // The partial-order text is always exact.
  set_rational_precision(true);
  EXPECT_EQ(text_of(plan), expected);
}

// Delay, duration (or none) and the line of step 1 in a plan of one step.
struct StepCase {
  rational delay;
  bool has_duration;
  rational duration;
  // Holds the step's line without its newline; the headings around it are added in the comparison.
  char const* line;
};

TEST_F(POTPlanTest, TextOfDelaysAndDurations) {
  // The delay is printed only when it is positive, so 0 and -1 both leave it out. The duration
  // follows the flag and not the value, so an explicit 0 is printed.
  std::vector<StepCase> const cases = {
      {rational(0), false, rational(0), " 1) move(a)"},
      {rational(0), true, rational(0), " 1) move(a) with duration 0"},
      {rational(-1), true, rational(2), " 1) move(a) with duration 2"},
      {rational(7, 3), false, rational(0), " 1) move(a) with delay 7/3"},
      {rational(5), true, rational(1, 100), " 1) move(a) with delay 5 with duration 1/100"},
  };
  for (StepCase const& c : cases) {
    POTPlan plan(env);
    if (c.has_duration) {
      plan.add_step(c.delay, move, {ref_a}, c.duration, nullptr, nullptr);
    } else {
      plan.add_step(c.delay, move, {ref_a}, nullptr, nullptr);
    }
    EXPECT_EQ(text_of(plan),
              std::string("Steps to execute:\n") + c.line + "\nSubject to:\n");
  }
}

TEST_F(POTPlanTest, TextListsStepsAndPredecessorsById) {
  POTPlan plan(env);
  StepPtr first = plan.add_step(rational(0), wait, {}, nullptr, nullptr);
  StepPtr second = plan.add_step(rational(1), move, {ref_a}, rational(2), nullptr, nullptr);
  StepPtr third = plan.add_step(rational(0), move, {ref_b}, nullptr, nullptr);
  plan.add_precedence(first, second);
  plan.add_precedence(first, third);
  plan.add_precedence(second, third);

  // Steps and predecessors come by id, whatever order the sets hold them in.
  EXPECT_EQ(text_of(plan),
            "Steps to execute:\n"
            " 1) wait()\n"
            " 2) move(a) with delay 1 with duration 2\n"
            " 3) move(b)\n"
            "Subject to:\n"
            " 2 > 1\n"
            " 3 > 1, 2\n");
}

TEST_F(POTPlanTest, PrintReportsAStepWithoutPredecessorEntry) {
  POTPlan plan(env);
  plan.add_step(rational(0), wait, {}, nullptr, nullptr);
  // Filled by hand without keeping the plan's invariant.
  plan.steps.insert(std::make_shared<POTStep>(2, rational(0), wait, std::vector<Node*>{}, nullptr,
                                              nullptr));
  // The stream is kept here instead of using text_of, whose local stream would be lost with the
  // exception, along with the text written so far.
  std::ostringstream os;
  try {
    plan.print(os);
    ADD_FAILURE() << "no error";
  } catch (InternalError const& e) {
    EXPECT_EQ(std::string(e.what()),
              "InternalError: Trying to access precedences of a non-existing step!");
  }
  // The error comes only after the second heading has been written, so a failed print leaves
  // partial text in the stream.
  EXPECT_NE(os.str().find("Subject to:\n"), std::string::npos);
}

}  // namespace
}  // namespace ridaz
