"""The option "weight" against every search that reads it: a number from 0
to 1 plans, anything else is refused with one text when the search reads
it."""
import math

import pytest

import pyozrel
import _pyozrel as m
from conftest import DATA_DIR

REFUSED = "InvalidParameterError: weight must be a number from 0 to 1, not "


def valid(problem, plan):
    return m.ridaz_ttplan_is_error(plan) == 0 and m.ridaz_ttplan_validate(problem, plan) == 1


def simulator_run(env, problem):
    simulator = m.ridaz_new_simulator(env, problem, 100)
    return len(m.ridaz_simulator_get_memory_from_a_ftp_run(simulator, 100, 1)) > 0


SEARCHES = {
    "FTP": lambda env, p: valid(p, m._ridaz_do_ftp_planning(p)),
    "FTP with a Python heuristic": lambda env, p: valid(
        p, m.py_ridaz_do_ftp_planning_with_custom_heuristic(p, lambda s, i: 0.0)),
    "ZOvezud": lambda env, p: valid(p, m.ridaz_ttplan_from_potplan(m._ridaz_do_zovezud_planning(p))),
    "ZOvezud with a Python heuristic": lambda env, p: valid(p, m.ridaz_ttplan_from_potplan(
        m.py_ridaz_do_zovezud_planning_with_custom_heuristic(p, lambda s, i: 0.0))),
    "IW": lambda env, p: valid(p, m.ridaz_ttplan_from_potplan(m.ridaz_do_iw_planning(p))),
    "the simulator's FTP run": simulator_run,
}


@pytest.mark.parametrize("search", list(SEARCHES))
@pytest.mark.parametrize("weight, text", [
    (math.nan, "nan"), (math.inf, "inf"), (-math.inf, "-inf"), (-1.0, "-1"), (1.5, "1.5"),
    (0.0, None), (0.5, None), (1.0, None)])
def test_every_search_reads_a_weight_from_0_to_1(env, search, weight, text):
    assert m.ridaz_env_set_float_option(env, "weight", weight) == 0
    rooms = m.ridaz_parse_anml(env, str(DATA_DIR / "rooms.anml"))
    if text is None:
        assert SEARCHES[search](env, rooms)
    else:
        with pytest.raises(pyozrel.RidazError) as raised:
            SEARCHES[search](env, rooms)
        assert str(raised.value) == REFUSED + text
