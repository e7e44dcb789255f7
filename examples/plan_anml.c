/* Plans the ANML problem named on the command line with the ZOvezud planner
 * and prints the plan: its steps with their precedences, then a schedule
 * that starts each step as early as they allow.
 *
 *     plan_anml examples/house.anml
 *
 * Exit status: 0 with a plan, 1 on a failure, 2 when the problem has no
 * plan. */

#include <stdio.h>
#include <stdlib.h>

#include "ridaz/api/ridaz.h"

/* Prints the slot's text, if any, after a failed call. */
static int fail(const char* what) {
  const char* message = ridaz_get_last_error_message();
  fprintf(stderr, "%s: %s\n", what, message != NULL ? message : "unknown error");
  return 1;
}

static int print_text(char* text) {
  if (text == NULL) return 0;
  fputs(text, stdout);
  free(text);
  return 1;
}

int main(int argc, char** argv) {
  ridaz_env env;
  ridaz_problem problem;
  ridaz_potplan plan;
  ridaz_ttplan schedule;
  int status = 0;

  if (argc != 2) {
    fprintf(stderr, "usage: %s PROBLEM.anml\n", argv[0]);
    return 1;
  }

  env = ridaz_env_new();
  if (ridaz_env_is_error(env)) return fail("ridaz_env_new");

  problem = ridaz_parse_anml(env, argv[1]);
  if (ridaz_problem_is_error(problem)) {
    status = fail(argv[1]);
    ridaz_env_destroy(env);
    return status;
  }

  /* No plan is not a failure: the slot stays empty. */
  ridaz_reset_error_message();
  plan = ridaz_do_zovezud_planning(problem);
  if (ridaz_potplan_is_error(plan)) {
    if (ridaz_get_last_error_message() != NULL) {
      status = fail("planning");
    } else {
      printf("No plan exists for %s.\n", argv[1]);
      status = 2;
    }
  } else {
    printf("Plan for %s, %d steps:\n", argv[1], ridaz_potplan_get_size(plan));
    if (!print_text(ridaz_potplan_get_string(plan))) status = fail("plan text");
    schedule = ridaz_ttplan_from_potplan(plan);
    if (ridaz_ttplan_is_error(schedule)) {
      status = fail("schedule");
    } else {
      printf("Schedule:\n");
      if (!print_text(ridaz_ttplan_get_string(schedule))) status = fail("schedule text");
      ridaz_ttplan_destroy(schedule);
    }
    ridaz_potplan_destroy(plan);
  }

  ridaz_problem_destroy(problem);
  ridaz_env_destroy(env);
  return status;
}
