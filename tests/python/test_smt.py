"""The SMT planner from Python: a time-triggered plan, and no plan."""
from fractions import Fraction

import _pyozrel as m
from conftest import SOURCE_DIR

FIXTURES = SOURCE_DIR / "tests" / "data" / "planners" / "smt"


def steps(plan):
    it = m._ridaz_ttplan_get_steps(plan)
    found = []
    step = m.ridaz_ttplan_step_iter_next(it)
    while not m.ridaz_ttplan_step_is_error(step):
        found.append((m.ridaz_action_get_name(m.ridaz_ttplan_step_get_action(step)),
                      Fraction(m.ridaz_ttplan_step_get_start_time(step)),
                      Fraction(m.ridaz_ttplan_step_get_duration(step))))
        step = m.ridaz_ttplan_step_iter_next(it)
    return found


def test_overlapping_actions(env):
    problem = m.ridaz_parse_anml(env, str(FIXTURES / "overlap.anml"))
    plan = m.ridaz_do_smt_planning(problem, 8)
    assert m.ridaz_ttplan_is_error(plan) == 0
    (light, light_start, light_duration), (mend, mend_start, mend_duration) = steps(plan)
    assert (light, light_duration, mend, mend_duration) == ("light_match", 6, "mend_fuse", 3)
    # Replayed: the fuse is mended while the match burns.
    assert light_start < mend_start
    assert mend_start + mend_duration <= light_start + light_duration


def test_no_plan_is_an_error_proxy(env):
    problem = m.ridaz_parse_anml(env, str(FIXTURES / "unsolvable.anml"))
    plan = m.ridaz_do_smt_planning(problem, 4)
    assert plan is not None
    assert m.ridaz_ttplan_is_error(plan) == 1
