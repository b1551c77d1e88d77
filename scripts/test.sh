#!/usr/bin/env bash
# Builds everything and runs every test. Needs only g++, cmake and git on a
# fresh Debian machine: the rest is installed from Debian packages.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/install-deps.sh

# The Windows picture libraries (cairo, pixman, libpng) cross-build in the
# background from here, once: mostly a serial configure script, it overlaps
# the Release stage. The Windows stage waits for it.
mkdir -p build-windows
bash scripts/build-windows-deps.sh >build-windows/deps.log 2>&1 &
windows_deps=$!

echo "== Release build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Windows DLL, korvalin.exe and the release ZIP under Wine"
# Cross-builds the DLL, korvalin.exe (with cairo, pixman and libpng built once
# from Debian's sources), the Windows case host and the release ZIP, then runs
# them under Wine beside the Linux library and tool.
if ! wait "$windows_deps"; then
  cat build-windows/deps.log
  echo "cross-building the Windows picture libraries failed" >&2
  exit 1
fi
bash scripts/build-windows.sh
bash scripts/install-deps.sh wine wine64
cmake -S . -B build-windows-check -DCMAKE_BUILD_TYPE=Release \
  -DKORVALIN_WINDOWS_BUILD_DIR="$PWD/build-windows" >/dev/null
cmake --build build-windows-check -j "$jobs" --target windows_dll_tests
ctest --test-dir build-windows-check -L windows --output-on-failure -j "$jobs"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer: every test"
# Every target built with both sanitizers (at -O1, asserts on); the first
# report stops its test.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DKORVALIN_BUILD_BENCHMARKS=OFF \
  -DKORVALIN_SANITIZE=address,undefined,float-cast-overflow >/dev/null
cmake --build build-asan -j "$jobs"
# The leak check does not scan thread-local storage (use_tls=0): with modules
# loaded by dlopen, this toolchain's leak checker can record a bogus block of
# dynamic thread-local storage and fault while scanning it at exit. Not
# scanning a root can only add leak reports, never hide one.
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions="$PWD/scripts/lsan-suppressions.txt":use_tls=0 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== ThreadSanitizer: the multi-threaded tests"
# Calls from many threads into one module: the library's own tests, the stress
# test, `korvalin trace` on 1 and 4 threads, and the timed passes of
# `korvalin bench` on several threads.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DKORVALIN_BUILD_BENCHMARKS=OFF \
  -DKORVALIN_SANITIZE=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target library_tests stress_tests trace_tests bench_tests
TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir build-tsan -R '^(Threads\.|ConcurrentCalls\.|TraceCommand\.SameSeed|PassTiming\.|BenchCommand\.TimesTheMix)' --no-tests=error --output-on-failure -j "$jobs"

echo "== libFuzzer: each target 60 s under AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/install-deps.sh clang libclang-rt-14-dev
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVALIN_SANITIZE=address,undefined -DKORVALIN_FUZZ=ON \
  -DKORVALIN_BUILD_TESTS=OFF -DKORVALIN_BUILD_BENCHMARKS=OFF >/dev/null
fuzz_targets="table_image scatter_call scatter_differential table_files"
cmake --build build-fuzz -j "$jobs" --target $(printf 'fuzz_%s ' $fuzz_targets)
for target in $fuzz_targets; do
  # New inputs and temporary table sets go to a scratch folder (libFuzzer ends
  # without cleaning up); the seeds in fuzz/corpus are only read. Slow inputs
  # (calls that draw a million times) are chosen less often for mutation.
  scratch=$(mktemp -d)
  mkdir "$scratch/corpus" "$scratch/tmp"
  log=build-fuzz/fuzz_$target.log
  if ! TMPDIR="$scratch/tmp" build-fuzz/fuzz/fuzz_$target -max_total_time=60 -max_len=512 \
      -entropic_scale_per_exec_time=1 -artifact_prefix=build-fuzz/fuzz_$target- \
      "$scratch/corpus" fuzz/corpus/$target >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz_$target found a fault; its input: build-fuzz/fuzz_$target-*" >&2
    exit 1
  fi
  rm -rf "$scratch"
  read -r runs seconds < <(sed -nE 's/^Done ([0-9]+) runs in ([0-9]+) second.*/\1 \2/p' "$log")
  echo "fuzz_$target: $runs inputs in $seconds s, $((runs / seconds)) inputs/s, no finding"
done
