#!/usr/bin/env bash
# Installs what is needed, builds, and plans the bundled ANML problem with the
# C example program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
"${RIDAZ_BUILD_DIR:-build}"/plan_anml examples/house.anml
PYTHONPATH="${RIDAZ_BUILD_DIR:-build}"/bindings/python /usr/bin/python3 examples/plan_anml.py examples/house.anml
