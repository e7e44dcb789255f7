"""The calling frame: arity, handle arguments, and the translation of the
library's failures into pyozrel.RidazError."""
import os
import subprocess
import sys
import textwrap

import pytest

import pyozrel
import _pyozrel as m

DEREF = "InternalError: Error-object passed to deref function"


@pytest.mark.parametrize("call, text", [
    (lambda: m.ridaz_env_set_boolean_option(m.ridaz_env_new()),
     "ridaz_env_set_boolean_option expected 3 arguments, got 1"),
    (lambda: m.ridaz_expr_make_and(1, 2, 3, 4),
     "ridaz_expr_make_and expected 3 arguments, got 4"),
    (lambda: m._ridaz_expr_make_fluent_reference(1),
     "_ridaz_expr_make_fluent_reference expected at least 2 arguments, got 1"),
    (lambda: m._ridaz_expr_make_fluent_reference(1, 2, 3, 4, 5),
     "_ridaz_expr_make_fluent_reference expected at most 4 arguments, got 5"),
    (lambda: m.py_ridaz_do_zovezud_planning_with_custom_heuristic(1),
     "py_ridaz_do_zovezud_planning_with_custom_heuristic expected 2 arguments, got 1"),
    (lambda: m.py_ridaz_simulated_effect_new(1, 2, 3),
     "py_ridaz_simulated_effect_new expected 4 arguments, got 3"),
    (lambda: m.ridaz_env_repr_set(m.new_ridaz_env(), None, None),
     "ridaz_env_repr_set expected 2 arguments, got 3"),
    (lambda: m.ridaz_env_swiginit(1), "swiginit expected 2 arguments, got 1"),
    (lambda: m.ridaz_env_swigregister((1, 2)), "swigregister expected 1 arguments, got 2"),
])
def test_arity_texts(call, text):
    with pytest.raises(TypeError) as raised:
        call()
    assert str(raised.value) == text


def test_one_argument_functions_take_exactly_one():
    with pytest.raises(TypeError):
        m.ridaz_env_is_error()
    with pytest.raises(TypeError):
        m.ridaz_env_is_error(1, 2)


def test_none_is_never_a_handle(env):
    with pytest.raises(ValueError) as raised:
        m.ridaz_problem_is_error(None)
    assert str(raised.value) == (
        "invalid null reference in method 'ridaz_problem_is_error', argument 1 of type "
        "'ridaz_problem'")
    with pytest.raises(ValueError) as raised:
        m.ridaz_expr_is_end_anchor(env, None)
    assert str(raised.value) == (
        "invalid null reference in method 'ridaz_expr_is_end_anchor', argument 2 of type "
        "'ridaz_expr'")


def test_the_first_bad_argument_is_reported(env):
    with pytest.raises(ValueError) as raised:
        m.ridaz_expr_is_and(None, 1)
    assert "argument 1 of type 'ridaz_env'" in str(raised.value)
    with pytest.raises(TypeError) as raised:
        m.ridaz_expr_make_and(env, "a", None)
    assert str(raised.value) == "in method 'ridaz_expr_make_and', argument 2 of type 'ridaz_expr'"


def test_handles_of_another_type_are_refused(env):
    b = m.ridaz_boolean_type(env)
    for wrong in (b, 1, "env", object()):
        with pytest.raises(TypeError) as raised:
            m.ridaz_env_is_error(wrong)
        assert str(raised.value) == "in method 'ridaz_env_is_error', argument 1 of type 'ridaz_env'"


def test_an_object_whose_this_leads_to_a_proxy_is_accepted(env):
    class Holder:
        pass
    outer, inner = Holder(), Holder()
    inner.this = env.this
    outer.this = inner
    assert m.ridaz_env_is_error(outer) == 0


def test_error_handles_pass_the_frame():
    empty = m.new_ridaz_problem()
    assert m.ridaz_problem_is_error(empty) == 1
    with pytest.raises(pyozrel.RidazError) as raised:
        m.ridaz_problem_get_anml(empty)
    assert str(raised.value) == DEREF
    assert type(raised.value) is pyozrel.RidazError


def test_ridaz_error_carries_the_slot_text(env):
    with pytest.raises(pyozrel.RidazError) as raised:
        m.ridaz_parse_anml(env, "/nonexistent/problem.anml")
    assert str(raised.value) == (
        "File '/nonexistent/problem.anml' does not exist!")
    with pytest.raises(pyozrel.RidazError) as raised:
        m._ridaz_type_get_integer_lower_bound(m.ridaz_boolean_type(env))
    assert str(raised.value) == "The given type is not an integer!"


PDDL_PROBLEM = b"(define (problem p) (:domain d))\n"


@pytest.mark.parametrize("read, text, message", [
    ("anml", b"\xff\n", "ParserError: Unknown character byte 0xFF at line1"),
    ("anml", b"fluent boolean p;\n\x80\n", "ParserError: Unknown character byte 0x80 at line2"),
    ("anml", "\u00e9\n".encode(), "ParserError: Unknown character byte 0xC3 at line1"),
    ("anml", b"fluent boolean p;\n\0\n", "ParserError: Unknown character byte 0x00 at line2"),
    ("pddl", b"(define (domain d)\n\xfe)\n", "ParserError: Unknown character byte 0xFE at line2"),
])
def test_a_byte_that_is_not_printable_ascii_is_named_by_its_value(env, tmp_path, read, text,
                                                                    message):
    source = tmp_path / "source"
    source.write_bytes(text)
    problem = tmp_path / "problem.pddl"
    problem.write_bytes(PDDL_PROBLEM)
    with pytest.raises(pyozrel.RidazError) as raised:
        if read == "anml":
            m.ridaz_parse_anml(env, str(source))
        else:
            m.ridaz_parse_pddl(env, str(source), str(problem))
    assert str(raised.value) == message


def test_failure_values_without_a_message_are_results(env, build):
    from conftest import counter_problem
    # Goal out of reach: no plan, no exception, the error handle back.
    problem = counter_problem(env, build, goal_value=4)
    plan = m._ridaz_do_zovezud_planning(problem)
    assert m.ridaz_potplan_is_error(plan) == 1


def run_isolated(body, directory):
    """Runs `body` in a fresh interpreter started in `directory`, which
    comes first on its path, so that a `pyozrel` there stands in for the
    real one."""
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(
        os.path.abspath(p) for p in env.get("PYTHONPATH", "").split(os.pathsep) if p)
    return subprocess.run([sys.executable, "-c", textwrap.dedent(body)], env=env, cwd=directory,
                          capture_output=True, text=True, timeout=60)


FAILING_CALL = """
    import _pyozrel as m
    env = m.ridaz_env_new()
    try:
        m.ridaz_parse_anml(env, "/nonexistent.anml")
    except BaseException as e:
        print(type(e).__name__, e)
    m.delete_ridaz_env(env)
"""


def test_without_pyozrel_the_extension_does_not_load(tmp_path):
    # Its handles could not be released: the import fails with pyozrel's
    # own error, and leaves no half-made module behind.
    (tmp_path / "pyozrel.py").write_text("raise ImportError('no pyozrel here')\n")
    done = run_isolated("""
        import sys
        try:
            import _pyozrel
        except ImportError as e:
            print(type(e).__name__, e, "_pyozrel" in sys.modules)
    """, str(tmp_path))
    assert done.returncode == 0, done.stderr
    assert done.stdout == "ImportError no pyozrel here False\n"


def test_importing_the_extension_alone_registers_the_proxies(tmp_path):
    done = run_isolated("""
        import sys
        import _pyozrel as m
        env = m.ridaz_env_new()
        t = m.ridaz_boolean_type(env)
        print(type(env).__name__, type(t).__name__, type(t).__module__, "pyozrel" in sys.modules)
        del t
        m.delete_ridaz_env(env)
    """, str(tmp_path))
    assert done.returncode == 0, done.stderr
    assert done.stdout == "ridaz_env ridaz_type pyozrel True\n"


def test_without_ridaz_error_the_slot_text_is_a_runtime_error(tmp_path):
    (tmp_path / "pyozrel.py").write_text("RidazError = 'not a class'\n")
    done = run_isolated(FAILING_CALL, str(tmp_path))
    assert done.returncode == 0, done.stderr
    assert done.stdout == (
        "RuntimeError File '/nonexistent.anml' does not exist!\n")


def test_no_leak_line_when_handles_die(tmp_path):
    done = run_isolated("""
        import pyozrel, _pyozrel as m
        env = m.ridaz_env_new()
        types = [m.ridaz_integer_type(env) for _ in range(3)]
        it = m._ridaz_problem_get_fluents(m._ridaz_problem_new(
            env, [], 0, [], 0, [], 0, [], 0, [], 0, [], 0))
        del types, it
        m.delete_ridaz_env(env)
        views = [getattr(pyozrel, t)() for t in pyozrel.HANDLE_TYPES]
    """, str(tmp_path))
    assert done.returncode == 0, done.stderr
    assert "memory leak" not in done.stdout + done.stderr
