"""Problem transformations from Python: each gives a new problem, chains of
them plan, and refusals raise RidazError."""
import pytest

import pyozrel
import _pyozrel as m
from conftest import DATA_DIR, EXAMPLES_DIR


def action_names(problem):
    names = []
    it = m._ridaz_problem_get_actions(problem)
    while True:
        action = m.ridaz_action_iter_next(it)
        if m.ridaz_action_is_error(action):
            return names
        names.append(m.ridaz_action_get_name(action))


def plan_actions(plan):
    names = []
    steps = m.ridaz_potplan_get_steps(plan)
    while True:
        step = m.ridaz_potplan_step_iter_next(steps)
        if m.ridaz_potplan_step_is_error(step):
            return names
        names.append(m.ridaz_action_get_name(m.ridaz_potplan_step_get_action(step)))


def test_a_chain_of_transformations_then_zovezud(env):
    problem = m.ridaz_parse_anml(env, str(EXAMPLES_DIR / "house.anml"))
    text = m.ridaz_problem_get_anml(problem)
    # Default flags: fluents kept, actions that can never apply pruned.
    ground = m.ridaz_problem_ground(problem)
    assert m.ridaz_problem_is_error(ground) == 0
    boolean_only = m.ridaz_problem_usertype_fluents_compiler(ground)
    assert "fluent boolean robot_at(Room ut);" in m.ridaz_problem_get_anml(boolean_only)
    assert m.ridaz_problem_get_anml(problem) == text
    plan = m._ridaz_do_zovezud_planning(boolean_only)
    assert m.ridaz_potplan_is_error(plan) == 0
    # The plan is one of the last problem, mapped back through the
    # planner's own compilers: its actions are that problem's.
    names = plan_actions(plan)
    assert set(names) <= set(action_names(boolean_only))
    assert {"take_key", "unlock_door"} <= set(names)
    assert any(name.startswith("put_down") for name in names)


def test_grounding_flags_and_the_other_transformations(env):
    errands = m.ridaz_parse_anml(env, str(DATA_DIR / "errands.anml"))
    stages = m.ridaz_parse_anml(env, str(DATA_DIR / "stages.anml"))
    everything = m.ridaz_problem_ground(errands, 1, 1)
    assert "visited(" not in m.ridaz_problem_get_anml(everything)
    flat = m.ridaz_problem_flatten(stages)
    assert "action show_c()" in m.ridaz_problem_get_anml(
        m.ridaz_problem_intermediate_effects_compiler(flat))
    m.ridaz_env_set_string_option(env, "plan-epsilon", "0.5")
    cut = m.ridaz_problem_get_anml(m.ridaz_problem_intermediate_effects_compiler(flat))
    assert "(duration := 1.0);" in cut[cut.index("action show_c()"):]
    assert "_is_active_Room" in m.ridaz_problem_get_anml(m.ridaz_problem_bound(errands, errands))
    assert m.ridaz_problem_is_error(m.ridaz_problem_temporal_uncertainty_compiler(errands)) == 0


def test_refusals_raise_the_compilers_text(env):
    stages = m.ridaz_parse_anml(env, str(DATA_DIR / "stages.anml"))
    with pytest.raises(pyozrel.RidazError) as raised:
        m.ridaz_problem_ground(stages)
    assert str(raised.value) == \
        "InternalError: The grounding phase can be only applied to flattened models!"
    with pytest.raises(pyozrel.RidazError) as raised:
        m.ridaz_problem_bound(stages, stages)
    assert "bounding phase" in str(raised.value)
    with pytest.raises(TypeError):
        m.ridaz_problem_ground(stages, 0, 1, 2)
