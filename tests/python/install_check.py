#!/usr/bin/env python3
"""Installs the build tree into a temporary prefix, moves the prefix, and
runs the installed examples against the moved copy with nothing else on the
path: the installed module must find its library relative to itself, and
the C example, compiled with the README's compile line, by its run path.

    install_check.py CMAKE BUILD_DIR MODULE_DIR LIBRARY_DIR EXAMPLES_DIR CC README

MODULE_DIR, LIBRARY_DIR and EXAMPLES_DIR are the install directories,
relative to the prefix."""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile


def check(condition, message):
    if not condition:
        sys.exit("install_check: " + message)


def compile_line(readme, compiler, prefix, library_dir, program):
    """The README's line that compiles a C program against an installed
    prefix, for this prefix and compiler."""
    text = pathlib.Path(readme).read_text(encoding="utf-8").replace("\\\n", " ")
    found = re.search(r"^ +cc (.*)$", text, re.MULTILINE)
    check(found is not None, "no compile line in " + readme)
    words = found.group(1).replace("PREFIX/lib", str(prefix / library_dir))
    words = words.replace("PREFIX", str(prefix)).split()
    words[words.index("-o") + 1] = str(program)
    return [compiler] + words


def main(cmake, build_dir, module_dir, library_dir, examples_dir, compiler, readme):
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        prefix = scratch / "prefix"
        done = subprocess.run([cmake, "--install", build_dir, "--prefix", str(prefix)],
                              capture_output=True, text=True)
        check(done.returncode == 0, "install failed:\n" + done.stdout + done.stderr)
        moved = scratch / "moved"
        shutil.move(str(prefix), str(moved))
        examples = pathlib.Path(examples_dir)
        for installed in (pathlib.Path(library_dir) / "libridaz.so",
                          pathlib.Path("include") / "ridaz" / "api" / "ridaz.h",
                          pathlib.Path(module_dir) / "pyozrel.py",
                          examples / "plan_anml.c", examples / "plan_anml.py",
                          examples / "house.anml"):
            check((moved / installed).is_file(), "not installed: %s" % installed)
        example = moved / examples / "plan_anml.py"
        problem = moved / examples / "house.anml"

        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               "PYTHONPATH": str(moved / module_dir)}
        run = [sys.executable, "-s"]
        done = subprocess.run(run + [str(example), str(problem)], env=env, cwd=str(scratch),
                              capture_output=True, text=True)
        check(done.returncode == 0, "example failed:\n" + done.stdout + done.stderr)
        check(done.stdout.startswith("Plan for "), "no plan:\n" + done.stdout)

        program = scratch / "plan_anml"
        done = subprocess.run(compile_line(readme, compiler, moved, library_dir, program),
                              capture_output=True, text=True)
        check(done.returncode == 0, "the C example does not compile:\n" + done.stderr)
        done = subprocess.run([str(program), str(problem)], env={"PATH": env["PATH"]},
                              cwd=str(scratch), capture_output=True, text=True)
        check(done.returncode == 0, "the C example failed:\n" + done.stdout + done.stderr)
        check(done.stdout.startswith("Plan for "), "no plan from C:\n" + done.stdout)

        done = subprocess.run(run + ["-c", "import _pyozrel\n"
                                     "print(''.join(l for l in open('/proc/self/maps')"
                                     " if 'libridaz' in l))"],
                              env=env, cwd=str(scratch), capture_output=True, text=True)
        check(done.returncode == 0, "import failed:\n" + done.stderr)
        loaded = {line.split()[-1] for line in done.stdout.splitlines() if line.strip()}
        expected = str(moved / library_dir / "libridaz.so")
        check(loaded and all(os.path.realpath(p) == os.path.realpath(expected) for p in loaded),
              "library loaded from %s, not %s" % (sorted(loaded), expected))


if __name__ == "__main__":
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    main(*sys.argv[1:])
