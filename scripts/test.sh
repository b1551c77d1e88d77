#!/usr/bin/env bash
# Builds everything and runs every test. Needs only g++, cmake and git on a
# fresh Debian machine: the rest is installed from Debian packages.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/install-deps.sh

echo "== Release build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
