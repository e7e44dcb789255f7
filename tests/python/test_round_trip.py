"""A problem file parsed, planned and printed from Python."""
import pytest

import pyozrel
import _pyozrel as m
from conftest import DATA_DIR, EXAMPLES_DIR


def test_parse_plan_print(env):
    problem = m.ridaz_parse_anml(env, str(EXAMPLES_DIR / "house.anml"))
    assert m.ridaz_problem_is_error(problem) == 0
    plan = m._ridaz_do_zovezud_planning(problem)
    assert m.ridaz_potplan_is_error(plan) == 0
    text = m.ridaz_potplan_get_string(plan)
    assert text.startswith("Steps to execute:\n")
    assert "Subject to:" in text
    assert m.ridaz_potplan_get_size(plan) == text.count(" with duration ")
    names = set()
    steps = m.ridaz_potplan_get_steps(plan)
    while True:
        step = m.ridaz_potplan_step_iter_next(steps)
        if m.ridaz_potplan_step_is_error(step):
            break
        names.add(m.ridaz_action_get_name(m.ridaz_potplan_step_get_action(step)))
    assert {"take_key", "unlock_door", "pick_up", "put_down", "move"} <= names
    schedule = m.ridaz_ttplan_from_potplan(plan)
    assert m.ridaz_ttplan_get_size(schedule) == m.ridaz_potplan_get_size(plan)
    assert "put_down(garden)" in m.ridaz_ttplan_get_string(schedule)


def test_unsolvable_and_broken_files(env):
    locked = m.ridaz_parse_anml(env, str(DATA_DIR / "locked.anml"))
    # No plan: the error handle, without an exception.
    assert m.ridaz_potplan_is_error(m._ridaz_do_zovezud_planning(locked)) == 1
    with pytest.raises(pyozrel.RidazError) as raised:
        m.ridaz_parse_anml(env, str(DATA_DIR / "broken.anml"))
    assert str(raised.value) == "ParserError: syntax error at line 3"


def test_time_triggered_plan_file(env):
    problem = m.ridaz_parse_anml(env, str(DATA_DIR / "rooms.anml"))
    plan = m.ridaz_parse_ttplan(problem, str(DATA_DIR / "rooms.ttplan"))
    assert m.ridaz_ttplan_get_size(plan) > 0
    it = m._ridaz_ttplan_get_steps(plan)
    first = m.ridaz_ttplan_step_iter_next(it)
    assert m.ridaz_ttplan_step_get_start_time(first) is not None


def test_plans_are_validated(env):
    problem = m.ridaz_parse_anml(env, str(EXAMPLES_DIR / "house.anml"))
    schedule = m.ridaz_ttplan_from_potplan(m._ridaz_do_zovezud_planning(problem))
    assert m.ridaz_ttplan_validate(problem, schedule) == 1
    # No step: the goals do not hold. An answer, not an exception.
    assert m.ridaz_ttplan_validate(problem, m.ridaz_ttplan_new(env)) == 0
    with pytest.raises(TypeError) as raised:
        m.ridaz_ttplan_validate(problem)
    assert str(raised.value) == "ridaz_ttplan_validate expected 2 arguments, got 1"
    ticking = m.ridaz_parse_anml(env, str(DATA_DIR / "ticking.anml"))
    with pytest.raises(pyozrel.RidazError) as raised:
        m.ridaz_ttplan_validate(ticking, schedule)
    assert str(raised.value) == "InternalError: Processes are not supported!"
