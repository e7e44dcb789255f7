#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent: it
# only calls apt-get when a package is missing.
set -euo pipefail
packages=(
  cmake g++ make
  libboost-dev libcli11-dev libgtest-dev libbenchmark-dev
  flex bison
  libz3-dev nlohmann-json3-dev libeigen3-dev
  swig python3-dev python3-pytest
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
