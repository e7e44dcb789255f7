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
