#!/usr/bin/env bash
# `korvalin fit` beside SciPy's least_squares (bench/fit/scipy-fit.py) in one
# run, on the same scan of about 10^6 points (abg with a floor, three
# incidences, from examples/fit/noisy-scan.py), the same conditioned points
# (the default --max-polar 85 and --exclude-cone 1.6, off the scan's rows so
# that rounding cannot tell the two apart), the same model and loss, and the
# loss scale `korvalin fit` settles on: wall time and peak resident memory of each.
#
#   bash bench/fit/compare-scipy.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
work=${2:-$(mktemp -d)}
mkdir -p "$work"
# SciPy and NumPy from Debian, only where this benchmark runs.
bash scripts/install-deps.sh python3-scipy time
python=/usr/bin/python3
scan=$work/scan-1e6.csv
[ -s "$scan" ] || "$python" examples/fit/noisy-scan.py --polar-step 0.25 --azimuth-step 0.35 \
  --max-polar 80 >"$scan"
echo "scan: $scan, $(($(wc -l <"$scan") - 1)) points"

/usr/bin/time -f "korvalin fit: %e s wall, %M KB peak resident" \
  "$build/tools/korvalin/korvalin" fit --model abg --plus-floor --csv "$scan" --quantity bsdf \
  --exclude-cone 1.6 >"$work/korvalin.txt" 2>"$work/korvalin-time.txt" || true
grep -E "^(points|converged|A |B |g |floor |loss scale)" "$work/korvalin.txt"
tail -1 "$work/korvalin-time.txt"
scale=$(sed -n 's/^loss scale \([0-9.e+-]*\) in ln units.*/\1/p' "$work/korvalin.txt")

/usr/bin/time -f "scipy least_squares: %e s wall, %M KB peak resident" \
  "$python" bench/fit/scipy-fit.py "$scan" --exclude-cone 1.6 --f-scale "$scale" \
  2>"$work/scipy-time.txt"
tail -1 "$work/scipy-time.txt"
