"""Handles of two environments in one call are refused at that call, with
the same text as through C."""
import gc

import pytest

import pyozrel
import _pyozrel as m
from conftest import DATA_DIR

MIXED = ("InvalidParameterError: The call mixes handles of two environments: what one "
         "environment made cannot be used with what another made")


@pytest.fixture
def other():
    e = m.ridaz_env_new()
    yield e
    gc.collect()
    m.delete_ridaz_env(e)


def test_a_fluent_of_another_environment_added_to_a_user_type(env, other):
    robot = m.ridaz_user_type_new(env, "Robot")
    busy = m._ridaz_fluent_new(other, "busy", m.ridaz_boolean_type(other), ["Robot"], 1, [], 0)
    with pytest.raises(pyozrel.RidazError) as raised:
        m.ridaz_user_type_add_fluent(robot, busy)
    assert str(raised.value) == MIXED


def test_a_plan_of_another_environment_validated(env, other):
    rooms = m.ridaz_parse_anml(env, str(DATA_DIR / "rooms.anml"))
    their_rooms = m.ridaz_parse_anml(other, str(DATA_DIR / "rooms.anml"))
    their_plan = m.ridaz_parse_ttplan(their_rooms, str(DATA_DIR / "rooms.ttplan"))
    with pytest.raises(pyozrel.RidazError) as raised:
        m.ridaz_ttplan_validate(rooms, their_plan)
    assert str(raised.value) == MIXED
    # Each against its own problem.
    assert m.ridaz_ttplan_validate(their_rooms, their_plan) == 1
    plan = m.ridaz_parse_ttplan(rooms, str(DATA_DIR / "rooms.ttplan"))
    assert m.ridaz_ttplan_validate(rooms, plan) == 1


def test_an_expression_of_a_fluent_of_another_environment(env, other):
    busy = m._ridaz_fluent_new(other, "busy", m.ridaz_boolean_type(other), [], 0, [], 0)
    with pytest.raises(pyozrel.RidazError) as raised:
        m._ridaz_expr_make_fluent_reference(env, busy)
    assert str(raised.value) == MIXED


def test_an_expression_of_another_environment_in_an_expression(env, other):
    with pytest.raises(pyozrel.RidazError) as raised:
        m.ridaz_expr_make_not(env, m.ridaz_expr_make_true(other))
    assert str(raised.value) == MIXED
    assert m.ridaz_expr_is_not(env, m.ridaz_expr_make_not(env, m.ridaz_expr_make_true(env))) == 1


def test_function_values_keep_to_their_environment(env, other):
    flag = m.ridaz_boolean_type(env)
    theirs = m.ridaz_function_value_new_default_value(m.ridaz_expr_make_true(other))
    with pytest.raises(pyozrel.RidazError) as raised:
        m._ridaz_constant_new(env, "k", flag, [], 0, [], 0, theirs)
    assert str(raised.value) == MIXED

    robot = m.ridaz_user_type_new(env, "Robot")
    r1 = m.ridaz_expr_make_instance_reference(env, m.ridaz_instance_new(env, "r1", robot))
    their_robot = m.ridaz_user_type_new(other, "Robot")
    their_r1 = m.ridaz_expr_make_instance_reference(
        other, m.ridaz_instance_new(other, "r1", their_robot))
    yes = m.ridaz_expr_make_true(env)
    mine = m.ridaz_function_value_new_default_value(yes)
    for call in (
            lambda: m.ridaz_function_value_set_default_value(mine, m.ridaz_expr_make_true(other)),
            lambda: m._ridaz_function_value_add_assignment(mine, [their_r1], 1, yes),
            lambda: m._ridaz_function_value_add_assignment(
                mine, [r1], 1, m.ridaz_expr_make_false(other))):
        with pytest.raises(pyozrel.RidazError) as raised:
            call()
        assert str(raised.value) == MIXED
    assert m.ridaz_expr_equality(m.ridaz_function_value_get_default_value(mine), yes) == 1
    assert m._ridaz_function_value_add_assignment(mine, [r1], 1, yes) == 0


def test_a_fluent_reference_with_an_argument_of_another_environment(env, other):
    robot = m.ridaz_user_type_new(env, "Robot")
    at = m._ridaz_fluent_new(env, "at", m.ridaz_boolean_type(env), [], 0,
                             [m.ridaz_parameter_new("r", robot)], 1)
    their_robot = m.ridaz_user_type_new(other, "Robot")
    their_r1 = m.ridaz_expr_make_instance_reference(
        other, m.ridaz_instance_new(other, "r1", their_robot))
    with pytest.raises(pyozrel.RidazError) as raised:
        m._ridaz_expr_make_fluent_reference(env, at, [their_r1], 1)
    assert str(raised.value) == MIXED


def test_a_function_value_outlives_its_released_environment_safely(env):
    short_lived = m.ridaz_env_new()
    theirs = m.ridaz_function_value_new_default_value(m.ridaz_expr_make_true(short_lived))
    filled = m.ridaz_function_value_new()
    assert m.ridaz_function_value_set_default_value(
        filled, m.ridaz_expr_make_false(short_lived)) == 0
    m.delete_ridaz_env(short_lived)
    flag = m.ridaz_boolean_type(env)
    for table in (theirs, filled):
        with pytest.raises(pyozrel.RidazError) as raised:
            m._ridaz_constant_new(env, "k", flag, [], 0, [], 0, table)
        assert str(raised.value) == MIXED
    assert m.ridaz_expr_get_anml(m.ridaz_function_value_get_default_value(theirs)) == "true"
    assert m.ridaz_expr_get_anml(m.ridaz_function_value_get_default_value(filled)) == "false"
