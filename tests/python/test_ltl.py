"""The SMV model of a problem, from Python."""
import pytest

import pyozrel
import _pyozrel as m
from conftest import SOURCE_DIR

ENCODERS_DIR = SOURCE_DIR / "tests" / "data" / "encoders"


def test_model_text(env):
    problem = m.ridaz_parse_anml(env, str(ENCODERS_DIR / "light.anml"))
    text = m.ridaz_problem_get_ltl(problem)
    assert text == (ENCODERS_DIR / "light.smv").read_text()


def test_refusal_raises(env):
    idle = m.ridaz_parse_anml(env, str(ENCODERS_DIR / "idle.anml"))
    with pytest.raises(pyozrel.RidazError) as raised:
        m.ridaz_problem_get_ltl(idle)
    assert str(raised.value) == "InternalError: Processes are not supported!"
