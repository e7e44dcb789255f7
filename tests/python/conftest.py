"""Shared fixtures of the Python module's tests.

Run by CTest with PYTHONPATH holding the built extension and pyozrel.py, and
RIDAZ_SOURCE_DIR naming the source tree (for the ANML fixtures)."""
import gc
import os
import pathlib

import pytest

import pyozrel  # registers the proxy classes before any handle is made
import _pyozrel

SOURCE_DIR = pathlib.Path(
    os.environ.get("RIDAZ_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
DATA_DIR = SOURCE_DIR / "tests" / "data" / "api"
EXAMPLES_DIR = SOURCE_DIR / "examples"


@pytest.fixture
def m():
    return _pyozrel


def fail_and_catch():
    """Makes the module refuse one call (an empty problem has nothing to
    print) and catches the RidazError, as a callable that handles an error
    of its own call does: the text stays in the slot."""
    empty = _pyozrel.new_ridaz_problem()

    def call():
        try:
            _pyozrel.ridaz_problem_get_anml(empty)
        except pyozrel.RidazError:
            pass
    return call


# What the Python simulated effects of a test refer to. A simulated effect
# keeps its callable for the rest of the process, so the callables reach
# their handles through these cells, which are emptied with the environment.
EFFECT_CELLS = []


def effect_cell(**values):
    cell = dict(values)
    EFFECT_CELLS.append(cell)
    return cell


@pytest.fixture
def env():
    """An environment released after everything the test made from it."""
    e = _pyozrel.ridaz_env_new()
    yield e
    for cell in EFFECT_CELLS:
        cell.clear()
    del EFFECT_CELLS[:]
    gc.collect()
    _pyozrel.delete_ridaz_env(e)


class Builder:
    """Small helpers that build expressions of one environment."""

    def __init__(self, env):
        self.env = env
        m = _pyozrel
        self.start = m.ridaz_expr_make_point_interval(env, m.ridaz_expr_make_start_anchor(env))
        self.end = m.ridaz_expr_make_point_interval(env, m.ridaz_expr_make_end_anchor(env))

    def num(self, n):
        return _pyozrel.ridaz_expr_make_integer_constant(self.env, n)

    def at(self, interval, e):
        return _pyozrel.ridaz_expr_make_temporal_expression(self.env, interval, e)


@pytest.fixture
def build(env):
    return Builder(env)


def counter_problem(env, build, effect=None, goal_value=3):
    """A problem with one integer fluent `counter` in [0, 5], from 0 to
    `goal_value`, and one action `inc` that needs counter < 3 and, with
    `effect`, increments it through a Python simulated effect."""
    m = _pyozrel
    t = m.ridaz_integer_type_lub(env, 0, 5)
    fluent = m._ridaz_fluent_new(env, "counter", t, [], 0, [], 0)
    ref = m._ridaz_expr_make_fluent_reference(env, fluent)
    effects = []
    if effect is not None:
        effects.append(m.py_ridaz_simulated_effect_new(build.end, [ref], 1, effect(ref)))
    duration = m.ridaz_expr_make_assign(env, m.ridaz_expr_make_duration_anchor(env), build.num(1))
    condition = build.at(build.start, m.ridaz_expr_make_lt(env, ref, build.num(3)))
    action = m._ridaz_action_new(env, "inc", [], 0, [], 0, [duration, condition], 2,
                                 effects, len(effects))
    init = build.at(build.start, m.ridaz_expr_make_assign(env, ref, build.num(0)))
    goal = build.at(build.end, m.ridaz_expr_make_equals(env, ref, build.num(goal_value)))
    return m._ridaz_problem_new(env, [action], 1, [fluent], 1, [], 0, [], 0, [], 0,
                                [init, goal], 2)
