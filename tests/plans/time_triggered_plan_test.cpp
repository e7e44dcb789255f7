/*
 * Checks how a time-triggered plan stores its steps and writes them as text. Steps are built as
 * shared pointers, handed to add_step, and then looked up in the plan's steps map or compared with
 * the text that text_of gives. The map groups steps under their start time, and printing walks it
 * in that order, one line per step. The number format is a mode set through the fixture and read
 * when the plan is printed, so one plan can give two texts.
 */
#include "plans/time_triggered_plan.hpp"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plans/plan_fixture.hpp"

namespace ridaz {
namespace {

using TimeTriggeredPlanTest = testing::PlanFixture;

TEST_F(TimeTriggeredPlanTest, StepWithoutDurationHasZeroDuration) {
  // Six arguments include a duration in fourth place; the five-argument form below leaves it out,
  // so its nullptr is the post condition and robot the instance.
  TimeTriggeredStep with(rational(1), move, {ref_a}, rational(5), nullptr, nullptr);
  TimeTriggeredStep without(rational(1), move, {ref_a}, nullptr, robot);
  EXPECT_TRUE(with.has_duration);
  EXPECT_EQ(with.duration, rational(5));
  // The duration reads as 0 here, just as for a step that really lasts 0, so has_duration is what
  // tells the two apart.
  EXPECT_FALSE(without.has_duration);
  EXPECT_EQ(without.duration, rational(0));
  EXPECT_EQ(without.instance, robot);
  EXPECT_EQ(without.parameters, std::vector<Node*>{ref_a});
}

TEST_F(TimeTriggeredPlanTest, EmptyPlan) {
  TimeTriggeredPlan plan(env);
  EXPECT_EQ(plan.size(), 0u);
  EXPECT_EQ(plan.kind(), "Time-Triggered Plan");
  EXPECT_EQ(text_of(plan), "");
  // With no steps there is no header or blank line in either number mode.
  set_rational_precision(true);
  EXPECT_EQ(text_of(plan), "");
}

TEST_F(TimeTriggeredPlanTest, StepsAreKeptByStartTimeThenInsertionOrder) {
  TimeTriggeredPlan plan(env);
  auto first = std::make_shared<TimeTriggeredStep>(rational(2), move, std::vector<Node*>{ref_a},
                                                   nullptr, nullptr);
  auto second = std::make_shared<TimeTriggeredStep>(rational(2), wait, std::vector<Node*>{},
                                                    nullptr, nullptr);
  auto earlier = std::make_shared<TimeTriggeredStep>(rational(1, 2), wait, std::vector<Node*>{},
                                                     nullptr, nullptr);
  plan.add_step(first);
  plan.add_step(second);
  // Added last but starting first: its place must come from the start time 1/2, not from the order
  // of the calls.
  plan.add_step(earlier);

  EXPECT_EQ(plan.size(), 3u);
  // Three steps give two entries, because both steps starting at 2 share one key.
  ASSERT_EQ(plan.steps.size(), 2u);
  auto it = plan.steps.begin();
  EXPECT_EQ(it->first, rational(1, 2));
  // Shared pointers compare by address, so the plan must hold the very objects that were added.
  EXPECT_EQ(it->second, std::vector<TimeTriggeredPlan::StepPtr>{earlier});
  ++it;
  EXPECT_EQ(it->first, rational(2));
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(it->second, (std::vector<TimeTriggeredPlan::StepPtr>{first, second}));

  // Needs rational precision off; with it on, the first line would start with 1/2.
  EXPECT_EQ(text_of(plan),
            "0.5: wait()\n"
            "2: move(a)\n"
            "2: wait()\n");
}

TEST_F(TimeTriggeredPlanTest, LineShowsInstanceArgumentsAndDuration) {
  TimeTriggeredPlan plan(env);
  plan.add_step(std::make_shared<TimeTriggeredStep>(rational(0), move,
                                                    std::vector<Node*>{ref_a, ref_b},
                                                    rational(4), nullptr, robot));
  // A duration of 0 still prints as [0]; the next step has no duration and so prints no brackets.
  plan.add_step(std::make_shared<TimeTriggeredStep>(rational(1), move, std::vector<Node*>{ref_b},
                                                    rational(0), nullptr, nullptr));
  plan.add_step(std::make_shared<TimeTriggeredStep>(rational(2), wait, std::vector<Node*>{},
                                                    nullptr, nullptr));
  EXPECT_EQ(text_of(plan),
            "0: robot.move(a, b) [4]\n"
            "1: move(b) [0]\n"
            "2: wait()\n");
}

TEST_F(TimeTriggeredPlanTest, PrintReturnsTheSameStream) {
  TimeTriggeredPlan plan(env);
  std::ostringstream os;
  // Addresses are compared, so a different stream with equal content would not pass.
  EXPECT_EQ(&plan.print(os), &os);
}

// Start and duration of one step, and the line it prints in each mode.
struct TimeCase {
  rational start;
  rational duration;
  // Expected with rational precision on: fractions in lowest terms, so 1234/100 becomes 617/50.
  // Both texts omit the line's final newline.
  char const* exact;
  char const* readable;
};

// Without "rational-precision" a number is written so that the plan-file
// reader reads it back as the same value: whole hundredths as before, other
// finite decimals with all their digits, the rest (and decimals of more than
// twelve places) as fractions.
TEST_F(TimeTriggeredPlanTest, NumbersInBothPrecisionModes) {
  // 1/8192 is 0.0001220703125, thirteen decimal places, one more than are written out; 1/4096
  // needs exactly twelve and stays a decimal.
  rational const two_to_minus_13(integer(1), integer(8192));
  std::vector<TimeCase> const cases = {
      {rational(0), rational(0), "0: wait() [0]", "0: wait() [0]"},
      {rational(3), rational(7, 2), "3: wait() [7/2]", "3: wait() [3.5]"},
      {rational(5, 2), rational(1), "5/2: wait() [1]", "2.5: wait() [1]"},
      {rational(1234, 100), rational(1, 100), "617/50: wait() [1/100]", "12.34: wait() [0.01]"},
      {rational(1, 3), rational(2, 3), "1/3: wait() [2/3]", "1/3: wait() [2/3]"},
      {rational(1, 8), rational(1, 200), "1/8: wait() [1/200]", "0.125: wait() [0.005]"},
      {rational(2675, 1000), rational(1, 1000), "107/40: wait() [1/1000]",
       "2.675: wait() [0.001]"},
      {rational(1000000), rational(12345678, 100),
       "1000000: wait() [6172839/50]", "1000000: wait() [123456.78]"},
      {rational(2000001, 2), rational(999999), "2000001/2: wait() [999999]",
       "1000000.5: wait() [999999]"},
      {rational(1, 4096), two_to_minus_13, "1/4096: wait() [1/8192]",
       "0.000244140625: wait() [1/8192]"},
      {rational(-7, 4), rational(-1, 3), "-7/4: wait() [-1/3]", "-1.75: wait() [-1/3]"},
  };
  for (TimeCase const& c : cases) {
    TimeTriggeredPlan plan(env);
    plan.add_step(std::make_shared<TimeTriggeredStep>(c.start, wait, std::vector<Node*>{},
                                                      c.duration, nullptr, nullptr));
    // The mode changes between two prints of the same plan, which shows that the stored values do
    // not depend on it.
    set_rational_precision(true);
    EXPECT_EQ(text_of(plan), std::string(c.exact) + "\n");
    set_rational_precision(false);
    EXPECT_EQ(text_of(plan), std::string(c.readable) + "\n");
  }
}

TEST_F(TimeTriggeredPlanTest, PostConditionIsNotPrinted) {
  TimeTriggeredPlan plan(env);
  Node* condition = env.expression_factory.make_boolean_constant(true);
  // In the five-argument form the condition comes fourth, before the instance.
  plan.add_step(std::make_shared<TimeTriggeredStep>(rational(1), wait, std::vector<Node*>{},
                                                    condition, nullptr));
  EXPECT_EQ(text_of(plan), "1: wait()\n");
  // The condition is missing from the text but must still be kept on the stored step.
  EXPECT_EQ(plan.steps.begin()->second.front()->post_condition, condition);
}

}  // namespace
}  // namespace ridaz
