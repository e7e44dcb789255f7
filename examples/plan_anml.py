#!/usr/bin/env python3
"""Plans an ANML problem with the ZOvezud planner and prints the plan: its
steps with their precedences, then a schedule that starts each step as early
as they allow.

    PYTHONPATH=build/bindings/python python3 examples/plan_anml.py examples/house.anml

Exit status: 0 with a plan, 1 on a failure, 2 when the problem has no plan.
"""
import sys

import pyozrel
import _pyozrel as ridaz


def main(path):
    env = ridaz.ridaz_env_new()
    try:
        problem = ridaz.ridaz_parse_anml(env, path)
        plan = ridaz._ridaz_do_zovezud_planning(problem)
        # No plan is not a failure: the plan is the error handle.
        if ridaz.ridaz_potplan_is_error(plan):
            print("No plan exists for %s." % path)
            return 2
        print("Plan for %s, %d steps:" % (path, ridaz.ridaz_potplan_get_size(plan)))
        print(ridaz.ridaz_potplan_get_string(plan), end="")
        schedule = ridaz.ridaz_ttplan_from_potplan(plan)
        print("Schedule:")
        print(ridaz.ridaz_ttplan_get_string(schedule), end="")
        # Every handle made from the environment goes before it.
        del schedule, plan, problem
        return 0
    except pyozrel.RidazError as error:
        print("%s: %s" % (path, error), file=sys.stderr)
        return 1
    finally:
        ridaz.delete_ridaz_env(env)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: %s PROBLEM.anml" % sys.argv[0])
    sys.exit(main(sys.argv[1]))
