#!/usr/bin/env bash
# Cross-builds the 64-bit Windows DLL with Debian's MinGW-w64, installing the
# cross compiler first if it is missing:
#   build-windows/Korvalin_48207.dll                 the library users install
#   build-windows/host/korvalin-case-host.exe        the Windows test host
#   build-windows/host/korvalin-scatter-timing.exe   the DLL's timing command
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"

bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-windows -j "$jobs" --target Korvalin_48207

cmake -S tests/windows/host -B build-windows/host -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-windows/host -j "$jobs"

echo "built build-windows/Korvalin_48207.dll"
