// Handles of two environments in one call: every call that takes more than
// one handle refuses them, before anything is made or changed, so that no
// object of one environment is kept by another that could outlive it.

#include <functional>
#include <string>
#include <vector>

#include "api/api_fixture.hpp"

namespace ridaz_api_test {
namespace {

const char* const kMixed =
    "InvalidParameterError: The call mixes handles of two environments: what one environment "
    "made cannot be used with what another made";

class EnvironmentsTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    other = ridaz_env_new();
    ASSERT_FALSE(ridaz_env_is_error(other));
  }
  // The handles are released first; the environment only then.
  void TearDown() override {
    ApiTest::TearDown();
    ridaz_env_destroy(other);
  }

  ridaz_env other{nullptr};
};

TEST_F(EnvironmentsTest, EveryCallThatMixesTwoIsRefused) {
  // Made in `env`.
  ridaz_problem rooms = parse("rooms.anml");
  ridaz_type robot = user_type("Robot");
  ridaz_type flag = boolean();
  ridaz_ttplan plan = keep(ridaz_ttplan_new(env));
  ridaz_potplan potplan = keep(ridaz_potplan_new(env));
  // Made in `other`.
  ridaz_problem their_rooms = keep(ridaz_parse_anml(other, data_file("rooms.anml").c_str()));
  ridaz_ttplan their_plan =
      keep(ridaz_parse_ttplan(their_rooms, data_file("rooms.ttplan").c_str()));
  ASSERT_FALSE(ridaz_ttplan_is_error(their_plan)) << slot();
  ridaz_type their_type = keep(ridaz_user_type_new(other, "Drone"));
  ridaz_type their_flag = keep(ridaz_boolean_type(other));
  ridaz_fluent their_fluent = keep(ridaz_fluent_new(other, "busy", their_flag, nullptr, 0,
                                                    nullptr, 0));
  ridaz_param their_param = keep(ridaz_parameter_new("d", their_type));
  ridaz_action their_action = keep(ridaz_action_new(other, "fly", nullptr, 0, nullptr, 0,
                                                    nullptr, 0, nullptr, 0));
  ridaz_function_value always =
      keep(ridaz_function_value_new_default_value(ridaz_expr_make_true(other)));
  ridaz_constant their_constant =
      keep(ridaz_constant_new(other, "fast", their_flag, nullptr, 0, nullptr, 0, always));
  ASSERT_FALSE(ridaz_constant_is_error(their_constant)) << slot();
  ridaz_ttplan_step their_step =
      keep(ridaz_ttplan_step_new("0", their_action, nullptr, 0, "1", ridaz_expr_make_true(other)));
  ASSERT_FALSE(ridaz_ttplan_step_is_error(their_step)) << slot();

  ridaz_action take_key = action_named(rooms, "take_key");
  ridaz_expr yes = ridaz_expr_make_true(env);
  ridaz_expr their_yes = ridaz_expr_make_true(other);

  auto refused = [](int answer) { return answer == -1; };
  struct Case {
    const char* call;
    std::function<bool()> refused;
  } const cases[] = {
      {"a fluent of another added to a user type",
       [&] { return refused(ridaz_user_type_add_fluent(robot, their_fluent)); }},
      {"an action of another added to a user type",
       [&] { return refused(ridaz_user_type_add_action(robot, their_action)); }},
      {"a constant of another added to a user type",
       [&] { return refused(ridaz_user_type_add_constant(robot, their_constant)); }},
      {"a user type of another nested in a user type",
       [&] { return refused(ridaz_user_type_add_user_type(robot, their_type)); }},
      {"a base type of another",
       [&] { return refused(ridaz_user_type_add_base_type(robot, their_type)); }},
      {"a fluent of a type of another",
       [&] {
         return ridaz_fluent_is_error(
                    keep(ridaz_fluent_new(env, "f", their_flag, nullptr, 0, nullptr, 0))) == 1;
       }},
      {"a fluent with a parameter of another",
       [&] {
         return ridaz_fluent_is_error(
                    keep(ridaz_fluent_new(env, "f", flag, nullptr, 0, &their_param, 1))) == 1;
       }},
      {"an instance of a type of another",
       [&] { return ridaz_instance_is_error(keep(ridaz_instance_new(env, "d1", their_type))) == 1; }},
      {"an action with a parameter of another",
       [&] {
         return ridaz_action_is_error(keep(ridaz_action_new(env, "go", nullptr, 0, &their_param, 1,
                                                            nullptr, 0, nullptr, 0))) == 1;
       }},
      {"a problem of actions of another",
       [&] {
         return ridaz_problem_is_error(keep(ridaz_problem_new(env, &their_action, 1, nullptr, 0,
                                                              nullptr, 0, nullptr, 0, nullptr, 0,
                                                              nullptr, 0))) == 1;
       }},
      {"a problem of fluents of another",
       [&] {
         return ridaz_problem_is_error(keep(ridaz_problem_new(env, nullptr, 0, &their_fluent, 1,
                                                              nullptr, 0, nullptr, 0, nullptr, 0,
                                                              nullptr, 0))) == 1;
       }},
      {"an expression of a fluent of another",
       [&] {
         return ridaz_expr_is_error(
                    ridaz_expr_make_fluent_reference(env, their_fluent, nullptr, 0)) == 1;
       }},
      {"an expression of a constant of another",
       [&] {
         return ridaz_expr_is_error(
                    ridaz_expr_make_constant_reference(env, their_constant, nullptr, 0)) == 1;
       }},
      {"an expression of a parameter of another",
       [&] { return ridaz_expr_is_error(ridaz_expr_make_parameter_reference(env, their_param)) == 1; }},
      // An expression has no environment of its own: it is checked against
      // the call's, also when the call reads it first.
      {"an expression of another in an expression",
       [&] { return ridaz_expr_is_error(ridaz_expr_make_and(env, yes, their_yes)) == 1; }},
      {"an expression of another inspected",
       [&] { return refused(ridaz_expr_is_and(env, their_yes)); }},
      {"a problem of expressions of another",
       [&] {
         return ridaz_problem_is_error(keep(ridaz_problem_new(env, nullptr, 0, nullptr, 0,
                                                              nullptr, 0, nullptr, 0, nullptr, 0,
                                                              &their_yes, 1))) == 1;
       }},
      {"a step with a value of another",
       [&] {
         return ridaz_ttplan_step_is_error(
                    keep(ridaz_ttplan_step_new("0", take_key, &their_yes, 1, "1", yes))) == 1;
       }},
      {"a step with a post-condition of another",
       [&] {
         return ridaz_ttplan_step_is_error(
                    keep(ridaz_ttplan_step_new("0", take_key, nullptr, 0, "1", their_yes))) == 1;
       }},
      {"a step of another added to a plan",
       [&] { return refused(ridaz_ttplan_add_step(plan, their_step)); }},
      {"a step of an action of another added to a partial-order plan",
       [&] {
         return ridaz_potplan_step_is_error(keep(ridaz_potplan_add_step(
                    potplan, "0", their_action, nullptr, 0, "1", ridaz_expr_make_true(env)))) == 1;
       }},
      {"a plan of another validated",
       [&] { return refused(ridaz_ttplan_validate(rooms, their_plan)); }},
      {"a problem of another bounding",
       [&] { return ridaz_problem_is_error(keep(ridaz_problem_bound(rooms, their_rooms))) == 1; }},
      {"the instances of a type of another",
       [&] {
         return ridaz_instance_iter_is_error(
                    keep(ridaz_problem_get_user_type_instances(rooms, their_type))) == 1;
       }},
      {"a simulator of a problem of another",
       [&] {
         return ridaz_simulator_is_error(keep(ridaz_new_simulator(
                    other, rooms, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1))) == 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ridaz_reset_error_message();
    EXPECT_TRUE(c.refused());
    EXPECT_EQ(slot(), kMixed);
  }
  // Nothing was changed by the refusals.
  EXPECT_EQ(ridaz_ttplan_get_size(plan), 0) << slot();
  EXPECT_EQ(ridaz_potplan_get_size(potplan), 0) << slot();
  EXPECT_EQ(take(ridaz_problem_get_anml(rooms)), take(ridaz_problem_get_anml(their_rooms)));
}

// The calls of one environment still work as they did, whichever was made
// first; comparing handles of two is an answer, not a mixing.
TEST_F(EnvironmentsTest, EachEnvironmentKeepsItsOwnCalls) {
  ridaz_problem rooms = parse("rooms.anml");
  ridaz_problem their_rooms = keep(ridaz_parse_anml(other, data_file("rooms.anml").c_str()));
  ridaz_ttplan plan = keep(ridaz_parse_ttplan(rooms, data_file("rooms.ttplan").c_str()));
  ridaz_ttplan their_plan =
      keep(ridaz_parse_ttplan(their_rooms, data_file("rooms.ttplan").c_str()));
  EXPECT_EQ(ridaz_ttplan_validate(rooms, plan), 1) << slot();
  EXPECT_EQ(ridaz_ttplan_validate(their_rooms, their_plan), 1) << slot();
  ridaz_type flag = boolean();
  ridaz_type their_flag = keep(ridaz_boolean_type(other));
  EXPECT_EQ(ridaz_type_equality(flag, flag), 1) << slot();
  EXPECT_EQ(ridaz_type_equality(flag, their_flag), 0) << slot();
}

// The case that once failed only later: a fluent of an environment released
// since, kept by a user type of another.
TEST_F(EnvironmentsTest, AFluentOfAReleasedEnvironmentIsNeverKept) {
  ridaz_type robot = user_type("Robot");
  ridaz_env short_lived = ridaz_env_new();
  ridaz_type flag = ridaz_boolean_type(short_lived);
  const char* in_robot[] = {"Robot"};
  ridaz_fluent busy = ridaz_fluent_new(short_lived, "busy", flag, in_robot, 1, nullptr, 0);
  EXPECT_EQ(ridaz_user_type_add_fluent(robot, busy), -1);
  EXPECT_EQ(slot(), kMixed);
  ridaz_fluent_destroy(busy);
  ridaz_type_destroy(flag);
  ridaz_env_destroy(short_lived);
  ridaz_instance r1 = instance("r1", robot);
  ridaz_problem problem = keep(ridaz_problem_new(env, nullptr, 0, nullptr, 0, nullptr, 0, &r1, 1,
                                                 &robot, 1, nullptr, 0));
  ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
  EXPECT_EQ(take(ridaz_problem_get_anml(problem)).find("busy"), std::string::npos);
}

}  // namespace
}  // namespace ridaz_api_test
