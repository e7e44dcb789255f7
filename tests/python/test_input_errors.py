"""What a caller reads when an input is wrong: the kind, and what is wrong
where, in a text that reaches Python whole."""
import pytest

import pyozrel
import _pyozrel as m
from conftest import DATA_DIR


def refusal(call):
    with pytest.raises(pyozrel.RidazError) as raised:
        call()
    return str(raised.value)


@pytest.mark.parametrize("line, text", [
    ("0: take_key() [1",
     "ParserError: Expected ']' closing the duration at line 1, column 17, found the end of "
     "the line"),
    ("x: take_key() [1]",
     "ParserError: Expected a start time (a number) at line 1, column 1, found 'x'"),
    ("0: take_key() [-1]",
     "ParserError: Negative duration at line 1, column 16: a step's duration is never below 0"),
    (b"0: take_k\xe9y() [1]",
     "ParserError: Expected '(' after the action name at line 1, column 10, found byte 0xE9"),
])
def test_plan_file_syntax_errors_say_what_is_wrong(env, tmp_path, line, text):
    rooms = m.ridaz_parse_anml(env, str(DATA_DIR / "rooms.anml"))
    plan = tmp_path / "bad.ttplan"
    plan.write_bytes(line if isinstance(line, bytes) else line.encode())
    assert refusal(lambda: m.ridaz_parse_ttplan(rooms, str(plan))) == text


def test_a_nul_in_an_anml_text_is_named(env, tmp_path):
    problem = tmp_path / "nul.anml"
    problem.write_bytes(b"fluent boolean a;\n\0;\n")
    assert refusal(lambda: m.ridaz_parse_anml(env, str(problem))) == (
        "ParserError: Unknown character byte 0x00 at line2")


@pytest.mark.parametrize("reader", ["anml", "plan", "pddl domain", "pddl problem"])
@pytest.mark.parametrize("case", ["missing", "directory"])
def test_files_that_cannot_be_read(env, tmp_path, reader, case):
    """The ANML and plan readers give their text alone, the PDDL reader its
    stream's InvalidParameterError with its line end."""
    rooms = m.ridaz_parse_anml(env, str(DATA_DIR / "rooms.anml"))
    domain = str(DATA_DIR / "hall-domain.pddl")
    name = str(tmp_path / "missing") if case == "missing" else str(tmp_path)
    why = "does not exist!" if case == "missing" else "is a directory, not a file!"
    calls = {
        "anml": lambda: m.ridaz_parse_anml(env, name),
        "plan": lambda: m.ridaz_parse_ttplan(rooms, name),
        "pddl domain": lambda: m.ridaz_parse_pddl(env, name, domain),
        "pddl problem": lambda: m.ridaz_parse_pddl(env, domain, name),
    }
    text = (f"File '{name}' {why}" if reader in ("anml", "plan")
            else f"InvalidParameterError: Input file '{name}' {why}\n")
    assert refusal(calls[reader]) == text
