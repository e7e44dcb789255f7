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


def test_a_directory_is_named_as_one(env, tmp_path):
    rooms = m.ridaz_parse_anml(env, str(DATA_DIR / "rooms.anml"))
    folder = str(tmp_path)
    assert refusal(lambda: m.ridaz_parse_anml(env, folder)) == (
        f"InvalidParameterError: File '{folder}' is a directory, not a file!")
    assert refusal(lambda: m.ridaz_parse_ttplan(rooms, folder)) == (
        f"InvalidParameterError: File '{folder}' is a directory, not a file!")
    missing = str(tmp_path / "missing.ttplan")
    assert refusal(lambda: m.ridaz_parse_ttplan(rooms, missing)) == (
        f"InvalidParameterError: File '{missing}' does not exist!")
