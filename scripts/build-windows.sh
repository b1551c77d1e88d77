#!/usr/bin/env bash
# Cross-builds the Windows product with Debian's MinGW-w64, installing the
# cross compiler first if it is missing, and the picture libraries once
# (scripts/build-windows-deps.sh):
#   build-windows/Korvalin_48207.dll                 the library users install
#   build-windows/tools/korvalin/korvalin.exe        the korvalin tool
#   build-windows/host/korvalin-case-host.exe        the Windows test host
# The DLL alone needs none of the tools' libraries nor cairo's build:
#   cmake -S . -B build-windows-library -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#     -DKORVALIN_BUILD_TOOLS=OFF && cmake --build build-windows-library
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"

# Wine runs korvalin.exe to make the sample table set of the release ZIP.
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine wine64
bash scripts/build-windows-deps.sh

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-windows -j "$jobs"

cmake -S tests/windows/host -B build-windows/host -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-windows/host -j "$jobs"

# cpack names the ZIP it wrote: "CPack: - package: /path/korvalin-1.0.0-win64.zip generated."
zip=$(cd build-windows && cpack | sed -n 's|^CPack: - package: .*/\([^/]*\.zip\) generated\.$|\1|p')
if [ -z "$zip" ]; then
  echo "cpack did not say which ZIP it wrote" >&2
  exit 1
fi
echo "built build-windows/Korvalin_48207.dll, build-windows/tools/korvalin/korvalin.exe and build-windows/$zip"
