#!/usr/bin/env bash
# Installs what is needed, builds the library with the two examples (the
# test suite is left to scripts/test.sh), and plans the bundled ANML problem
# with the C example program, then with the Python one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
RIDAZ_BUILD_TARGETS="plan_anml _pyozrel" scripts/build.sh
"${RIDAZ_BUILD_DIR:-build}"/plan_anml examples/house.anml
PYTHONPATH="${RIDAZ_BUILD_DIR:-build}"/bindings/python /usr/bin/python3 examples/plan_anml.py examples/house.anml
