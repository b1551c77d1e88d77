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

echo "== Windows DLL under Wine"
# Cross-builds the DLL and the Windows case host, then runs the DLL under Wine
# beside the Linux library on the same cases.
bash scripts/build-windows.sh
bash scripts/install-deps.sh wine wine64
cmake -S . -B build-windows-check -DCMAKE_BUILD_TYPE=Release \
  -DKORVALIN_WINDOWS_BUILD_DIR="$PWD/build-windows" >/dev/null
cmake --build build-windows-check -j "$jobs" --target windows_dll_tests
ctest --test-dir build-windows-check -L windows --output-on-failure -j "$jobs"
