#!/usr/bin/env bash
# Installs what is needed, builds, and runs the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
"${RIDAZ_BUILD_DIR:-build}"/ridaz_example
