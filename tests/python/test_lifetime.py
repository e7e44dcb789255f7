"""Handles keep their environment alive: an environment made inside a
function that returns only what was made in it goes on living with that."""
import gc

import _pyozrel as m
from conftest import DATA_DIR


def parsed_in_a_function():
    env = m.ridaz_env_new()
    m.ridaz_env_set_boolean_option(env, "rational-precision", 1)
    return m.ridaz_parse_anml(env, str(DATA_DIR / "rooms.anml"))


def test_a_problem_outlives_the_environment_of_its_function():
    problem = parsed_in_a_function()
    gc.collect()
    assert "action take_key()" in m.ridaz_problem_get_anml(problem)
    plan = m._ridaz_do_zovezud_planning(problem)
    assert m.ridaz_potplan_is_error(plan) == 0
    assert "move(hall, garden)" in m.ridaz_potplan_get_string(plan)
    # The schedule reads the options of the environment.
    schedule = m.ridaz_ttplan_from_potplan(plan)
    assert "201/25: move(hall, garden) [2]" in m.ridaz_ttplan_get_string(schedule)


def sum_made_in_a_function():
    env = m.ridaz_env_new()
    one = m.ridaz_expr_make_integer_constant(env, 1)
    return m.ridaz_expr_make_plus(env, one, one)


def test_an_expression_outlives_the_environment_of_its_function():
    total = sum_made_in_a_function()
    gc.collect()
    assert m.ridaz_expr_get_anml(total) == "(1 + 1)"
    assert m.ridaz_expr_get_anml(m.ridaz_expr_get_child(total, 1)) == "1"


def plans_made_in_a_function():
    env = m.ridaz_env_new()
    problem = m.ridaz_parse_anml(env, str(DATA_DIR / "rooms.anml"))
    return m._ridaz_do_zovezud_planning(problem), m._ridaz_do_ftp_planning(problem)


def test_plans_print_once_their_problem_and_environment_are_gone():
    partial_order, time_triggered = plans_made_in_a_function()
    gc.collect()
    assert "move(hall, garden)" in m.ridaz_potplan_get_string(partial_order)
    assert "move(hall, garden)" in m.ridaz_ttplan_get_string(time_triggered)
