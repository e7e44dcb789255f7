"""The first failure of a Python callable during a call is that call's
failure, whatever runs after it: further calls of the callables (each call
into the module empties the last-error slot), the validator's replay of the
plan found, nested planning calls."""
import sys

import pytest

import pyozrel
import _pyozrel as m
from conftest import DATA_DIR, effect_cell, fail_and_catch

DEREF = "InternalError: Error-object passed to deref function"
DROPPED = "the callable raised 1 more error(s) during the same call, not shown"


class Script:
    """What the callables of one kind ("heuristic" or "effect") do at their
    calls, counted across all of them: they fail at the calls named in
    `failures` ("caught": a call into the module fails and the callable
    catches its RidazError; "raised": the callable raises LookupError), and
    with `nest`, the first call after a failure runs `nest()`, a planning
    call of its own."""

    def __init__(self, kind, failures=(), nest=None):
        self.kind = kind
        self.failures = dict(failures)
        self.nest = nest
        self.calls = 0
        self.failed = False
        self.nested = []
        self.empty = m.new_ridaz_problem()  # the error handle: every use fails

    def step(self):
        self.calls += 1
        how = self.failures.get(self.calls)
        if how is None:
            if self.failed and self.nest is not None and not self.nested:
                self.nested.append(self.nest())
            return
        self.failed = True
        if how == "raised":
            raise LookupError("call %d" % self.calls)
        try:
            m.ridaz_problem_get_anml(self.empty)
        except pyozrel.RidazError:
            pass


class Counters:
    """Three integer fluents a, b, c from 0 to 1, each set by its own action
    through a Python simulated effect that reads the state and adds 1: every
    planner calls the effects several times, and a plan calls each once."""

    def __init__(self, env, build):
        # The effects keep their callables for the rest of the process: they
        # reach the environment and the script through a cell.
        self.cell = effect_cell(env=env, script=Script("none"), refs=[])
        t = m.ridaz_integer_type_lub(env, 0, 5)
        duration = m.ridaz_expr_make_assign(env, m.ridaz_expr_make_duration_anchor(env),
                                            build.num(1))
        fluents, actions, statements = [], [], []
        for name in ("a", "b", "c"):
            fluent = m._ridaz_fluent_new(env, name, t, [], 0, [], 0)
            ref = m._ridaz_expr_make_fluent_reference(env, fluent)
            self.cell["refs"].append(ref)
            effect = m.py_ridaz_simulated_effect_new(build.end, [ref], 1,
                                                     self.effect(len(fluents)))
            below = build.at(build.start, m.ridaz_expr_make_lt(env, ref, build.num(1)))
            actions.append(m._ridaz_action_new(env, "inc_" + name, [], 0, [], 0,
                                               [duration, below], 2, [effect], 1))
            fluents.append(fluent)
            statements.append(build.at(build.start,
                                       m.ridaz_expr_make_assign(env, ref, build.num(0))))
            statements.append(build.at(build.end,
                                       m.ridaz_expr_make_equals(env, ref, build.num(1))))
        self.problem = m._ridaz_problem_new(env, actions, 3, fluents, 3, [], 0, [], 0, [], 0,
                                            statements, len(statements))
        self.plan = m._ridaz_do_ftp_planning(self.problem)
        assert m.ridaz_ttplan_get_size(self.plan) == 3

    def effect(self, index):
        cell = self.cell

        def effect(state, interpretation, inputs, outputs):
            env = cell["env"]
            value = m.ridaz_state_get_value(state, interpretation, cell["refs"][index])
            number = m._ridaz_expr_get_integer_constant(env, value)[1]
            m.ridaz_vector_add_expr(outputs, m.ridaz_expr_make_integer_constant(env, number + 1))
            # After its value: a failing effect gives the same successor.
            if cell["script"].kind == "effect":
                cell["script"].step()
        return effect

    def heuristic(self, state, interpretation):
        m.ridaz_state_get_value(state, interpretation, self.cell["refs"][0])
        self.cell["script"].step()
        return 0

    def use(self, script):
        self.cell["script"] = script
        return script


def zovezud(counters):
    return m._ridaz_do_zovezud_planning(counters.problem)


def zovezud_heuristic(counters):
    return m.py_ridaz_do_zovezud_planning_with_custom_heuristic(counters.problem,
                                                                counters.heuristic)


def iw(counters):
    return m.ridaz_do_iw_planning(counters.problem)


def ftp(counters):
    return m._ridaz_do_ftp_planning(counters.problem)


def ftp_heuristic(counters):
    return m.py_ridaz_do_ftp_planning_with_custom_heuristic(counters.problem,
                                                            counters.heuristic)


def validate(counters):
    return m.ridaz_ttplan_validate(counters.problem, counters.plan)


CALLS = [("heuristic", zovezud_heuristic), ("heuristic", ftp_heuristic),
         ("effect", zovezud), ("effect", iw), ("effect", ftp), ("effect", validate)]

# Where the callable fails, by call: the first, the second (after a call
# that succeeded), and the last of the call that fails nowhere (a later
# call: for effects, in the replay of the plan found).
FIRST, SECOND, LAST = "first", "after a success", "later"

FAILURES = [
    ([(FIRST, "caught")], "caught"),
    ([(SECOND, "caught")], "caught"),
    ([(LAST, "caught")], "caught"),
    ([(FIRST, "raised")], "raised"),
    ([(SECOND, "raised")], "raised"),
    ([(LAST, "raised")], "raised"),
    ([(SECOND, "caught"), (LAST, "raised")], "caught"),
    ([(SECOND, "raised"), (LAST, "caught")], "raised"),
]


def failure_id(case):
    return ", then ".join("%s at the %s call" % (how, where) for where, how in case[0])


@pytest.fixture
def rooms(env):
    return m.ridaz_parse_anml(env, str(DATA_DIR / "rooms.anml"))


@pytest.mark.parametrize("nested", [False, True], ids=["calls after it",
                                                       "a nested planning call after it"])
@pytest.mark.parametrize("failures, first", FAILURES, ids=[failure_id(c) for c in FAILURES])
@pytest.mark.parametrize("kind, call", CALLS, ids=["%s %s" % (k, c.__name__) for k, c in CALLS])
def test_the_first_failure_of_a_callable_is_the_call_s(env, build, rooms, kind, call, failures,
                                                       first, nested):
    counters = Counters(env, build)
    clean = counters.use(Script(kind))
    call(counters)
    last = clean.calls
    assert last >= 3
    number = {FIRST: 1, SECOND: 2, LAST: last}
    failing = [(number[where], how) for where, how in failures]

    def nest():
        # With a Python heuristic of its own, which succeeds.
        return m.py_ridaz_do_zovezud_planning_with_custom_heuristic(rooms, lambda s, i: 0)
    script = counters.use(Script(kind, failing, nest if nested else None))
    expected = pyozrel.RidazError if first == "caught" else LookupError
    with pytest.raises(expected) as raised:
        call(counters)
    first_call = failing[0][0]
    assert str(raised.value) == (DEREF if first == "caught" else "call %d" % first_call)
    # A failing heuristic makes a dead end, and the search may end before
    # a later failure.
    reached = [n for n, _ in failing if n <= script.calls]
    assert reached[0] == first_call
    assert getattr(raised.value, "__notes__", []) == ([DROPPED] if len(reached) > 1 else [])
    assert sys.exc_info() == (None, None, None)
    if nested and set(range(first_call, script.calls + 1)) - set(script.failures):
        assert len(script.nested) == 1
        assert m.ridaz_potplan_is_error(script.nested[0]) == 0
    # Nothing of the failure stays behind.
    counters.use(Script(kind))
    call(counters)


def test_a_caught_error_from_a_nested_planning_call_fails_the_outer_one(env, build, rooms):
    # The nested call fails for the error its own callable caught, and
    # raises it as the RidazError of a wrapper: caught in turn, it is the
    # outer callable's failure.
    counters = Counters(env, build)
    inner = Script("heuristic", [(1, "caught")])
    outer_calls = []

    def inner_heuristic(state, interpretation):
        inner.step()
        return 0

    def outer_heuristic(state, interpretation):
        outer_calls.append(1)
        if len(outer_calls) == 1:
            try:
                m.py_ridaz_do_zovezud_planning_with_custom_heuristic(rooms, inner_heuristic)
            except pyozrel.RidazError as error:
                assert str(error) == DEREF
        return 0
    with pytest.raises(pyozrel.RidazError) as raised:
        m.py_ridaz_do_zovezud_planning_with_custom_heuristic(counters.problem, outer_heuristic)
    assert str(raised.value) == DEREF
    assert inner.calls >= 1 and len(outer_calls) > 1


def test_a_failure_emptied_inside_the_same_call_of_the_callable_is_none(env, build):
    # The callable's own later call empties the slot before it returns: the
    # error it caught is handled, and the call goes on to its plan.
    counters = Counters(env, build)
    failing_call = fail_and_catch()

    def heuristic(state, interpretation):
        failing_call()
        return counters.heuristic(state, interpretation)
    plan = m.py_ridaz_do_zovezud_planning_with_custom_heuristic(counters.problem, heuristic)
    assert m.ridaz_potplan_get_size(plan) == 3


def test_a_release_after_the_caught_error_does_not_hide_it(env, build):
    # Python releases proxies whenever their last reference goes, the
    # callable's locals as it returns: no call the callable made to handle
    # the error.
    counters = Counters(env, build)
    failing_call = fail_and_catch()

    def heuristic(state, interpretation):
        made = m.ridaz_expr_make_true(env)
        failing_call()
        del made
        return 0
    with pytest.raises(pyozrel.RidazError) as raised:
        m.py_ridaz_do_zovezud_planning_with_custom_heuristic(counters.problem, heuristic)
    assert str(raised.value) == DEREF
