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


def a_move_of(plan):
    # Steps come in no set order: the move is picked by its action.
    steps = m.ridaz_potplan_get_steps(plan)
    while True:
        step = m.ridaz_potplan_step_iter_next(steps)
        assert m.ridaz_potplan_step_is_error(step) == 0, "the plan has no move"
        if m.ridaz_action_get_name(m.ridaz_potplan_step_get_action(step)) == "move":
            return step


def expressions_read_in_a_function():
    env = m.ridaz_env_new()
    problem = m.ridaz_parse_anml(env, str(DATA_DIR / "rooms.anml"))
    walk = m._ridaz_problem_get_expressions(problem)
    first = m.ridaz_expr_iter_next(walk)
    plan = m._ridaz_do_zovezud_planning(problem)
    return first, m.ridaz_potplan_step_get_parameter(a_move_of(plan), 0)


def test_expressions_read_from_iterators_and_steps_outlive_their_environment():
    first, parameter = expressions_read_in_a_function()
    gc.collect()
    assert m.ridaz_expr_get_anml(first)
    assert m.ridaz_expr_get_anml(parameter) in ("hall", "kitchen", "garden")
    assert m.ridaz_expr_get_arity(m.ridaz_expr_get_child(first, 0)) >= 0


def test_an_expression_is_one_handle_however_often_it_is_made(env):
    one = m.ridaz_expr_make_integer_constant(env, 1)
    first = m.ridaz_expr_make_plus(env, one, one)
    second = m.ridaz_expr_make_plus(env, m.ridaz_expr_make_integer_constant(env, 1), one)
    assert int(m.ridaz_expr_repr_get(first)) == int(m.ridaz_expr_repr_get(second))
    assert int(m.ridaz_expr_repr_get(m.ridaz_expr_get_child(first, 0))) == int(
        m.ridaz_expr_repr_get(one))


def function_values_made_in_a_function():
    env = m.ridaz_env_new()
    three = m.ridaz_expr_make_integer_constant(env, 3)
    made = m.ridaz_function_value_new_default_value(three)
    filled = m.ridaz_function_value_new()
    m.ridaz_function_value_set_default_value(filled, m.ridaz_expr_make_integer_constant(env, 4))
    return made, filled


def test_function_values_of_expressions_alone_outlive_their_environment():
    made, filled = function_values_made_in_a_function()
    gc.collect()
    assert m.ridaz_expr_get_anml(m.ridaz_function_value_get_default_value(made)) == "3"
    assert m.ridaz_expr_get_anml(m.ridaz_function_value_get_default_value(filled)) == "4"
