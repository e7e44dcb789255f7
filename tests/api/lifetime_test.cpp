// Handles outlive the environment handle: every handle but an expression
// keeps the environment it was made in alive (a function value, made of
// expressions alone, the environment that made them), so all the uses
// below read live memory (which the address sanitizer checks), and the
// environment goes with the last such handle.

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/api_fixture.hpp"
#include "api/handles.hpp"
#include "model/environment.hpp"

namespace ridaz_api_test {
namespace {

using ridaz::api::EnvRecord;

class LifetimeTest : public ApiTest {
 protected:
  // Watches the environment without keeping it.
  std::weak_ptr<ridaz::Environment> watch() { return *static_cast<EnvRecord*>(env.repr); }

  // Releases the environment handle now; the fixture then has none left.
  void drop_env() {
    EXPECT_EQ(ridaz_env_destroy(env), 0);
    env = ridaz_env{nullptr};
  }

  // The texts of every expression an iterator yields.
  std::vector<std::string> texts_of(ridaz_expr_iter it) {
    std::vector<std::string> texts;
    for (ridaz_expr e = ridaz_expr_iter_next(it); !ridaz_expr_is_error(e);
         e = ridaz_expr_iter_next(it)) {
      texts.push_back(take(ridaz_expr_get_anml(e)));
    }
    return texts;
  }
};

TEST_F(LifetimeTest, TheEnvironmentGoesWithTheLastHandleMadeInIt) {
  std::weak_ptr<ridaz::Environment> alive = watch();
  ridaz_problem problem = ridaz_parse_anml(env, data_file("rooms.anml").c_str());
  ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
  ridaz_action_iter actions = ridaz_problem_get_actions(problem);
  ridaz_action action = ridaz_action_iter_next(actions);
  drop_env();
  EXPECT_FALSE(alive.expired());
  EXPECT_EQ(ridaz_problem_destroy(problem), 0);
  EXPECT_EQ(ridaz_action_iter_destroy(actions), 0);
  EXPECT_FALSE(alive.expired());  // the action still holds it
  EXPECT_EQ(std::string(ridaz_action_get_name(action)), "move");
  EXPECT_EQ(ridaz_action_destroy(action), 0);
  EXPECT_TRUE(alive.expired());
}

TEST_F(LifetimeTest, AParsedProblemIsPlannedAndPrintedWithoutItsEnvironmentHandle) {
  ridaz_problem problem = ridaz_parse_anml(env, data_file("rooms.anml").c_str());
  ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
  ASSERT_EQ(ridaz_env_set_boolean_option(env, "rational-precision", 1), 0);
  drop_env();
  EXPECT_NE(take(ridaz_problem_get_anml(problem)).find("action take_key()"), std::string::npos);
  ridaz_potplan plan = ridaz_do_zovezud_planning(problem);
  ASSERT_FALSE(ridaz_potplan_is_error(plan)) << slot();
  EXPECT_NE(take(ridaz_potplan_get_string(plan)).find("move(hall, garden)"), std::string::npos);
  // The schedule reads the environment's options.
  ridaz_ttplan schedule = ridaz_ttplan_from_potplan(plan);
  ASSERT_FALSE(ridaz_ttplan_is_error(schedule)) << slot();
  EXPECT_EQ(ridaz_potplan_destroy(plan), 0);
  EXPECT_NE(take(ridaz_ttplan_get_string(schedule)).find("201/25: move(hall, garden) [2]"),
            std::string::npos);
  EXPECT_EQ(ridaz_problem_destroy(problem), 0);
  EXPECT_EQ(ridaz_ttplan_destroy(schedule), 0);
  EXPECT_EQ(slot(), "<empty>");
}

// Types, parameters, fluents, constants with their values, instances,
// actions and a problem made through the interface, then read once only
// they are left.
TEST_F(LifetimeTest, ModelObjectsAreReadWithoutTheirEnvironmentHandle) {
  ridaz_type room = ridaz_user_type_new(env, "Room");
  ridaz_type flag = ridaz_boolean_type(env);
  ridaz_param r = ridaz_parameter_new("r", room);
  ridaz_fluent lit = ridaz_fluent_new(env, "lit", flag, nullptr, 0, &r, 1);
  ridaz_instance hall = ridaz_instance_new(env, "hall", room);
  ridaz_function_value value =
      ridaz_function_value_new_default_value(ridaz_expr_make_integer_constant(env, 3));
  ridaz_constant size =
      ridaz_constant_new(env, "size", integer(), nullptr, 0, nullptr, 0, value);
  ridaz_expr lit_hall = ridaz_expr_make_fluent_reference(
      env, lit, std::vector<ridaz_expr>{ridaz_expr_make_instance_reference(env, hall)}.data(), 1);
  ridaz_expr start = ridaz_expr_make_point_interval(env, ridaz_expr_make_start_anchor(env));
  ridaz_expr body[] = {
      ridaz_expr_make_assign(env, ridaz_expr_make_duration_anchor(env),
                             ridaz_expr_make_integer_constant(env, 1)),
      ridaz_expr_make_temporal_expression(env, start, ridaz_expr_make_not(env, lit_hall)),
      ridaz_expr_make_temporal_expression(
          env, ridaz_expr_make_point_interval(env, ridaz_expr_make_end_anchor(env)),
          ridaz_expr_make_assign(env, lit_hall, ridaz_expr_make_true(env)))};
  ridaz_action light = ridaz_action_new(env, "light", nullptr, 0, nullptr, 0, body, 3, nullptr, 0);
  ridaz_expr facts[] = {
      ridaz_expr_make_temporal_expression(
          env, start, ridaz_expr_make_assign(env, lit_hall, ridaz_expr_make_false(env))),
      ridaz_expr_make_temporal_expression(
          env, ridaz_expr_make_point_interval(env, ridaz_expr_make_end_anchor(env)), lit_hall)};
  ridaz_problem problem =
      ridaz_problem_new(env, &light, 1, &lit, 1, &size, 1, &hall, 1, &room, 1, facts, 2);
  ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
  ridaz_type number = ridaz_constant_get_type(size);
  ASSERT_EQ(slot(), "<empty>");
  drop_env();

  EXPECT_EQ(std::string(ridaz_type_get_name(room)), "Room");
  EXPECT_EQ(ridaz_type_is_boolean(flag), 1);
  EXPECT_EQ(ridaz_type_is_integer(number), 1);
  EXPECT_EQ(std::string(ridaz_param_get_name(r)), "r");
  EXPECT_EQ(take(ridaz_fluent_get_anml(lit)), "lit(Room r)");
  EXPECT_EQ(std::string(ridaz_instance_get_name(hall)), "hall");
  EXPECT_EQ(take(ridaz_expr_get_anml(ridaz_function_value_get_default_value(value))), "3");
  EXPECT_EQ(take(ridaz_constant_get_anml(size)), "size");
  ridaz_function_value values = ridaz_constant_get_value(size);
  EXPECT_EQ(take(ridaz_expr_get_anml(ridaz_function_value_get_default_value(values))), "3");
  EXPECT_EQ(ridaz_function_value_destroy(values), 0);
  EXPECT_EQ(std::string(ridaz_action_get_name(light)), "light");
  ridaz_expr_iter exprs = keep(ridaz_action_get_expressions(light));
  EXPECT_EQ(texts_of(exprs), (std::vector<std::string>{"(duration := 1)", "[start] (not lit(hall))",
                                      "[end] (lit(hall) := true)"}));

  // Released in an order that leaves the problem last.
  for (ridaz_type t : {room, flag, number}) EXPECT_EQ(ridaz_type_destroy(t), 0);
  EXPECT_EQ(ridaz_parameter_destroy(r), 0);
  EXPECT_EQ(ridaz_fluent_destroy(lit), 0);
  EXPECT_EQ(ridaz_instance_destroy(hall), 0);
  EXPECT_EQ(ridaz_function_value_destroy(value), 0);
  EXPECT_EQ(ridaz_constant_destroy(size), 0);
  EXPECT_EQ(ridaz_action_destroy(light), 0);
  ridaz_potplan plan = keep(ridaz_do_zovezud_planning(problem));
  ASSERT_FALSE(ridaz_potplan_is_error(plan)) << slot();
  EXPECT_EQ(ridaz_potplan_get_size(plan), 1);
  EXPECT_EQ(ridaz_problem_destroy(problem), 0);
}

// Plans and steps built step by step, and iterators over them and over a
// problem, once the plans' problem and environment handle are gone.
TEST_F(LifetimeTest, PlansStepsAndIteratorsOutliveTheirEnvironmentHandle) {
  ridaz_problem problem = ridaz_parse_anml(env, data_file("rooms.anml").c_str());
  ridaz_action take_key = action_named(problem, "take_key");
  ridaz_expr yes = ridaz_expr_make_true(env);
  ridaz_ttplan tt = keep(ridaz_ttplan_new(env));
  ridaz_ttplan_step step = keep(ridaz_ttplan_step_new("2", take_key, nullptr, 0, "1", yes));
  ASSERT_EQ(ridaz_ttplan_add_step(tt, step), 0) << slot();
  ridaz_potplan pot = keep(ridaz_potplan_new(env));
  ridaz_potplan_step first = keep(ridaz_potplan_add_step(pot, "0", take_key, nullptr, 0, "1", yes));
  ASSERT_FALSE(ridaz_potplan_step_is_error(first)) << slot();
  ridaz_fluent_iter fluents = keep(ridaz_problem_get_fluents(problem));
  ridaz_ttplan_step_iter tt_steps = keep(ridaz_ttplan_get_steps(tt));
  ridaz_potplan_step_iter pot_steps = keep(ridaz_potplan_get_steps(pot));
  EXPECT_EQ(ridaz_problem_destroy(problem), 0);
  drop_env();

  EXPECT_EQ(take(ridaz_ttplan_get_string(tt)), "2: take_key() [1]\n");
  EXPECT_NE(take(ridaz_potplan_get_string(pot)).find("take_key()"), std::string::npos);
  EXPECT_EQ(take(ridaz_expr_get_anml(ridaz_ttplan_step_get_post_condition(step))), "true");
  ridaz_ttplan_step again = keep(ridaz_ttplan_step_iter_next(tt_steps));
  EXPECT_EQ(take(ridaz_ttplan_step_get_start_time(again)), "2");
  ridaz_potplan_step only = keep(ridaz_potplan_step_iter_next(pot_steps));
  EXPECT_EQ(ridaz_potplan_step_get_id(only), ridaz_potplan_step_get_id(first));
  EXPECT_EQ(std::string(ridaz_action_get_name(keep(ridaz_potplan_step_get_action(only)))),
            "take_key");
  std::vector<std::string> names;
  for (ridaz_fluent f = ridaz_fluent_iter_next(fluents); !ridaz_fluent_is_error(f);
       f = ridaz_fluent_iter_next(fluents)) {
    names.push_back(take(ridaz_fluent_get_anml(keep(f))));
  }
  EXPECT_EQ(names.size(), 4u);
  ridaz_ttplan converted = keep(ridaz_ttplan_from_potplan(pot));
  EXPECT_FALSE(ridaz_ttplan_is_error(converted)) << slot();
  EXPECT_EQ(slot(), "<empty>");
}

// Expressions are borrowed from their environment: a caller makes as many
// as it likes, releases none, and the environment still goes with the last
// handle that owns a share of it.
TEST_F(LifetimeTest, ExpressionsKeepNoEnvironmentAlive) {
  std::weak_ptr<ridaz::Environment> alive = watch();
  ridaz_expr sum = ridaz_expr_make_integer_constant(env, 0);
  for (long i = 1; i < 300; ++i) {
    sum = ridaz_expr_make_plus(env, sum, ridaz_expr_make_integer_constant(env, i));
  }
  EXPECT_EQ(ridaz_expr_get_arity(sum), 2);
  drop_env();
  EXPECT_TRUE(alive.expired());
  EXPECT_EQ(slot(), "<empty>");
}

// A function value made from expressions alone holds them, and so a share
// of the environment they live in, as every handle made in it does.
TEST_F(LifetimeTest, AFunctionValueKeepsTheEnvironmentOfItsExpressions) {
  std::weak_ptr<ridaz::Environment> alive = watch();
  ridaz_expr sum = ridaz_expr_make_plus(env, ridaz_expr_make_integer_constant(env, 1),
                                        ridaz_expr_make_integer_constant(env, 2));
  ridaz_function_value value = ridaz_function_value_new_default_value(sum);
  drop_env();
  EXPECT_FALSE(alive.expired());
  EXPECT_EQ(take(ridaz_expr_get_anml(ridaz_function_value_get_default_value(value))), "(1 + 2)");
  EXPECT_EQ(ridaz_function_value_destroy(value), 0);
  EXPECT_TRUE(alive.expired());
  EXPECT_EQ(slot(), "<empty>");
}

// A plan holds what its text names: both kinds of plan print once their
// problem and the environment handle are released.
TEST_F(LifetimeTest, PlansPrintAfterTheirProblemIsReleased) {
  ridaz_problem problem = ridaz_parse_anml(env, data_file("rooms.anml").c_str());
  ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
  ridaz_potplan pot = keep(ridaz_do_zovezud_planning(problem));
  ASSERT_FALSE(ridaz_potplan_is_error(pot)) << slot();
  ridaz_ttplan tt = keep(ridaz_ttplan_from_potplan(pot));
  EXPECT_EQ(ridaz_problem_destroy(problem), 0);
  drop_env();

  EXPECT_NE(take(ridaz_potplan_get_string(pot)).find("move(hall, garden)"), std::string::npos)
      << slot();
  EXPECT_NE(take(ridaz_ttplan_get_string(tt)).find("move(hall, garden)"), std::string::npos)
      << slot();
  std::set<std::string> named;
  ridaz_ttplan_step_iter steps = keep(ridaz_ttplan_get_steps(tt));
  for (ridaz_ttplan_step step = keep(ridaz_ttplan_step_iter_next(steps));
       !ridaz_ttplan_step_is_error(step); step = keep(ridaz_ttplan_step_iter_next(steps))) {
    for (int i = 0; i < ridaz_ttplan_step_get_num_parameters(step); ++i) {
      named.insert(take(ridaz_expr_get_anml(ridaz_ttplan_step_get_parameter(step, i))));
    }
  }
  EXPECT_EQ(named, (std::set<std::string>{"garden", "hall", "kitchen"}));
  EXPECT_EQ(slot(), "<empty>");
}

// A step made of a reference whose object was already gone has nothing to
// hold: its plan's text is refused, saying why.
TEST_F(LifetimeTest, AStepNamingAReleasedObjectIsRefusedInPrint) {
  ridaz_expr duration =
      ridaz_expr_make_assign(env, ridaz_expr_make_duration_anchor(env), integer_constant(1));
  ridaz_action wait =
      keep(ridaz_action_new(env, "wait", nullptr, 0, nullptr, 0, &duration, 1, nullptr, 0));
  // The instance's only owners are its type and these handles.
  ridaz_type room = ridaz_user_type_new(env, "Room");
  ridaz_instance hall = ridaz_instance_new(env, "hall", room);
  ridaz_expr at_hall = ridaz_expr_make_instance_reference(env, hall);
  EXPECT_EQ(ridaz_instance_destroy(hall), 0);
  EXPECT_EQ(ridaz_type_destroy(room), 0);
  ridaz_ttplan tt = keep(ridaz_ttplan_new(env));
  ridaz_expr yes = ridaz_expr_make_true(env);
  ASSERT_EQ(
      ridaz_ttplan_add_step(tt, keep(ridaz_ttplan_step_new("0", wait, &at_hall, 1, "1", yes))), 0)
      << slot();
  EXPECT_EQ(take(ridaz_ttplan_get_string(tt)), "<null>");
  EXPECT_EQ(slot(),
            "InternalError: The plan's problem was released: an object its step wait names no "
            "longer exists");
}

// Releasing the environment handle changes nothing for the handles made in
// it, whichever of them goes last.
TEST_F(LifetimeTest, TheEnvironmentHandleIsOneHandleAmongOthers) {
  std::weak_ptr<ridaz::Environment> alive = watch();
  ridaz_type flag = ridaz_boolean_type(env);
  ridaz_fluent lamp = ridaz_fluent_new(env, "lamp", flag, nullptr, 0, nullptr, 0);
  EXPECT_EQ(ridaz_type_destroy(flag), 0);
  EXPECT_EQ(ridaz_fluent_destroy(lamp), 0);
  EXPECT_FALSE(alive.expired());
  drop_env();
  EXPECT_TRUE(alive.expired());
}

// The header's handle conventions say what a client may not do.
TEST(HandleConventions, TheHeaderStatesThem) {
  std::ifstream in(std::string(RIDAZ_TEST_DATA_DIR) + "/../../include/ridaz/api/ridaz.h");
  const std::string header((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* rule :
       {"Destroying a handle twice, or\n *   using it after it was destroyed, is undefined, as "
        "with free().",
        "ridaz_env_destroy releases the\n *   environment handle only.",
        "ridaz_expr is the expression itself, borrowed from its environment:\n *   it owns "
        "nothing, is never released, and stays valid while its\n *   environment lives."}) {
    EXPECT_NE(header.find(rule), std::string::npos) << rule;
  }
}

}  // namespace
}  // namespace ridaz_api_test
