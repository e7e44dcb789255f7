"""The README's Python blocks run as they stand: each block of its section
"Planning from Python", in order, in one namespace, from a copy of the
examples (the blocks write files), so that the README cannot drift from
the module."""
import re
import shutil

from conftest import SOURCE_DIR

SECTION = "## Planning from Python"


def python_blocks():
    text = (SOURCE_DIR / "README.md").read_text(encoding="utf-8")
    start = text.index(SECTION)
    end = text.find("\n## ", start + len(SECTION))
    section = text[start:end if end >= 0 else len(text)]
    return re.findall(r"^```python\n(.*?)^```$", section, re.MULTILINE | re.DOTALL)


def test_the_section_has_its_blocks():
    blocks = python_blocks()
    assert len(blocks) >= 5
    for name in ("_ridaz_do_ftp_planning", "ridaz_do_smt_planning", "ridaz_ttplan_validate",
                 "ridaz_env_set_", "ridaz_dump_pddl", "subprocess"):
        assert any(name in block for block in blocks), name


def test_the_blocks_run_in_order(tmp_path, monkeypatch, capsys):
    shutil.copytree(SOURCE_DIR / "examples", tmp_path / "examples")
    monkeypatch.chdir(tmp_path)
    namespace = {"__name__": "readme"}
    for number, block in enumerate(python_blocks(), 1):
        exec(compile(block, "README.md block %d" % number, "exec"), namespace)
    assert "walk(hall, kitchen)" in capsys.readouterr().out
    for written in ("out-domain.pddl", "out-problem.pddl"):
        assert "(define" in (tmp_path / written).read_text()
    assert namespace["text"].startswith("Domain:")


def flowing(text):
    return " ".join(text.split())


def test_what_it_does_not_do_quotes_the_library(env, tmp_path):
    """The section's examples say what the library says of them."""
    import pyozrel
    import _pyozrel as m
    from conftest import DATA_DIR
    readme = flowing((SOURCE_DIR / "README.md").read_text(encoding="utf-8"))

    pump_file = DATA_DIR / "pump.anml"
    assert "`action pump() { duration := 2; [end] op; [end] n := n + 1; };`" in readme
    assert "action pump() { duration := 2; [end] op; [end] n := n + 1; };" in flowing(
        pump_file.read_text())
    pump = m.ridaz_parse_anml(env, str(pump_file))
    assert m.ridaz_ttplan_is_error(m._ridaz_do_ftp_planning(pump)) == 1
    plan = m.ridaz_do_smt_planning(pump, 20)
    assert m.ridaz_ttplan_validate(pump, plan) == 1
    steps = m.ridaz_ttplan_get_string(plan).splitlines()
    assert steps == ["0.25: pump() [2]", "0.5: pump() [2]"]
    assert "plans `0.25: pump() [2]` and `0.5: pump() [2]`" in readme

    domain = tmp_path / "when.pddl"
    domain.write_text("(define (domain d)\n"
                      "  (:requirements :durative-actions)\n"
                      "  (:predicates (p) (q))\n"
                      "  (:durative-action a :parameters () :duration (= ?duration 1)\n"
                      "    :condition (at start (p)) :effect (at end (when (p) (q)))))\n")
    problem = tmp_path / "problem.pddl"
    problem.write_text("(define (problem pr) (:domain d) (:init (p)) (:goal (q)))\n")
    try:
        m.ridaz_parse_pddl(env, str(domain), str(problem))
        raise AssertionError("a when effect was read")
    except pyozrel.RidazError as raised:
        text = str(raised)
    assert text == "InternalError: Not implemented 'unresolved_symbol': unresolved<when>(p, q)"
    assert "`unresolved<when>(p, q)` for `(at end (when (p) (q)))`" in readme
    assert text.replace("(p, q)", "(...)") in readme
