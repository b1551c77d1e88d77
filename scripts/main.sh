#!/usr/bin/env bash
# The main job: on a fresh Debian machine, install what is missing, build the
# library and the `korvalin` command, make the default table set (an elliptical
# Gaussian, 20 by 5 degrees wide, so the azimuth tables matter) and trace a
# million rays through the library at three incidences: normal, 10 degrees at
# 30 degrees azimuth, and 19 degrees at 5 degrees azimuth, near the grid's
# last polar node (20 degrees), where the calls draw from four tables.
# Between the two, it prints in one line how far the set lies from its model.
# Prints the report; writes out/trace.png and out/trace.csv.
set -euo pipefail
cd "$(dirname "$0")/.."
korvalin=build/tools/korvalin/korvalin

bash scripts/install-deps.sh
mkdir -p out

# The library and the korvalin tool, the build's own output in out/build.log;
# on a terminal its progress ("[ 42%]" or "[42/120]") shows on one line.
build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release &&
    cmake --build build -j "$(nproc)" --target korvalin Korvalin_48207
}
show_progress() {
  while IFS= read -r line; do
    case $line in \[*\]*) printf '\r  build %s' "${line%%]*}]" >&2 ;; esac
  done
  printf '\r%30s\r' '' >&2
}
echo "== Release build of the library Korvalin_48207 and the korvalin tool (minutes on a fresh machine; log: out/build.log)"
built=0
if [ -t 2 ]; then
  set +e
  build 2>&1 | tee out/build.log | show_progress
  built=${PIPESTATUS[0]}
  set -e
else
  build >out/build.log 2>&1 || built=$?
fi
if [ "$built" -ne 0 ]; then
  cat out/build.log
  exit 1
fi

echo "== Default table set: elliptical Gaussian, 20 by 5 degrees"
"$korvalin" tables make --model elliptical --fwhm-a 20 --fwhm-b 5 --tables out/tables --replace

echo "== Fidelity of the default set to its model, worst over the 35 nodes (docs/fidelity.md)"
"$korvalin" tables fidelity out/tables --model elliptical --fwhm-a 20 --fwhm-b 5 | tail -n 2

echo "== Trace: 1,000,000 rays per incidence"
status=0
"$korvalin" trace --lib build/Korvalin_48207.so --tables out/tables \
  --incidence 0 --incidence 10,30 --incidence 19,5 --rays 1000000 \
  --png out/trace.png --histograms out/trace.csv || status=$?
echo "picture: out/trace.png; histograms: out/trace.csv"
exit "$status"
