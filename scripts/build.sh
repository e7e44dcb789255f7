#!/usr/bin/env bash
# Configures and builds into build/ (or $RIDAZ_BUILD_DIR), using every core:
# everything, or only the targets named in $RIDAZ_BUILD_TARGETS (and what
# they need).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${RIDAZ_BUILD_DIR:-build}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=${RIDAZ_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
targets=()
for target in ${RIDAZ_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
