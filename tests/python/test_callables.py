"""Python callables as heuristics and simulated effects."""
import gc
import signal
import sys

import pytest

import pyozrel
import _pyozrel as m
from conftest import DATA_DIR, counter_problem, effect_cell, fail_and_catch


def increment(ref, calls=None):
    """A simulated effect adding 1 to the fluent `ref`, once its cell names
    the environment."""
    cell = effect_cell(ref=ref, calls=calls)

    def effect(state, interpretation, inputs, outputs):
        env = cell["env"]
        current = m.ridaz_state_get_value(state, interpretation, cell["ref"])
        value = m._ridaz_expr_get_integer_constant(env, current)[1]
        if cell["calls"] is not None:
            cell["calls"].append(value)
        m.ridaz_vector_add_expr(outputs, m.ridaz_expr_make_integer_constant(env, value + 1))
    effect.cell = cell
    return effect


@pytest.fixture
def counting(env, build):
    """The counter problem whose action increments through a Python effect,
    and the values the effect saw."""
    calls = []

    def make(ref):
        effect = increment(ref, calls)
        effect.cell["env"] = env
        return effect
    return counter_problem(env, build, make), calls


def plan_size(plan):
    assert m.ridaz_potplan_is_error(plan) == 0
    return m.ridaz_potplan_get_size(plan)


def test_simulated_effect_plans_end_to_end(counting):
    problem, calls = counting
    plan = m._ridaz_do_zovezud_planning(problem)
    assert plan_size(plan) == 3
    assert 0 in calls and 2 in calls
    assert "inc() with duration 1" in m.ridaz_potplan_get_string(plan)


def test_python_heuristic_reads_the_state(env, counting):
    problem, _ = counting
    refs = []
    seen = []

    def heuristic(state, interpretation):
        if not refs:
            f = m.ridaz_fluent_iter_next(m._ridaz_problem_get_fluents(problem))
            refs.append(m._ridaz_expr_make_fluent_reference(env, f))
        value = m.ridaz_state_get_value(state, interpretation, refs[0])
        seen.append(m._ridaz_expr_get_integer_constant(env, value)[1])
        return 3 - seen[-1]
    assert plan_size(m.py_ridaz_do_zovezud_planning_with_custom_heuristic(problem, heuristic)) == 3
    assert seen[0] == 0 and 2 in seen


@pytest.mark.parametrize("value", [3, True, 0.5, 0])
def test_heuristic_numbers(counting, value):
    problem, _ = counting
    plan = m.py_ridaz_do_zovezud_planning_with_custom_heuristic(problem, lambda s, i: value)
    assert plan_size(plan) == 3


@pytest.mark.parametrize("value", [-1, -0.5, float("nan")])
def test_negative_or_nan_heuristics_are_dead_ends(counting, value):
    problem, _ = counting
    plan = m.py_ridaz_do_zovezud_planning_with_custom_heuristic(problem, lambda s, i: value)
    assert m.ridaz_potplan_is_error(plan) == 1


def test_a_failing_heuristic_is_raised_not_reported_as_no_plan(counting):
    problem, _ = counting
    calls = []

    def heuristic(state, interpretation):
        calls.append(1)
        raise KeyError("first" if len(calls) == 1 else "later")
    with pytest.raises(KeyError) as raised:
        m.py_ridaz_do_zovezud_planning_with_custom_heuristic(problem, heuristic)
    assert raised.value.args == ("first",)
    assert sys.exc_info() == (None, None, None)
    with pytest.raises(TypeError):
        m.py_ridaz_do_zovezud_planning_with_custom_heuristic(problem, lambda s, i: None)
    with pytest.raises(TypeError):
        m.py_ridaz_do_zovezud_planning_with_custom_heuristic(problem, 42)
    # The module goes on working afterwards.
    assert plan_size(m._ridaz_do_zovezud_planning(problem)) == 3


HEURISTIC_PLANNERS = [m.py_ridaz_do_zovezud_planning_with_custom_heuristic,
                      m.py_ridaz_do_ftp_planning_with_custom_heuristic]
# On the rooms problem both searches still have states to evaluate after the
# fourth: a search that went on would call the callable again.
STOP_AT = 4


@pytest.fixture
def rooms(env):
    return m.ridaz_parse_anml(env, str(DATA_DIR / "rooms.anml"))


def press_ctrl_c():
    # The interpreter's handler raises KeyboardInterrupt at its next check,
    # in this call or before the next one.
    signal.raise_signal(signal.SIGINT)


def interrupt():
    raise KeyboardInterrupt


def exit_now():
    sys.exit(3)


@pytest.mark.parametrize("stop, raised", [(press_ctrl_c, KeyboardInterrupt),
                                          (interrupt, KeyboardInterrupt),
                                          (exit_now, SystemExit)])
@pytest.mark.parametrize("plan_with", HEURISTIC_PLANNERS)
def test_a_request_to_stop_ends_the_search(rooms, plan_with, stop, raised):
    calls = []

    def heuristic(state, interpretation):
        calls.append(1)
        if len(calls) == STOP_AT:
            stop()
        return 0
    with pytest.raises(raised):
        plan_with(rooms, heuristic)
    assert len(calls) == STOP_AT


# The calls on which the heuristics below fail: the search can go round
# the states they give up.
FAILING_CALLS = (4, 7)


@pytest.mark.parametrize("plan_with, is_error", [
    (m.py_ridaz_do_zovezud_planning_with_custom_heuristic, m.ridaz_potplan_is_error),
    (m.py_ridaz_do_ftp_planning_with_custom_heuristic, m.ridaz_ttplan_is_error)])
def test_a_failing_heuristic_makes_a_dead_end_and_is_raised_after_the_search(
        rooms, plan_with, is_error):
    def heuristic(calls, fail):
        def evaluate(state, interpretation):
            calls.append(1)
            return fail(len(calls)) if len(calls) in FAILING_CALLS else 0
        return evaluate

    def dead_end(number):
        return -1

    def raise_error(number):
        raise ValueError("call %d" % number)
    dead_end_calls = []
    plan = plan_with(rooms, heuristic(dead_end_calls, dead_end))
    assert is_error(plan) == 0
    failing_calls = []
    with pytest.raises(ValueError) as raised:
        plan_with(rooms, heuristic(failing_calls, raise_error))
    # The same search to the same plan; the first error comes out in its place.
    assert len(failing_calls) == len(dead_end_calls) > max(FAILING_CALLS)
    assert raised.value.args == ("call 4",)
    assert raised.value.__notes__ == [
        "the callable raised 1 more error(s) during the same call, not shown"]
    assert sys.exc_info() == (None, None, None)


def test_a_stop_after_a_failure_is_raised_with_the_failure_as_its_context(rooms):
    calls = []

    def heuristic(state, interpretation):
        calls.append(1)
        if len(calls) == 2:
            raise ValueError("first")
        if len(calls) == STOP_AT:
            raise KeyboardInterrupt
        return 0
    with pytest.raises(KeyboardInterrupt) as raised:
        m.py_ridaz_do_zovezud_planning_with_custom_heuristic(rooms, heuristic)
    assert len(calls) == STOP_AT
    assert isinstance(raised.value.__context__, ValueError)
    assert raised.value.__context__.args == ("first",)


def test_a_failing_effect_is_raised_from_the_planning_call(env, build):
    def make(ref):
        def effect(state, interpretation, inputs, outputs):
            raise RuntimeError("effect failed")
        return effect
    problem = counter_problem(env, build, make)
    with pytest.raises(RuntimeError) as raised:
        m._ridaz_do_zovezud_planning(problem)
    assert str(raised.value) == "effect failed"


def test_a_caught_error_inside_the_callable_is_the_call_s_failure(counting):
    problem, _ = counting
    failing_call = fail_and_catch()

    def heuristic(state, interpretation):
        failing_call()
        return 0
    with pytest.raises(pyozrel.RidazError) as raised:
        m.py_ridaz_do_zovezud_planning_with_custom_heuristic(problem, heuristic)
    assert str(raised.value) == "InternalError: Error-object passed to deref function"


def test_kept_views_are_cut_off(env, counting):
    problem, _ = counting
    kept = []

    def heuristic(state, interpretation):
        kept.append((state, interpretation))
        return 0
    m.py_ridaz_do_zovezud_planning_with_custom_heuristic(problem, heuristic)
    state, interpretation = kept[0]
    assert isinstance(state, pyozrel.ridaz_classical_state)
    assert not state.this.own()
    with pytest.raises(ValueError) as raised:
        m.ridaz_state_get_value(state, interpretation, m.ridaz_expr_make_true(env))
    assert str(raised.value) == (
        "invalid null reference in method 'ridaz_state_get_value', argument 1 of type "
        "'ridaz_classical_state'")
    # Releasing a view frees nothing.
    assert m.delete_ridaz_classical_state(state) is None


def test_kept_effect_views_are_cut_off(env, build):
    kept = []

    def make(ref):
        effect = increment(ref)
        effect.cell["env"] = env

        def keeping(state, interpretation, inputs, outputs):
            kept.append(outputs)
            effect(state, interpretation, inputs, outputs)
            return "ignored"
        return keeping
    plan = m._ridaz_do_zovezud_planning(counter_problem(env, build, make))
    assert plan_size(plan) == 3
    with pytest.raises(ValueError):
        m.ridaz_vector_add_expr(kept[0], m.ridaz_expr_make_true(env))


def test_effect_argument_refusals(env):
    timing = m.ridaz_expr_make_true(env)
    with pytest.raises(TypeError) as raised:
        m.py_ridaz_simulated_effect_new(1, [], 0, print)
    assert str(raised.value) == (
        "in method 'py_ridaz_simulated_effect_new', argument 1 of type 'ridaz_expr'")
    with pytest.raises(ValueError):
        m.py_ridaz_simulated_effect_new(None, [], 0, print)
    with pytest.raises(TypeError) as raised:
        m.py_ridaz_simulated_effect_new(timing, 5, 0, print)
    assert str(raised.value) == "Sequence object required"
    with pytest.raises(ValueError):
        m.py_ridaz_simulated_effect_new(timing, [], 1, print)
    effect = m.py_ridaz_simulated_effect_new(timing, (), 0, print)
    assert m.ridaz_simulated_effect_is_error(effect) == 0
    with pytest.raises(TypeError) as raised:
        m._ridaz_simulated_effect_new(timing, [], 0, print, None)
    assert str(raised.value) == (
        "in method '_ridaz_simulated_effect_new', argument 4 of type 'void (*)("
        "ridaz_classical_state,ridaz_interpretation,ridaz_vector_expr,ridaz_vector_expr,"
        "void *)'")
    with pytest.raises(pyozrel.RidazError):
        m._ridaz_simulated_effect_new(timing, [], 0, None, None)


def test_c_heuristic_entry_refusals(env, counting):
    problem, _ = counting
    name = "ridaz_do_zovezud_planning_with_custom_heuristic"
    with pytest.raises(TypeError) as raised:
        m.ridaz_do_zovezud_planning_with_custom_heuristic(problem, lambda s, i: 0, None)
    assert str(raised.value) == (
        "in method '%s', argument 2 of type 'double (*)(ridaz_classical_state,"
        "ridaz_interpretation,void *)'" % name)
    with pytest.raises(TypeError) as raised:
        m.ridaz_do_zovezud_planning_with_custom_heuristic(problem, None, print)
    assert str(raised.value) == "in method '%s', argument 3 of type 'void *'" % name
    with pytest.raises(pyozrel.RidazError):
        m.ridaz_do_zovezud_planning_with_custom_heuristic(problem, None, None)


def test_reference_counts_are_stable_over_many_planning_calls(env, build):
    effect_calls = []

    def make(ref):
        effect = increment(ref, effect_calls)
        effect.cell["env"] = env
        make.effect = effect
        return effect
    problem = counter_problem(env, build, make)

    def heuristic(state, interpretation):
        return 0
    for _ in range(5):
        m.py_ridaz_do_zovezud_planning_with_custom_heuristic(problem, heuristic)
    gc.collect()
    before = (sys.getrefcount(heuristic), sys.getrefcount(make.effect),
              sys.getrefcount(problem), len(gc.get_objects()))
    for _ in range(1000):
        plan = m.py_ridaz_do_zovezud_planning_with_custom_heuristic(problem, heuristic)
        assert m.ridaz_potplan_get_size(plan) == 3
        del plan
    del effect_calls[:]
    gc.collect()
    after = (sys.getrefcount(heuristic), sys.getrefcount(make.effect),
             sys.getrefcount(problem), len(gc.get_objects()))
    assert after[:3] == before[:3]
    assert abs(after[3] - before[3]) < 50


def test_a_failing_effect_gives_what_it_appended(env, build):
    calls = []

    def make(ref):
        effect = increment(ref, calls)
        effect.cell["env"] = env

        def appends_then_raises(state, interpretation, inputs, outputs):
            effect(state, interpretation, inputs, outputs)
            if raising and len(calls) == 1:
                raise LookupError("late")
        return appends_then_raises
    raising = [True]
    problem = counter_problem(env, build, make)
    # The search goes on with the value appended, as without the error, and
    # the error is raised in place of the plan (which is released: a leak
    # would show under ASan).
    # The validator's replay of the plan found calls the effect once more
    # per step.
    with pytest.raises(LookupError):
        m._ridaz_do_zovezud_planning(problem)
    assert calls == [0, 1, 2, 0, 1, 2]
    del calls[:], raising[:]
    assert plan_size(m._ridaz_do_zovezud_planning(problem)) == 3
    assert calls == [0, 1, 2, 0, 1, 2]


def test_nested_planning_calls_keep_their_own_errors(counting):
    problem, _ = counting
    inner_errors = []

    def failing(state, interpretation):
        raise KeyError("inner")

    def outer(state, interpretation):
        try:
            m.py_ridaz_do_zovezud_planning_with_custom_heuristic(problem, failing)
        except KeyError as error:
            inner_errors.append(error)
        return 0
    plan = m.py_ridaz_do_zovezud_planning_with_custom_heuristic(problem, outer)
    assert plan_size(plan) == 3
    assert inner_errors and all(e.args == ("inner",) for e in inner_errors)
