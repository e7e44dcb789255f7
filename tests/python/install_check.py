#!/usr/bin/env python3
"""Installs the build tree into a temporary prefix, moves the prefix, and
runs the Python example against the moved copy with nothing else on the
path: the installed module must find its library relative to itself.

    install_check.py CMAKE BUILD_DIR MODULE_DIR LIBRARY_DIR EXAMPLE PROBLEM

MODULE_DIR and LIBRARY_DIR are the install directories, relative to the
prefix."""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile


def check(condition, message):
    if not condition:
        sys.exit("install_check: " + message)


def main(cmake, build_dir, module_dir, library_dir, example, problem):
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        prefix = scratch / "prefix"
        done = subprocess.run([cmake, "--install", build_dir, "--prefix", str(prefix)],
                              capture_output=True, text=True)
        check(done.returncode == 0, "install failed:\n" + done.stdout + done.stderr)
        moved = scratch / "moved"
        shutil.move(str(prefix), str(moved))
        for installed in (pathlib.Path(library_dir) / "libridaz.so",
                          pathlib.Path("include") / "ridaz" / "api" / "ridaz.h",
                          pathlib.Path(module_dir) / "pyozrel.py"):
            check((moved / installed).is_file(), "not installed: %s" % installed)

        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               "PYTHONPATH": str(moved / module_dir)}
        run = [sys.executable, "-s"]
        done = subprocess.run(run + [example, problem], env=env, cwd=str(scratch),
                              capture_output=True, text=True)
        check(done.returncode == 0, "example failed:\n" + done.stdout + done.stderr)
        check(done.stdout.startswith("Plan for "), "no plan:\n" + done.stdout)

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
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    main(*sys.argv[1:])
