// Partial-order plans through handles: ids, steps, precedences, the plan
// text and the conversions between the two kinds of plan.

#include <algorithm>
#include <string>
#include <vector>

#include "api/api_fixture.hpp"

namespace ridaz_api_test {
namespace {

// Each test starts from the parsed rooms problem, which supplies the actions and instances that
// its steps refer to. The plans themselves are made in the tests.
class PotplanTest : public ApiTest {
 protected:
  // The base set-up runs first, before anything here uses what the fixture provides. A failed
  // ASSERT here is fatal, so gtest skips the test body and no test runs on null handles.
  void SetUp() override {
    ApiTest::SetUp();
    problem = parse("rooms.anml");
    ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
    move = action_named(problem, "move");
    take_key = action_named(problem, "take_key");
    // Step arguments are expressions, so each instance is wrapped as a reference once and shared
    // by the tests.
    hall = ref(instance_named(problem, "hall"));
    kitchen = ref(instance_named(problem, "kitchen"));
    yes = ridaz_expr_make_true(env);
  }

  // Delay and duration are passed as text, in whole numbers or fractions such as "1/3"; decimals
  // are refused. The post-condition is fixed to true, and an empty args gives a count of 0.
  ridaz_potplan_step add(ridaz_potplan plan, const char* delay, ridaz_action a,
                         std::vector<ridaz_expr> args = {}, const char* duration = "1") {
    return keep(ridaz_potplan_add_step(plan, delay, a, args.data(),
                                       static_cast<unsigned int>(args.size()), duration, yes));
  }

  // The ids of an iterator's steps, sorted, with each step's delay.
  std::vector<std::pair<long, std::string>> walk(ridaz_potplan_step_iter it) {
    // The iterator is kept here, so callers can pass the result of a call straight in. It is used
    // up by the walk, and a second walk needs a new one.
    keep(it);
    std::vector<std::pair<long, std::string>> steps;
    for (ridaz_potplan_step s = ridaz_potplan_step_iter_next(it); !ridaz_potplan_step_is_error(s);
         s = ridaz_potplan_step_iter_next(it)) {
      keep(s);
      steps.emplace_back(ridaz_potplan_step_get_id(s), take(ridaz_potplan_step_get_delay_time(s)));
    }
    // The iterator follows the plan's table, not the ids, so the pairs are sorted before they are
    // compared. Ids differ within a plan, so the delay text never decides the order.
    std::sort(steps.begin(), steps.end());
    return steps;
  }

  ridaz_problem problem{nullptr};
  ridaz_action move{nullptr}, take_key{nullptr};
  ridaz_expr hall{nullptr}, kitchen{nullptr}, yes{nullptr};
};

using Steps = std::vector<std::pair<long, std::string>>;

TEST_F(PotplanTest, StepsAreNumberedInTheOrderAdded) {
  ridaz_potplan plan = keep(ridaz_potplan_new(env));
  ASSERT_FALSE(ridaz_potplan_is_error(plan));
  EXPECT_EQ(ridaz_potplan_get_size(plan), 0);
  // The delays 2, 0 and 1/3 are out of time order on purpose: the ids 1, 2, 3 must come from the
  // order of the calls alone.
  ridaz_potplan_step a = add(plan, "2", move, {hall, kitchen}, "5/2");
  ridaz_potplan_step b = add(plan, "0", take_key);
  ridaz_potplan_step c = add(plan, "1/3", take_key);
  EXPECT_EQ(ridaz_potplan_step_get_id(a), 1);
  EXPECT_EQ(ridaz_potplan_step_get_id(b), 2);
  EXPECT_EQ(ridaz_potplan_step_get_id(c), 3);
  EXPECT_EQ(ridaz_potplan_get_size(plan), 3);
  EXPECT_EQ(walk(ridaz_potplan_get_steps(plan)), (Steps{{1, "2"}, {2, "0"}, {3, "1/3"}}));

  EXPECT_EQ(take(ridaz_potplan_step_get_duration(a)), "5/2");
  EXPECT_EQ(ridaz_action_equality(keep(ridaz_potplan_step_get_action(a)), move), 1);
  EXPECT_EQ(ridaz_potplan_step_get_num_parameters(a), 2);
  // Parameters count from 0, so index 1 is the second argument, kitchen. Comparing repr asks for
  // the very expression that was passed, not just one that prints alike.
  EXPECT_EQ(ridaz_potplan_step_get_parameter(a, 1).repr, kitchen.repr);
  EXPECT_EQ(ridaz_potplan_step_get_post_condition(a).repr, yes.repr);
  EXPECT_EQ(slot(), "<empty>");
  // Step b has no parameters, so index 0 is already out of range. The expected text is libstdc++'s
  // own message from vector::at, and another standard library would word it differently.
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_potplan_step_get_parameter(b, 0)));
  EXPECT_EQ(slot(), "vector::_M_range_check: __n (which is 0) >= this->size() (which is 0)");

  ridaz_reset_error_message();
  // A step added without an object still gives an instance handle that is not an error. Only
  // reading its name fails, with a null result and the dereference message.
  ridaz_instance none = keep(ridaz_potplan_step_get_instance(a));
  EXPECT_EQ(ridaz_instance_is_error(none), 0);
  EXPECT_EQ(ridaz_instance_get_name(none), nullptr);
  EXPECT_EQ(slot(), kDeref);

  ridaz_instance garden = instance_named(problem, "garden");
  ridaz_expr args[] = {hall};
  // Here move gets one argument, where the first step gave it two, and garden as the object it is
  // called on. Steps of both kinds share one numbering, so this one becomes 4.
  ridaz_potplan_step o =
      keep(ridaz_potplan_add_step_object_action(plan, "0", move, args, 1, "1", yes, garden));
  ASSERT_FALSE(ridaz_potplan_step_is_error(o)) << slot();
  EXPECT_EQ(ridaz_potplan_step_get_id(o), 4);
  EXPECT_EQ(ridaz_instance_equality(keep(ridaz_potplan_step_get_instance(o)), garden), 1);

  // The text lists the steps in the table's order, so only its frame and
  // its lines are fixed.
  const std::string text = take(ridaz_potplan_get_string(plan));
  // rfind with position 0 can match only at the very start, so this checks the prefix.
  EXPECT_EQ(text.rfind("Steps to execute:\n", 0), 0u) << text;
  EXPECT_NE(text.find(" 1) move(hall, kitchen) with delay 2 with duration 5/2\n"),
            std::string::npos)
      << text;
  // A delay of 0 is left out of the text: step 2 shows only its duration, while step 1 above shows
  // "with delay 2".
  EXPECT_NE(text.find(" 2) take_key() with duration 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" 4) garden.move(hall) with duration 1\n"), std::string::npos) << text;
  // The last 12 characters are "Subject to:" and its newline. Nothing follows them because no
  // precedence was added.
  EXPECT_EQ(text.substr(text.size() - 12), "Subject to:\n") << text;
}

TEST_F(PotplanTest, PredecessorsAreAskedOfTheStepsOwnPlan) {
  ridaz_potplan plan = keep(ridaz_potplan_new(env));
  ridaz_potplan other = keep(ridaz_potplan_new(env));
  // Both steps are the first of their plans, so they share id 1 and all their values. Only the
  // plan they belong to tells them apart.
  ridaz_potplan_step mine = add(plan, "0", take_key);
  ridaz_potplan_step foreign = add(other, "0", take_key);
  EXPECT_EQ(walk(ridaz_potplan_get_predecessors(plan, mine)), Steps{});
  // The empty slot matters: it shows that the empty walk above was an answer with no predecessors
  // and not a failed call.
  EXPECT_EQ(slot(), "<empty>");
  // Equal in every field, but another plan's step.
  EXPECT_TRUE(ridaz_potplan_step_iter_is_error(ridaz_potplan_get_predecessors(plan, foreign)));
  EXPECT_EQ(slot(), "InternalError: Trying to access precedences of a non-existing step!");
  ridaz_reset_error_message();
  ridaz_potplan_step no_step{nullptr};
  EXPECT_TRUE(ridaz_potplan_step_iter_is_error(ridaz_potplan_get_predecessors(plan, no_step)));
  EXPECT_EQ(slot(), kDeref);
}

// Several arguments are bad at once, and the message shows which was read first. Each later call
// mends the one just reported and leaves the rest bad.
TEST_F(PotplanTest, AddingChecksItsArgumentsInOrder) {
  ridaz_potplan plan = keep(ridaz_potplan_new(env));
  ridaz_potplan no_plan{nullptr};
  ridaz_action no_action{nullptr};
  ridaz_expr bad{nullptr};
  ridaz_expr args[] = {bad};
  // The parameter values come before the plan; nothing is added.
  EXPECT_TRUE(
      ridaz_potplan_step_is_error(ridaz_potplan_add_step(plan, "0", take_key, args, 1, "1", yes)));
  EXPECT_EQ(slot(), kDeref);
  EXPECT_EQ(ridaz_potplan_get_size(plan), 0);
  // Then the plan, the post-condition, the duration, the action, the delay.
  EXPECT_TRUE(ridaz_potplan_step_is_error(
      ridaz_potplan_add_step(no_plan, "7.5", no_action, nullptr, 0, "2.5", yes)));
  EXPECT_EQ(slot(), kDeref);
  EXPECT_TRUE(ridaz_potplan_step_is_error(
      ridaz_potplan_add_step(plan, "7.5", no_action, nullptr, 0, "2.5", yes)));
  // The action is still null and the delay still "7.5", yet the duration is reported, so it is
  // read before both of them.
  EXPECT_EQ(slot(), "Could not parse the string \"2.5\" as a valid rational number.");
  EXPECT_TRUE(ridaz_potplan_step_is_error(
      ridaz_potplan_add_step(plan, "7.5", no_action, nullptr, 0, "1", yes)));
  // With the duration mended, the null action is reported ahead of the bad delay.
  EXPECT_EQ(slot(), kDeref);
  EXPECT_TRUE(ridaz_potplan_step_is_error(
      ridaz_potplan_add_step(plan, "7.5", take_key, nullptr, 0, "1", yes)));
  EXPECT_EQ(slot(), "Could not parse the string \"7.5\" as a valid rational number.");
  EXPECT_EQ(ridaz_potplan_get_size(plan), 0);

  ridaz_potplan_step no_step{nullptr};
  ridaz_reset_error_message();
  // On a null handle the getters fail by their return type: -1 for an int or long, nullptr for a
  // string, an error handle for the rest.
  EXPECT_EQ(ridaz_potplan_step_get_id(no_step), -1);
  EXPECT_EQ(slot(), kDeref);
  EXPECT_EQ(ridaz_potplan_get_size(no_plan), -1);
  EXPECT_EQ(ridaz_potplan_get_string(no_plan), nullptr);
  EXPECT_TRUE(ridaz_potplan_step_iter_is_error(ridaz_potplan_get_steps(no_plan)));
  ridaz_env no_env{nullptr};
  EXPECT_TRUE(ridaz_potplan_is_error(ridaz_potplan_new(no_env)));
}

TEST_F(PotplanTest, TimeTriggeredPlansBecomeStepsInStartOrder) {
  ridaz_ttplan tt = keep(ridaz_ttplan_new(env));
  ridaz_expr args[] = {hall, kitchen};
  // The later step is added first, so ids 1 and 2 below can only come from sorting by start time:
  // 0 before 7/2. Each start becomes the step's delay.
  ridaz_ttplan_add_step(tt, keep(ridaz_ttplan_step_new("7/2", take_key, nullptr, 0, "1", yes)));
  ridaz_ttplan_add_step(tt, keep(ridaz_ttplan_step_new("0", move, args, 2, "2", yes)));
  ridaz_potplan pot = keep(ridaz_potplan_from_ttplan(tt));
  ASSERT_FALSE(ridaz_potplan_is_error(pot)) << slot();
  EXPECT_EQ(walk(ridaz_potplan_get_steps(pot)), (Steps{{1, "0"}, {2, "7/2"}}));
  ridaz_potplan_step_iter it = keep(ridaz_potplan_get_steps(pot));
  for (ridaz_potplan_step s = ridaz_potplan_step_iter_next(it); !ridaz_potplan_step_is_error(s);
       s = ridaz_potplan_step_iter_next(it)) {
    EXPECT_EQ(walk(ridaz_potplan_get_predecessors(pot, keep(s))), Steps{});
  }
  // The source is unchanged.
  EXPECT_EQ(ridaz_ttplan_get_size(tt), 2);

  // And back: with no precedences each step starts at its delay.
  ridaz_ttplan back = keep(ridaz_ttplan_from_potplan(pot));
  ASSERT_FALSE(ridaz_ttplan_is_error(back)) << slot();
  // Times are printed as exact fractions from here on, so a difference cannot hide in rounding. It
  // is set before either text is taken.
  ASSERT_EQ(ridaz_env_set_boolean_option(env, "rational-precision", 1), 0);
  EXPECT_EQ(take(ridaz_ttplan_get_string(back)), take(ridaz_ttplan_get_string(tt)));

  ridaz_ttplan no_tt{nullptr};
  ridaz_potplan no_pot{nullptr};
  EXPECT_TRUE(ridaz_potplan_is_error(ridaz_potplan_from_ttplan(no_tt)));
  EXPECT_EQ(slot(), kDeref);
  // Cleared so that the next check cannot be met by the message left from the call above.
  ridaz_reset_error_message();
  EXPECT_TRUE(ridaz_ttplan_is_error(ridaz_ttplan_from_potplan(no_pot)));
  EXPECT_EQ(slot(), kDeref);
}

}  // namespace
}  // namespace ridaz_api_test
