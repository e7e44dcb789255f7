/* A C99 client of the library: builds a small problem through handles and
 * walks it back, then reads a problem from a file, plans it with a heuristic
 * of its own and reads the plan, checking results and the last-error slot on
 * the way. */

/* mkstemp and unlink, for a problem file of this test's own. */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "ridaz/api/ridaz.h"

/* Two runs share this file. main builds a problem in one environment from types, parameters, a
   fluent, instances and expressions, reads it back, and releases everything before plan_from_file
   starts with an environment of its own. The heuristic reports to plan_from_file through a struct
   probe, handed over both as user data and through expected_probe. A failed check only adds to the
   failures counter, which main turns into the exit status. The error slot keeps its text until it
   is reset, so each provoked failure is followed by a reset before the slot is expected to be
   empty again. */
static int failures = 0;

/* The condition is evaluated exactly once and is never compiled out, so calls with effects, such
   as the destroy calls in main, can stand inside it. A failed check does not stop the run: code
   that cannot go on after one needs its own return. */
#define CHECK(condition)                                                            \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                                   \
    }                                                                               \
  } while (0)

/* A null text counts as a mismatch, so a getter that failed is reported by CHECK instead of
   reaching strcmp. */
static int text_is(const char* actual, const char* expected) {
  return actual != NULL && strcmp(actual, expected) == 0;
}

/* Only the address of this function matters: main attaches it to a simulated effect that is never
   put into a problem, so the body has nothing to compute. */
static void effect(ridaz_classical_state state, ridaz_interpretation interpretation,
                   ridaz_vector_expr inputs, ridaz_vector_expr outputs, void* user_data) {
  (void)state;
  (void)interpretation;
  (void)inputs;
  (void)outputs;
  (void)user_data;
}

/* The expected results in plan_from_file rest on this text. The robot starts in the hall with the
   door closed, and a move to the garden needs door_open, so the shortest plan is open_door
   followed by move. Changing a duration or a condition here changes the step count or the schedule
   text checked there. */
static const char* const rooms =
    "type Room;\n"
    "instance Room hall, garden;\n"
    "fluent Room robot_at;\n"
    "fluent boolean door_open;\n"
    "action open_door() { duration := 3; [start] not door_open; [end] door_open := true; };\n"
    "action move(Room from, Room to) {\n"
    "  duration := 2;\n"
    "  [start] robot_at == from;\n"
    "  [start] to != garden or door_open;\n"
    "  [end] robot_at := to;\n"
    "};\n"
    "[start] robot_at := hall;\n"
    "[start] door_open := false;\n"
    "goal [end] robot_at == garden;\n";

/* What the heuristic is given as its user data. */
struct probe {
  /* Made once before planning starts. It belongs to the environment, so it outlives the fluent
     handle it was built from. */
  ridaz_expr robot_at;
  int calls;
  int unread_values;
};

/* Points to a local of plan_from_file, so it is only good while that function runs. It must be set
   before the planner is started, or the first heuristic call fails its check. */
static struct probe* expected_probe = NULL;

/* Gives 0 for every state, so it does not guide the search; what counts is that it is called, gets
   its own pointer back and can read the state. */
static double heuristic(ridaz_classical_state state, ridaz_interpretation interpretation,
                        void* user_data) {
  struct probe* probe = (struct probe*)user_data;
  ridaz_expr value;
  CHECK(probe == expected_probe);
  /* CHECK only records the mismatch, so this return is what keeps a wrong pointer from being
     dereferenced. */
  if (probe != expected_probe) return -1.0;
  ++probe->calls;
  /* A value is the state's own expression, lent with nothing to release:
   * reading it twice gives the same handle. */
  value = ridaz_state_get_value(state, interpretation, probe->robot_at);
  /* Counted here and judged once after planning, where plan_from_file expects zero. */
  if (ridaz_expr_is_error(value)) ++probe->unread_values;
  /* Compares the pointers, which is stricter than asking whether two expressions are equal. */
  CHECK(ridaz_state_get_value(state, interpretation, probe->robot_at).repr == value.repr);
  return 0.0;
}

/* Expressions belong to their environment: 600 handles made and never
 * released leave nothing behind once the environment is destroyed (the
 * sanitizer build checks that), and making an expression again gives the
 * very same handle. */
static void borrowed_expressions(ridaz_env env, ridaz_fluent at, ridaz_instance r1,
                                 ridaz_instance p1) {
  ridaz_expr args[2], made, again;
  long i;
  args[0] = ridaz_expr_make_instance_reference(env, r1);
  args[1] = ridaz_expr_make_instance_reference(env, p1);
  /* Each round makes the integer i, the rational from i and 7, and their sum: three handles, 600
     over 200 rounds. The second sum is built from freshly made operands, so it can only match if
     the operands are shared as well. */
  for (i = 0; i < 200; ++i) {
    made = ridaz_expr_make_plus(env, ridaz_expr_make_integer_constant(env, i),
                                ridaz_expr_make_rational_constant(env, i, 7));
    again = ridaz_expr_make_plus(env, ridaz_expr_make_integer_constant(env, i),
                                 ridaz_expr_make_rational_constant(env, i, 7));
    CHECK(ridaz_expr_is_error(made) == 0);
    CHECK(made.repr == again.repr);
  }
  made = ridaz_expr_make_fluent_reference(env, at, args, 2);
  again = ridaz_expr_make_fluent_reference(env, at, args, 2);
  CHECK(made.repr == again.repr);
  /* The argument comes back as the very handle that was passed in, not as an equal copy. */
  CHECK(ridaz_expr_get_child(made, 0).repr == args[0].repr);
  /* Needs the caller to come in with an empty slot, as the slot would still hold any earlier
     failure. */
  CHECK(ridaz_get_last_error_message() == NULL);
}

static void plan_from_file(void) {
  char name[] = "/tmp/ridaz_c_interface_XXXXXX";
  /* mkstemp creates the file and replaces the X characters in place, so name has to be a writable
     array. The parser, the dump and unlink all use the resulting path. */
  int fd = mkstemp(name);
  FILE* file;
  ridaz_env env;
  ridaz_problem problem;
  ridaz_fluent_iter fluents;
  ridaz_fluent fluent;
  ridaz_potplan plan;
  ridaz_potplan_step_iter steps;
  ridaz_potplan_step step;
  ridaz_ttplan schedule;
  struct probe probe;
  int count = 0;
  char* text;

  CHECK(fd >= 0);
  if (fd < 0) return;
  /* The stream takes over the descriptor, so fclose closes both. It also flushes the text, which
     must happen before the parser opens the file by name. */
  file = fdopen(fd, "w");
  fputs(rooms, file);
  fclose(file);

  env = ridaz_env_new();
  problem = ridaz_parse_anml(env, name);
  CHECK(ridaz_problem_is_error(problem) == 0);
  text = ridaz_problem_get_anml(problem);
  CHECK(text != NULL && strstr(text, "action open_door()") != NULL);
  free(text);

  /* The fluents do not come in the order of the text: rooms declares robot_at first, yet it is the
     second one here. */
  fluents = ridaz_problem_get_fluents(problem);
  fluent = ridaz_fluent_iter_next(fluents); /* door_open, then robot_at */
  ridaz_fluent_destroy(fluent);
  fluent = ridaz_fluent_iter_next(fluents);
  CHECK(text_is(ridaz_fluent_get_name(fluent), "robot_at"));
  probe.robot_at = ridaz_expr_make_fluent_reference(env, fluent, NULL, 0);
  probe.calls = 0;
  probe.unread_values = 0;
  expected_probe = &probe;
  ridaz_fluent_destroy(fluent);
  ridaz_fluent_iter_destroy(fluents);

  /* The probe must be complete by now, as the planner calls back into heuristic during this call. */
  plan = ridaz_do_zovezud_planning_with_custom_heuristic(problem, heuristic, &probe);
  CHECK(ridaz_potplan_is_error(plan) == 0);
  CHECK(probe.calls > 0);
  CHECK(probe.unread_values == 0);
  CHECK(ridaz_potplan_get_size(plan) == 2);
  steps = ridaz_potplan_get_steps(plan);
  /* The end of the steps is the error handle, with nothing written to the slot, as the check after
     the loop confirms. */
  for (step = ridaz_potplan_step_iter_next(steps); !ridaz_potplan_step_is_error(step);
       step = ridaz_potplan_step_iter_next(steps)) {
    long id = ridaz_potplan_step_get_id(step);
    CHECK(id == 1 || id == 2);
    ++count;
    ridaz_potplan_step_destroy(step);
  }
  CHECK(count == 2);
  CHECK(ridaz_get_last_error_message() == NULL);
  ridaz_potplan_step_iter_destroy(steps);

  /* open_door starts at 0 and lasts 3. The move depends on its end effect and starts 0.01 after
     it, at 3.01. */
  schedule = ridaz_ttplan_from_potplan(plan);
  text = ridaz_ttplan_get_string(schedule);
  CHECK(text_is(text, "0: open_door() [3]\n3.01: move(hall, garden) [2]\n"));
  free(text);
  ridaz_ttplan_destroy(schedule);
  ridaz_potplan_destroy(plan);

  plan = ridaz_do_iw_planning(problem);
  CHECK(ridaz_potplan_get_size(plan) == 2);
  ridaz_potplan_destroy(plan);

  /* Written back, the file holds the problem's text and a line end. */
  CHECK(ridaz_dump_anml(problem, name) == 0);
  /* Released before the file is read again, so the second problem can only come from what the dump
     wrote. */
  ridaz_problem_destroy(problem);
  problem = ridaz_parse_anml(env, name);
  CHECK(ridaz_problem_is_error(problem) == 0);
  ridaz_problem_destroy(problem);

  unlink(name);
  /* With the file gone the parse returns the error handle, which owns nothing and can be dropped. */
  CHECK(ridaz_problem_is_error(ridaz_parse_anml(env, name)) == 1);
  /* The text alone, without an error class name. */
  CHECK(strncmp(ridaz_get_last_error_message(), "File '", 6) == 0);
  CHECK(strstr(ridaz_get_last_error_message(), "' does not exist!") != NULL);
  ridaz_reset_error_message();
  ridaz_env_destroy(env);
}

int main(void) {
  ridaz_env env;
  /* A handle whose repr is null is the error handle; it can be made without any call. */
  ridaz_env no_env = {NULL};
  ridaz_type robot, place, boolean;
  ridaz_param r, l;
  ridaz_param params[2];
  ridaz_fluent at;
  ridaz_instance r1, p1, p2;
  ridaz_instance instances[3];
  ridaz_type user_types[2];
  ridaz_expr args[2], goal, child, timing, end, no_expr = {NULL};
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
  /* The text is still that of the earlier failure, so a filled slot does not show that the latest
     call failed. The return value does. */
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
  child = ridaz_expr_get_child(goal, 1);
  CHECK(ridaz_expr_equality(child, args[1]) == 1);
  CHECK(child.repr == args[1].repr);
  text = ridaz_expr_get_anml(goal);
  CHECK(text != NULL);
  free(text);

  fluents[0] = at;
  /* Passed in as p2, r1, p1, so the order p1, p2, r1 read back below cannot simply be the input
     order. */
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
  /* A fourth call after three instances gives the error handle. The empty slot tells this normal
     end from a failure. */
  next = ridaz_instance_iter_next(it);
  CHECK(ridaz_instance_is_error(next) == 1);
  CHECK(ridaz_get_last_error_message() == NULL);
  CHECK(ridaz_instance_iter_destroy(it) == 0);

  end = ridaz_expr_make_end_anchor(env);
  timing = ridaz_expr_make_point_interval(env, end);
  sim = ridaz_simulated_effect_new(timing, &goal, 1, effect, NULL);
  CHECK(ridaz_simulated_effect_is_error(sim) == 0);
  CHECK(ridaz_expr_is_error(ridaz_expr_make_not(env, no_expr)) == 1);
  CHECK(text_is(ridaz_get_last_error_message(),
                "InternalError: Error-object passed to deref function"));
  ridaz_reset_error_message();

  CHECK(ridaz_simulated_effect_destroy(sim) == 0);
  borrowed_expressions(env, at, r1, p1);
  /* From here the handles go in the reverse order of their making, with the environment last. The
     expressions have no release of their own and end with it. */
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

  plan_from_file();

  if (failures != 0) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return 1;
  }
  return 0;
}
