"""The learning simulator from Python: defaults, the state vector as a list,
and an episode stepped to the goals."""
import pytest

import pyozrel
import _pyozrel as m
from conftest import SOURCE_DIR

ERRANDS = SOURCE_DIR / "tests" / "data" / "planners" / "rl" / "errands.anml"
CHARGE, MOVE, ACTIONS = 1, 3, 5


@pytest.fixture
def problem(env):
    return m.ridaz_parse_anml(env, str(ERRANDS))


def test_defaults_switch_on_all_but_heuristic_makespan_and_cache(env, problem):
    sim = m.ridaz_new_simulator(env, problem, 10)
    assert m.ridaz_simulator_is_error(sim) == 0
    # Every part but the heuristic value and the makespan.
    assert m.ridaz_get_state_size(sim) == 45
    root = m.ridaz_get_initial_state(sim)
    # No cache: the same step gives a new state each time.
    assert m.ridaz_state_is_error(m.ridaz_do_step(sim, root, CHARGE, 0)) == 0
    off = m.ridaz_new_simulator(env, problem, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    assert m.ridaz_get_state_size(off) == 0
    assert m.ridaz_get_state_values(off, m.ridaz_get_initial_state(off), 0) == []
    with pytest.raises(TypeError):
        m.ridaz_new_simulator(env, problem)


def test_state_values_never_read_past_the_vector(env, problem):
    sim = m.ridaz_new_simulator(env, problem, 10, 1, 0, 0, 0, 0, 0, 0, 0)
    root = m.ridaz_get_initial_state(sim)
    assert m.ridaz_get_state_size(sim) == 3
    values = m.ridaz_get_state_values(sim, root, 3)
    assert len(values) == 3 and all(isinstance(v, float) for v in values)
    assert all(-1.0 <= v <= 1.0 for v in values)
    assert m.ridaz_get_state_values(sim, root, 2) == values[:2]
    assert m.ridaz_get_state_values(sim, root, 1000) == values


def test_failures_raise_the_slot_text(env, problem):
    sim = m.ridaz_new_simulator(env, problem, 10)
    with pytest.raises(pyozrel.RidazError, match="Found an unknown fluent: speed"):
        m.ridaz_simulator_get_goal_index(sim, "speed")
    root = m.ridaz_get_initial_state(sim)
    with pytest.raises(pyozrel.RidazError, match="_M_range_check"):
        m.ridaz_do_step(sim, root, ACTIONS + 2, 0)
    # No successor is an answer: an error handle, no exception.
    assert m.ridaz_state_is_error(m.ridaz_do_step(sim, root, 0, 0)) == 1


def test_an_episode_stepped_to_the_goals(env, problem):
    sim = m.ridaz_new_simulator(env, problem, 20, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4)
    size = m.ridaz_get_state_size(sim)
    state = m.ridaz_get_initial_state(sim)
    total = 0.0

    def take(action):
        nonlocal state, total
        assert m.ridaz_simulation_done(sim, state) == 0
        assert m.ridaz_simulation_is_action_applicable(sim, state, action) in (0, 1)
        following = m.ridaz_do_step(sim, state, action, 1)
        assert m.ridaz_state_is_error(following) == 0, action
        total += m.ridaz_simulation_reward(sim, state, following)
        state = following
        assert len(m.ridaz_get_state_values(sim, state, size)) == size

    for action in (CHARGE, CHARGE, CHARGE, MOVE):
        take(action)
    while m.ridaz_simulation_is_action_running(sim, state, MOVE) == 1:
        take(MOVE)
    take(ACTIONS)
    assert m.ridaz_state_goal_eval(state) == 1
    assert m.ridaz_simulation_done(sim, state) == 1
    assert total >= 1.0
    assert m.ridaz_simulator_reset(sim) == 0


def test_memories_of_a_run_as_text(env, problem):
    sim = m.ridaz_new_simulator(env, problem, 10)
    assert m.ridaz_simulator_get_memory_from_a_ftp_run(sim, 1, 5) == "|"
    goal, others = m.ridaz_simulator_get_memory_from_a_ftp_run(sim, 0, 1).split("|")
    lines = goal.splitlines()
    assert lines and all(line.startswith("[") and line.endswith(";") for line in lines)
    assert ";1:[" in lines[0]
