/* A C99 client of the library: builds a small problem through handles and
 * walks it back, checking results and the last-error slot on the way. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ridaz/api/ridaz.h"

static int failures = 0;

#define CHECK(condition)                                                            \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                                   \
    }                                                                               \
  } while (0)

static int text_is(const char* actual, const char* expected) {
  return actual != NULL && strcmp(actual, expected) == 0;
}

static void effect(ridaz_classical_state state, ridaz_interpretation interpretation,
                   ridaz_vector_expr inputs, ridaz_vector_expr outputs, void* user_data) {
  (void)state;
  (void)interpretation;
  (void)inputs;
  (void)outputs;
  (void)user_data;
}

int main(void) {
  ridaz_env env;
  ridaz_env no_env = {NULL};
  ridaz_type robot, place, boolean;
  ridaz_param r, l;
  ridaz_param params[2];
  ridaz_fluent at;
  ridaz_instance r1, p1, p2;
  ridaz_instance instances[3];
  ridaz_type user_types[2];
  ridaz_expr args[2], goal, no_expr = {NULL};
  ridaz_fluent fluents[1];
  ridaz_problem problem;
  ridaz_instance_iter it;
  ridaz_instance next;
  ridaz_simulated_effect sim;
  char* text;
  long lower = 0;

  CHECK(ridaz_get_last_error_message() == NULL);
  CHECK(text_is(ridaz_get_version(), "Ridaz v0.0.1"));
  CHECK(ridaz_env_is_error(no_env) == 1);

  env = ridaz_env_new();
  CHECK(ridaz_env_is_error(env) == 0);

  /* A failure leaves its text; a later success keeps it. */
  CHECK(ridaz_env_set_integer_option(no_env, "smt-max-horizon", 3) == -1);
  CHECK(text_is(ridaz_get_last_error_message(),
                "InternalError: Error-object passed to deref function"));
  CHECK(ridaz_env_set_integer_option(env, "smt-max-horizon", 3) == 0);
  CHECK(ridaz_get_last_error_message() != NULL);
  ridaz_reset_error_message();
  CHECK(ridaz_get_last_error_message() == NULL);

  robot = ridaz_user_type_new(env, "robot");
  place = ridaz_user_type_new(env, "place");
  boolean = ridaz_boolean_type(env);
  CHECK(ridaz_type_is_user(robot) == 1);
  CHECK(text_is(ridaz_type_get_name(place), "place"));
  CHECK(ridaz_type_get_integer_lower_bound(boolean, &lower) == -1);
  CHECK(text_is(ridaz_get_last_error_message(), "The given type is not an integer!"));
  ridaz_reset_error_message();

  r = ridaz_parameter_new("r", robot);
  l = ridaz_parameter_new("l", place);
  params[0] = r;
  params[1] = l;
  at = ridaz_fluent_new(env, "at", boolean, NULL, 0, params, 2);
  CHECK(ridaz_fluent_is_error(at) == 0);
  text = ridaz_fluent_get_anml(at);
  CHECK(text_is(text, "at(robot r, place l)"));
  free(text);

  r1 = ridaz_instance_new(env, "r1", robot);
  p1 = ridaz_instance_new(env, "p1", place);
  p2 = ridaz_instance_new(env, "p2", place);
  args[0] = ridaz_expr_make_instance_reference(env, r1);
  args[1] = ridaz_expr_make_instance_reference(env, p2);
  goal = ridaz_expr_make_fluent_reference(env, at, args, 2);
  CHECK(ridaz_expr_is_error(goal) == 0);
  CHECK(ridaz_expr_get_arity(goal) == 2);
  CHECK(ridaz_expr_equality(ridaz_expr_get_child(goal, 1), args[1]) == 1);
  text = ridaz_expr_get_anml(goal);
  CHECK(text != NULL);
  free(text);

  fluents[0] = at;
  instances[0] = p2;
  instances[1] = r1;
  instances[2] = p1;
  user_types[0] = robot;
  user_types[1] = place;
  problem =
      ridaz_problem_new(env, NULL, 0, fluents, 1, NULL, 0, instances, 3, user_types, 2, &goal, 1);
  CHECK(ridaz_problem_is_error(problem) == 0);
  CHECK(ridaz_problem_is_flat(problem) == 1);

  /* Instances come back in name order. */
  it = ridaz_problem_get_instances(problem);
  next = ridaz_instance_iter_next(it);
  CHECK(text_is(ridaz_instance_get_name(next), "p1"));
  ridaz_instance_destroy(next);
  next = ridaz_instance_iter_next(it);
  CHECK(text_is(ridaz_instance_get_name(next), "p2"));
  ridaz_instance_destroy(next);
  next = ridaz_instance_iter_next(it);
  CHECK(text_is(ridaz_instance_get_name(next), "r1"));
  ridaz_instance_destroy(next);
  next = ridaz_instance_iter_next(it);
  CHECK(ridaz_instance_is_error(next) == 1);
  CHECK(ridaz_get_last_error_message() == NULL);
  CHECK(ridaz_instance_iter_destroy(it) == 0);

  sim = ridaz_simulated_effect_new(
      ridaz_expr_make_point_interval(env, ridaz_expr_make_end_anchor(env)), &goal, 1, effect, NULL);
  CHECK(ridaz_simulated_effect_is_error(sim) == 0);
  CHECK(ridaz_expr_is_error(ridaz_expr_make_not(env, no_expr)) == 1);
  CHECK(text_is(ridaz_get_last_error_message(),
                "InternalError: Error-object passed to deref function"));
  ridaz_reset_error_message();

  CHECK(ridaz_simulated_effect_destroy(sim) == 0);
  CHECK(ridaz_problem_destroy(problem) == 0);
  CHECK(ridaz_instance_destroy(p2) == 0);
  CHECK(ridaz_instance_destroy(p1) == 0);
  CHECK(ridaz_instance_destroy(r1) == 0);
  CHECK(ridaz_fluent_destroy(at) == 0);
  CHECK(ridaz_parameter_destroy(l) == 0);
  CHECK(ridaz_parameter_destroy(r) == 0);
  CHECK(ridaz_type_destroy(boolean) == 0);
  CHECK(ridaz_type_destroy(place) == 0);
  CHECK(ridaz_type_destroy(robot) == 0);
  CHECK(ridaz_env_destroy(env) == 0);

  if (failures != 0) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return 1;
  }
  return 0;
}
