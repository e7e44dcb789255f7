#!/usr/bin/env bash
# Configures and builds into build/ (or $RIDAZ_BUILD_DIR), using every core.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${RIDAZ_BUILD_DIR:-build}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=${RIDAZ_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
