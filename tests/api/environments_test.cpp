// Handles of two environments in one call: every call that takes more than
// one handle refuses them, before anything is made or changed, so that no
// object of one environment is kept by another that could outlive it.

#include <functional>
#include <string>
#include <vector>

#include "api/api_fixture.hpp"

namespace ridaz_api_test {
namespace {

// Tests compare the slot with this whole text, so a call that fails for some other reason, such as
// a null handle or a bad argument, does not pass as a refused mixture.
const char* const kMixed =
    "InvalidParameterError: The call mixes handles of two environments: what one environment "
    "made cannot be used with what another made";

// Adds a second environment to the one the base fixture offers as `env`. Handles made in either
// can go to keep(), since the base TearDown releases them before `other` is destroyed.
class EnvironmentsTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    other = ridaz_env_new();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an error
    // handle as its second environment.
    ASSERT_FALSE(ridaz_env_is_error(other));
  }
  // The handles are released first; the environment only then.
  void TearDown() override {
    ApiTest::TearDown();
    ridaz_env_destroy(other);
  }

  ridaz_env other{nullptr};
};

// Builds matching objects in both environments, then runs a table of calls that are each valid but
// for one foreign handle. After the loop it reads back the objects the calls tried to change, to
// show that a refusal happens before any change.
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
  // The set-up has to succeed: an error handle passed on to the cases below would make them fail
  // for a reason that has nothing to do with mixing.
  ASSERT_FALSE(ridaz_ttplan_is_error(their_plan)) << slot();
  ridaz_type their_type = keep(ridaz_user_type_new(other, "Drone"));
  ridaz_type their_flag = keep(ridaz_boolean_type(other));
  ridaz_fluent their_fluent = keep(ridaz_fluent_new(other, "busy", their_flag, nullptr, 0,
                                                    nullptr, 0));
  ridaz_param their_param = keep(ridaz_parameter_new("d", their_type));
  // Lists are passed as a pointer and a count, and null with 0 stands for an empty list. The same
  // pairs recur in the calls below.
  ridaz_action their_action = keep(ridaz_action_new(other, "fly", nullptr, 0, nullptr, 0,
                                                    nullptr, 0, nullptr, 0));
  // A table of `other` whose default is true. It serves below as the foreign function value, and
  // here as the value of a constant that is legal because both sides belong to `other`.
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
  // A table of `env`, and arguments of both.
  ridaz_function_value mine = keep(ridaz_function_value_new_default_value(yes));
  // The parameter makes `at` and `fast` take one Robot argument. The references below can then
  // pass the right number of arguments, leaving the argument's environment as the thing at fault.
  ridaz_param r = param("r", robot);
  ridaz_fluent at = fluent("at", flag, {r});
  ridaz_constant fast = keep(ridaz_constant_new(env, "fast", flag, nullptr, 0, &r, 1, mine));
  ridaz_instance r1 = instance("r1", robot);
  ridaz_expr robot_one = ref(r1);
  // Type and instance carry the same names as those in `env`, so a check that went by name would
  // let them through. The refusal has to go by environment.
  ridaz_type their_robot = keep(ridaz_user_type_new(other, "Robot"));
  ridaz_instance their_r1 = keep(ridaz_instance_new(other, "r1", their_robot));
  ridaz_expr their_robot_one = ridaz_expr_make_instance_reference(other, their_r1);

  // Failure is told in three ways: -1 from calls that answer a status, 1 from the function value
  // setters, and an error handle from calls that make something.
  auto refused = [](int answer) { return answer == -1; };
  // The two setters of a function value answer 1 when they fail.
  auto refused_setter = [](int answer) { return answer == 1; };
  // Pairs a label with a closure that answers true when its call was refused in that call's own
  // way. The calls run when the loop invokes them, not while the table is built, so the slot can
  // be cleared before each.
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
         // The result goes through keep() even though an error is expected, so a handle that was
         // wrongly made would still be released in TearDown, before `other` goes.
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
      // The arguments are read before the fluent and the environment.
      {"a fluent reference with an argument of another",
       [&] {
         return ridaz_expr_is_error(
                    ridaz_expr_make_fluent_reference(env, at, &their_robot_one, 1)) == 1;
       }},
      {"a constant reference with an argument of another",
       [&] {
         return ridaz_expr_is_error(
                    ridaz_expr_make_constant_reference(env, fast, &their_robot_one, 1)) == 1;
       }},
      // A function value is made of expressions alone: those name their
      // environment.
      {"a constant with a function value of another",
       [&] {
         return ridaz_constant_is_error(keep(
                    ridaz_constant_new(env, "k", flag, nullptr, 0, nullptr, 0, always))) == 1;
       }},
      {"a field with a function value of another",
       [&] {
         // The type, the scope and the instance r1 all belong to `env`; `always` is the foreign
         // handle.
         const char* in_robot[] = {"Robot"};
         return ridaz_constant_is_error(keep(ridaz_constant_field_new(
                    env, "k", flag, in_robot, 1, nullptr, 0, &r1, &always, 1))) == 1;
       }},
      {"a default value of another set in a function value",
       [&] { return refused_setter(ridaz_function_value_set_default_value(mine, their_yes)); }},
      {"an assignment with an argument of another",
       [&] {
         // `mine` already belongs to `env` through its default value. This case and the next make
         // the argument and then the value foreign, so both are shown to be checked.
         return refused_setter(
             ridaz_function_value_add_assignment(mine, &their_robot_one, 1, yes));
       }},
      {"an assignment with a value of another",
       [&] {
         return refused_setter(ridaz_function_value_add_assignment(mine, &robot_one, 1, their_yes));
       }},
      {"an assignment of another in a function value",
       [&] {
         // Argument and value agree with each other here, yet both differ from the table, so
         // comparing them just with one another would not be enough.
         return refused_setter(
             ridaz_function_value_add_assignment(mine, &their_robot_one, 1, their_yes));
       }},
      {"a function value of another read with an argument",
       [&] { return ridaz_expr_is_error(ridaz_function_value_get_assignment(always, &robot_one, 1)) == 1; }},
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
         // This call makes the step inside the plan instead of taking a finished one, so the
         // action is what brings in the other environment. The post-condition is made in `env` to
         // keep it out of the question.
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
         // The direction is reversed here: the call names `other` and the problem belongs to
         // `env`. The rule holds whichever side is foreign.
         return ridaz_simulator_is_error(keep(ridaz_new_simulator(
                    other, rooms, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1))) == 1;
       }},
  };
  for (const Case& c : cases) {
    // The trace puts the label into any failure message, which would otherwise point at the same
    // two lines for every case.
    SCOPED_TRACE(c.call);
    // Cleared before each call, so the text compared below must come from this case and not from
    // the one before it.
    ridaz_reset_error_message();
    EXPECT_TRUE(c.refused());
    EXPECT_EQ(slot(), kMixed);
  }
  // Nothing was changed by the refusals.
  ridaz_reset_error_message();
  // Compares the node pointers: the default must still be the very expression `mine` was made
  // with, not the true of `other` that one case tried to set.
  EXPECT_EQ(ridaz_function_value_get_default_value(mine).repr, yes.repr) << slot();
  // No assignment was stored by the refused calls, so asking for a parameter of one gives an error
  // expression. This lookup leaves no message, which is why the slot is still empty after it.
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_function_value_get_jth_param_of_ith_assignment(mine, 1, 0)));
  EXPECT_EQ(slot(), "<empty>");
  EXPECT_EQ(ridaz_ttplan_get_size(plan), 0) << slot();
  EXPECT_EQ(ridaz_potplan_get_size(potplan), 0) << slot();
  // Both problems were parsed from the same file, so their texts differ if the refused bounding
  // changed one of them.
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
  // An answer of 1 means the plan is valid. The same file is then validated in `other`, with
  // problem and plan both made there.
  EXPECT_EQ(ridaz_ttplan_validate(rooms, plan), 1) << slot();
  EXPECT_EQ(ridaz_ttplan_validate(their_rooms, their_plan), 1) << slot();
  ridaz_type flag = boolean();
  ridaz_type their_flag = keep(ridaz_boolean_type(other));
  EXPECT_EQ(ridaz_type_equality(flag, flag), 1) << slot();
  // The answer is 0 for unequal and not -1 for an error, although both are boolean types: types of
  // two environments do not compare equal.
  EXPECT_EQ(ridaz_type_equality(flag, their_flag), 0) << slot();
}

// A constant of `env` with a value of its own plans; one with a value of
// another is refused where it is made, before a problem of `env` could
// hold a node that `env` does not know (and that goes when `other` goes).
TEST_F(EnvironmentsTest, AConstantTakesOnlyAValueOfItsEnvironment) {
  ridaz_type flag = boolean();
  ridaz_function_value theirs =
      keep(ridaz_function_value_new_default_value(ridaz_expr_make_true(other)));
  // The refusal comes when the constant is made. The second half of the test makes the same call
  // with a value of `env` and carries the constant through planning, so the two halves differ in
  // the value's environment.
  EXPECT_TRUE(ridaz_constant_is_error(
      keep(ridaz_constant_new(env, "k", flag, nullptr, 0, nullptr, 0, theirs))));
  EXPECT_EQ(slot(), kMixed);

  ridaz_function_value mine =
      keep(ridaz_function_value_new_default_value(ridaz_expr_make_true(env)));
  ridaz_constant k = keep(ridaz_constant_new(env, "k", flag, nullptr, 0, nullptr, 0, mine));
  ridaz_fluent done = fluent("done", flag);
  // Wraps an expression so that it holds or takes effect at the single point given by the anchor.
  auto at = [&](ridaz_expr anchor, ridaz_expr e) {
    return ridaz_expr_make_temporal_expression(env, ridaz_expr_make_point_interval(env, anchor),
                                               e);
  };
  ridaz_expr start = ridaz_expr_make_start_anchor(env);
  ridaz_expr end = ridaz_expr_make_end_anchor(env);
  // The action lasts exactly 1, needs the constant k to be true at its start, and makes `done`
  // true at its end. The default of k is true, so the condition can be met; without a usable value
  // for k the planner could not apply the action.
  ridaz_expr body[] = {
      ridaz_expr_make_assign(env, ridaz_expr_make_duration_anchor(env), integer_constant(1)),
      at(start, ridaz_expr_make_constant_reference(env, k, nullptr, 0)),
      at(end, ridaz_expr_make_assign(env, ref(done), ridaz_expr_make_true(env)))};
  ridaz_action a = keep(ridaz_action_new(env, "a", nullptr, 0, nullptr, 0, body, 3, nullptr, 0));
  // For the problem, `done` is set to false at the start and must be true at the end, so an empty
  // plan is no solution.
  ridaz_expr exprs[] = {at(start, ridaz_expr_make_assign(env, ref(done), ridaz_expr_make_false(env))),
                        at(end, ref(done))};
  ridaz_problem problem =
      keep(ridaz_problem_new(env, &a, 1, &done, 1, &k, 1, nullptr, 0, nullptr, 0, exprs, 2));
  ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
  ridaz_ttplan plan = keep(ridaz_do_ftp_planning(problem));
  ASSERT_FALSE(ridaz_ttplan_is_error(plan)) << slot();
  // One application is enough: it starts at 0 and lasts the 1 fixed by the duration assignment, by
  // which time `done` is true.
  EXPECT_EQ(take(ridaz_ttplan_get_string(plan)), "0: a() [1]\n");
  EXPECT_EQ(ridaz_ttplan_validate(problem, plan), 1) << slot();
}

// A function value made empty holds no environment: the first call that
// fills it gives it that call's, and it is refused in any other.
TEST_F(EnvironmentsTest, AnEmptyFunctionValueTakesTheEnvironmentThatFillsIt) {
  ridaz_type flag = boolean();
  ridaz_function_value table = keep(ridaz_function_value_new());
  // This first fill ties the table to `other`. It is an ASSERT because the refusals below mean
  // nothing if the table is still empty.
  ASSERT_EQ(ridaz_function_value_set_default_value(table, ridaz_expr_make_true(other)), 0)
      << slot();
  // The same setter now fails with 1, although it would merely replace the default: the tie made
  // by the first fill is not undone by a later one.
  EXPECT_EQ(ridaz_function_value_set_default_value(table, ridaz_expr_make_true(env)), 1);
  EXPECT_EQ(slot(), kMixed);
  EXPECT_TRUE(ridaz_constant_is_error(
      keep(ridaz_constant_new(env, "k", flag, nullptr, 0, nullptr, 0, table))));
  EXPECT_EQ(slot(), kMixed);
  ridaz_type their_flag = keep(ridaz_boolean_type(other));
  // The refused calls have not spoiled the table; it still works in the environment it was tied
  // to.
  ridaz_constant theirs =
      keep(ridaz_constant_new(other, "k", their_flag, nullptr, 0, nullptr, 0, table));
  EXPECT_FALSE(ridaz_constant_is_error(theirs)) << slot();

  // Made empty into a constant of `env`, it is `env`'s.
  ridaz_function_value empty = keep(ridaz_function_value_new());
  // Using the empty table in a constant also ties it, even though no expression has gone in yet.
  // The two setter calls after this show it: one from `other` is refused, one from `env` is taken.
  ridaz_constant k = keep(ridaz_constant_new(env, "k", flag, nullptr, 0, nullptr, 0, empty));
  ASSERT_FALSE(ridaz_constant_is_error(k)) << slot();
  EXPECT_EQ(ridaz_function_value_set_default_value(empty, ridaz_expr_make_true(other)), 1);
  EXPECT_EQ(slot(), kMixed);
  EXPECT_EQ(ridaz_function_value_set_default_value(empty, ridaz_expr_make_true(env)), 0) << slot();
}

// Released before what was made in it, an environment still lives for the
// function values that hold its expressions: their use elsewhere is refused
// without reading freed memory (this test runs clean under valgrind).
TEST_F(EnvironmentsTest, AFunctionValueOfAReleasedEnvironmentIsRefusedSafely) {
  ridaz_type flag = boolean();
  ridaz_env short_lived = ridaz_env_new();
  // Two tables cover two ways of coming to hold an expression: one is made with its default value,
  // the other is made empty and filled afterwards. Neither goes to keep(), as they are destroyed
  // by hand at the end.
  ridaz_function_value made_with = ridaz_function_value_new_default_value(
      ridaz_expr_make_true(short_lived));
  ridaz_function_value filled = ridaz_function_value_new();
  // An assignment without arguments acts as the default value: the false stored here is what the
  // default lookup near the end gives back.
  ASSERT_EQ(ridaz_function_value_add_assignment(filled, nullptr, 0,
                                                ridaz_expr_make_false(short_lived)),
            0)
      << slot();
  // The handle goes while both tables still hold expressions made through it. Every later use of
  // the tables in this test depends on those expressions staying alive.
  ridaz_env_destroy(short_lived);
  // Both directions are tried with each table: giving it to a constant of `env`, and putting an
  // expression of `env` into it.
  for (ridaz_function_value table : {made_with, filled}) {
    EXPECT_TRUE(ridaz_constant_is_error(
        keep(ridaz_constant_new(env, "k", flag, nullptr, 0, nullptr, 0, table))));
    EXPECT_EQ(slot(), kMixed);
    EXPECT_EQ(ridaz_function_value_set_default_value(table, ridaz_expr_make_true(env)), 1);
    EXPECT_EQ(slot(), kMixed);
  }
  // Printing walks the stored expressions, so it shows that they are still readable and that the
  // refused setter left the old values in place. It has to come before the tables are destroyed.
  EXPECT_EQ(take(ridaz_expr_get_anml(ridaz_function_value_get_default_value(made_with))), "true");
  EXPECT_EQ(take(ridaz_expr_get_anml(ridaz_function_value_get_default_value(filled))), "false");
  ridaz_function_value_destroy(made_with);
  ridaz_function_value_destroy(filled);
}

// The case that once failed only later: a fluent of an environment released
// since, kept by a user type of another.
TEST_F(EnvironmentsTest, AFluentOfAReleasedEnvironmentIsNeverKept) {
  ridaz_type robot = user_type("Robot");
  ridaz_env short_lived = ridaz_env_new();
  ridaz_type flag = ridaz_boolean_type(short_lived);
  // The scope names Robot, the type the fluent is then added to, so the two match in everything
  // but their environment.
  const char* in_robot[] = {"Robot"};
  ridaz_fluent busy = ridaz_fluent_new(short_lived, "busy", flag, in_robot, 1, nullptr, 0);
  EXPECT_EQ(ridaz_user_type_add_fluent(robot, busy), -1);
  EXPECT_EQ(slot(), kMixed);
  // Everything of the short-lived environment is released before the problem is made. Had `robot`
  // kept the fluent despite the refusal, building or printing the problem would reach into it
  // after its environment had gone.
  ridaz_fluent_destroy(busy);
  ridaz_type_destroy(flag);
  ridaz_env_destroy(short_lived);
  // An instance and the type itself are both put into the problem, so that `robot` is really used
  // after the release.
  ridaz_instance r1 = instance("r1", robot);
  ridaz_problem problem = keep(ridaz_problem_new(env, nullptr, 0, nullptr, 0, nullptr, 0, &r1, 1,
                                                 &robot, 1, nullptr, 0));
  ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
  // A fluent kept by the type would appear by name in the printed problem, so the absence of
  // "busy" shows that the refusal left `robot` as it was.
  EXPECT_EQ(take(ridaz_problem_get_anml(problem)).find("busy"), std::string::npos);
}

}  // namespace
}  // namespace ridaz_api_test
