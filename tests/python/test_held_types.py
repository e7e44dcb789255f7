"""A type the caller holds, met by later readings in the same environment:
every reading reads, prints as in a new environment (or with what the held
type holds besides), and its text reads back."""
import gc

import pytest

import _pyozrel as m
from conftest import SOURCE_DIR

DATA = SOURCE_DIR / "tests" / "data"
HELD = DATA / "api" / "held_types"


def text_alone(path):
    """The text of a file read into a new environment."""
    alone = m.ridaz_env_new()
    try:
        return m.ridaz_problem_get_anml(m.ridaz_parse_anml(alone, str(path)))
    finally:
        gc.collect()
        m.delete_ridaz_env(alone)


def text_reading_back(problem, tmp_path):
    text = m.ridaz_problem_get_anml(problem)
    out = tmp_path / "out.anml"
    out.write_text(text)
    assert text_alone(out) == text
    return text


def expect_readings(env, path, expected, tmp_path, times=3):
    for _ in range(times):
        problem = m.ridaz_parse_anml(env, str(path))
        assert text_reading_back(problem, tmp_path) == expected
        del problem
        gc.collect()


def instance_types(problem, names):
    """The types of the problem's instances of those names, each taken
    through ridaz_instance_get_type."""
    types = {}
    it = m._ridaz_problem_get_instances(problem)
    while True:
        instance = m.ridaz_instance_iter_next(it)
        if m.ridaz_instance_is_error(instance):
            break
        t = m.ridaz_instance_get_type(instance)
        types.setdefault(m.ridaz_type_get_name(t), t)
    return [types[name] for name in names]


def callers_t(env):
    """The caller's own type T with the boolean member c."""
    t = m.ridaz_user_type_new(env, "T")
    c = m._ridaz_fluent_new(env, "c", m.ridaz_boolean_type(env), ["T"], 1, [], 0)
    assert m.ridaz_user_type_add_fluent(t, c) == 0
    return t


def problem_of(env, types):
    return m._ridaz_problem_new(env, [], 0, [], 0, [], 0, [], 0, types, len(types), [], 0)


@pytest.mark.parametrize("file, held", [
    ("api/depot.anml", ["Robot"]),
    ("planners/depot.anml", ["Robot"]),
    ("compilers/delivery.anml", ["Robot", "Gripper", "Dock", "Room"]),
    ("planners/flat_name_clash.anml", ["arm"]),
    ("api/held_types/members_name_a_type.anml", ["A"]),
])
def test_a_file_reads_again_while_the_caller_holds_types_of_it(env, tmp_path, file, held):
    path = DATA / file
    first = m.ridaz_parse_anml(env, str(path))
    types = instance_types(first, held)
    del first
    gc.collect()
    expect_readings(env, path, text_alone(path), tmp_path)
    # A problem of the held types alone prints what their members name.
    assert m.ridaz_problem_get_anml(problem_of(env, types))


def test_a_problem_of_a_held_type_declares_what_its_members_name(env, tmp_path):
    path = HELD / "members_name_a_type.anml"
    first = m.ridaz_parse_anml(env, str(path))
    held = instance_types(first, ["A"])
    del first
    gc.collect()
    made = problem_of(env, held)
    assert text_reading_back(made, tmp_path) == "type A with {\nfluent P p;\n};\ntype P;\n\n"


def test_a_declaration_of_members_the_callers_type_holds_adds_nothing(env, tmp_path):
    t = callers_t(env)
    both = "type T with {\nfluent boolean b;\nfluent boolean c;\n};\n"
    expect_readings(env, HELD / "one_member.anml", both + "\ninstance T t1;\n", tmp_path)
    assert m.ridaz_problem_get_anml(problem_of(env, [t])) == both + "\n"


@pytest.mark.parametrize("with_member", [False, True])
def test_a_base_a_reading_gave_the_callers_type_is_declared_with_it(env, tmp_path, with_member):
    t = callers_t(env) if with_member else m.ridaz_user_type_new(env, "T")
    declared = ("type T < U with {\nfluent boolean c;\n};\ntype U;\n" if with_member
                else "type T < U;\ntype U;\n")
    expect_readings(env, HELD / "base_declared_later.anml", declared + "\n", tmp_path, times=1)
    expect_readings(env, HELD / "plain.anml", declared + "\ninstance T t1;\n", tmp_path)
    assert text_reading_back(problem_of(env, [t]), tmp_path) == declared + "\n"
