"""The forward temporal planner from Python: plans, no plan, a callable as
its heuristic, and failures raised with the slot's text."""
import pytest

import pyozrel
import _pyozrel as m
from conftest import SOURCE_DIR, counter_problem, effect_cell

FTP_DIR = SOURCE_DIR / "tests" / "data" / "planners" / "ftp"


@pytest.fixture
def blind(env):
    assert m._ridaz_env_set_vector_string_option(env, "ftp-heuristic", ["blind"], 1) == 0
    return env


def fixture(env, name):
    return m.ridaz_parse_anml(env, str(FTP_DIR / name))


def increment(env, ref):
    cell = effect_cell(env=env, ref=ref)

    def effect(state, interpretation, inputs, outputs):
        current = m.ridaz_state_get_value(state, interpretation, cell["ref"])
        value = m._ridaz_expr_get_integer_constant(cell["env"], current)[1]
        m.ridaz_vector_add_expr(outputs, m.ridaz_expr_make_integer_constant(cell["env"], value + 1))
    return effect


def test_ftp_plans_a_fixture_and_the_plan_validates(blind):
    problem = fixture(blind, "one_action.anml")
    plan = m._ridaz_do_ftp_planning(problem)
    assert m.ridaz_ttplan_is_error(plan) == 0
    assert m.ridaz_ttplan_get_string(plan) == "0: a() [5]\n"
    assert m.ridaz_ttplan_validate(problem, plan) == 1


def test_ftp_plans_simulated_effects(blind, build):
    problem = counter_problem(blind, build, lambda ref: increment(blind, ref))
    plan = m._ridaz_do_ftp_planning(problem)
    assert m.ridaz_ttplan_is_error(plan) == 0
    assert m.ridaz_ttplan_get_size(plan) == 3


def test_no_plan_is_the_null_handle_without_an_error(blind):
    plan = m._ridaz_do_ftp_planning(fixture(blind, "unreachable.anml"))
    assert m.ridaz_ttplan_is_error(plan) == 1


def test_a_callable_guides_the_search(blind):
    problem = fixture(blind, "relay.anml")
    seen = []

    def heuristic(state, interpretation):
        seen.append((state, interpretation))
        return 1
    plan = m.py_ridaz_do_ftp_planning_with_custom_heuristic(problem, heuristic)
    assert m.ridaz_ttplan_is_error(plan) == 0
    assert m.ridaz_ttplan_validate(problem, plan) == 1
    assert isinstance(seen[0][0], pyozrel.ridaz_classical_state)
    assert isinstance(seen[0][1], pyozrel.ridaz_interpretation)


def test_a_callable_reads_fluent_values(blind, build):
    problem = counter_problem(blind, build, lambda ref: increment(blind, ref))
    f = m.ridaz_fluent_iter_next(m._ridaz_problem_get_fluents(problem))
    ref = m._ridaz_expr_make_fluent_reference(blind, f)
    values = []

    def heuristic(state, interpretation):
        value = m.ridaz_state_get_value(state, interpretation, ref)
        values.append(m._ridaz_expr_get_integer_constant(blind, value)[1])
        return 3 - values[-1]
    plan = m.py_ridaz_do_ftp_planning_with_custom_heuristic(problem, heuristic)
    assert m.ridaz_ttplan_get_size(plan) == 3
    assert values[0] == 0 and 3 in values


def test_minus_one_ends_the_search_at_the_root(blind):
    calls = []

    def heuristic(state, interpretation):
        calls.append(1)
        return -1
    plan = m.py_ridaz_do_ftp_planning_with_custom_heuristic(fixture(blind, "relay.anml"),
                                                            heuristic)
    assert m.ridaz_ttplan_is_error(plan) == 1
    assert len(calls) == 1


def test_a_raising_callable_is_raised_from_the_planning_call(blind):
    def heuristic(state, interpretation):
        raise KeyError("broken")
    with pytest.raises(KeyError):
        m.py_ridaz_do_ftp_planning_with_custom_heuristic(fixture(blind, "relay.anml"), heuristic)


def test_failures_raise_with_the_slot_text(env):
    depot = m.ridaz_parse_anml(env, str(SOURCE_DIR / "tests" / "data" / "api" / "depot.anml"))
    with pytest.raises(pyozrel.RidazError) as raised:
        m.py_ridaz_do_ftp_planning_with_custom_heuristic(depot, lambda s, i: 0)
    assert str(raised.value) == (
        "InternalError: Custom heuristic is not supported in non-flat problems!")
    with pytest.raises(pyozrel.RidazError) as raised:
        m.ridaz_do_ftp_planning_with_custom_heuristic(depot, None, None)
    assert str(raised.value) == (
        "InvalidParameterError: A custom heuristic needs a heuristic function")
    with pytest.raises(ValueError):
        m.py_ridaz_do_ftp_planning_with_custom_heuristic(None, lambda s, i: 0)
    with pytest.raises(TypeError):
        m.py_ridaz_do_ftp_planning_with_custom_heuristic(depot)
    assert m.ridaz_env_set_string_option(env, "plan-epsilon", "-1") == 0
    with pytest.raises(pyozrel.RidazError) as raised:
        m._ridaz_do_ftp_planning(fixture(env, "one_action.anml"))
    assert str(raised.value) == (
        "InvalidParameterError: plan-epsilon must be at least 0.00002: plans are checked with "
        "times to 5 decimals, where the happenings it separates could fall at one instant")
