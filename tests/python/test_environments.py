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
