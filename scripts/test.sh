#!/usr/bin/env bash
# Builds and tests in stages. Needs only g++, cmake and git on a fresh Debian
# machine: each stage installs the Debian packages it needs.
#
#   bash scripts/test.sh              every stage, as CI runs it (.ci/run)
#   bash scripts/test.sh STAGE...     the stages named, in the order --help lists
#   bash scripts/test.sh --help       the stages, one line each
#
# The quick loop while changing the code: build and test everything once,
#   bash scripts/test.sh release
# then after each change rebuild and run the tests that take a few seconds at most:
#   cmake --build build -j 8 && ctest --test-dir build -LE slow -j 8
#
# A run ends with a table of its stages, each with its time and its result. The
# first stage that fails ends the run (the stages after it are "not run") and
# the script exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# New build folders use Ninja, which starts a target's compiles before the
# libraries it links are done (a build a tenth shorter than with make);
# folders made before keep the generator they were made with.
export CMAKE_GENERATOR=Ninja

# The stages, in the order they run.
stages=(release python windows asan tsan fuzz)
declare -A stage_summary=(
  [release]="the Release build and every test (build/)"
  [python]="the Python package installed with pip in a virtual environment, its tests (build/)"
  [windows]="the Windows DLL, korvalin.exe and ZIP cross-built, run under Wine (build-windows*/)"
  [asan]="every test under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)"
  [tsan]="the tests labeled threads under ThreadSanitizer (build-tsan/)"
  [fuzz]="every libFuzzer target at once, 60 s under AddressSanitizer and UBSan (build-fuzz/)"
)

# ---- Stages ------------------------------------------------------------------

# Every test but those under Wine, which the windows stage adds to build/.
stage_release() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "$jobs"
  ctest --test-dir build -LE windows --output-on-failure -j "$jobs"
}

# The C API's test, then the Python package installed with pip (offline,
# Debian's setuptools) into a virtual environment that sees Debian's NumPy and
# matplotlib, and its tests run against the scattering library of build/.
stage_python() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "$jobs" --target korvalin_python korvalin Korvalin_48207 refusing_module \
    api_test sample_set
  ctest --test-dir build -L api --output-on-failure
  # build/python holds the package with the C API's library inside it.
  local venv=build/python-venv
  rm -rf "$venv"
  /usr/bin/python3 -m venv --system-site-packages "$venv"
  "$venv/bin/pip" install --quiet --no-build-isolation --no-index build/python
  KORVALIN_SCATTER_LIBRARY="$PWD/build/Korvalin_48207.so" \
    KORVALIN_TOOL="$PWD/build/tools/korvalin/korvalin" \
    KORVALIN_REFUSING_LIBRARY="$PWD/build/tests/bench/refusing_module.so" \
    "$venv/bin/python" -m pytest -q -p no:cacheprovider python/tests
}

# Cross-builds the DLL, korvalin.exe (with cairo, pixman and libpng built once
# from Debian's sources), the Windows case host and the release ZIP, then runs
# them under Wine beside the Linux library and tool of the Release build in
# build/ (built here if the release stage has not run).
stage_windows() {
  if [ -n "$windows_deps" ]; then
    if ! wait "$windows_deps"; then
      cat build-windows/deps.log
      fail "cross-building the Windows picture libraries failed"
    fi
    windows_deps=""
  fi
  bash scripts/build-windows.sh
  bash scripts/install-deps.sh wine wine64
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release \
    -DKORVALIN_WINDOWS_BUILD_DIR="$PWD/build-windows" >/dev/null
  cmake --build build -j "$jobs" --target windows_dll_tests
  ctest --test-dir build -L windows --output-on-failure -j "$jobs"

  echo "-- The DLL alone, cross-built in a fresh folder without the tools' libraries"
  rm -rf build-windows-library
  cmake -S . -B build-windows-library -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKORVALIN_BUILD_TOOLS=OFF >/dev/null
  cmake --build build-windows-library -j "$jobs" --target Korvalin_48207 >/dev/null
}

# The sanitizer builds keep line tables only (-g1): a report's stack names
# every frame, inlined ones too, with its file and line, and a file compiles a
# fifth to a third faster than with full debug information.

# Every target built with both sanitizers (at -O1, asserts on); the first
# report stops its test.
stage_asan() {
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DKORVALIN_BUILD_BENCHMARKS=OFF \
    -DKORVALIN_SANITIZE=address,undefined,float-cast-overflow >/dev/null
  cmake --build build-asan -j "$jobs"
  # The leak check does not scan thread-local storage (use_tls=0): with modules
  # loaded by dlopen, this toolchain's leak checker can record a bogus block of
  # dynamic thread-local storage and fault while scanning it at exit. Not
  # scanning a root can only add leak reports, never hide one.
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    LSAN_OPTIONS=suppressions="$PWD/scripts/lsan-suppressions.txt":use_tls=0 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
}

# Calls from many threads into one module: the tests labeled threads (the
# library's own, the stress tests, `korvalin trace` on 1 and 4 threads, the
# timed passes of `korvalin bench`), and only the executables holding them.
stage_tsan() {
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DKORVALIN_BUILD_BENCHMARKS=OFF \
    -DKORVALIN_SANITIZE=thread >/dev/null
  cmake --build build-tsan -j "$jobs" --target tests_labeled_threads
  TSAN_OPTIONS=halt_on_error=1 \
    ctest --test-dir build-tsan -L threads --no-tests=error --output-on-failure -j "$jobs"
}

# Each fuzz target that fuzz/CMakeLists.txt lists, 60 s from its seeds in
# fuzz/corpus/<name without fuzz_>, all of them at once (one process each).
stage_fuzz() {
  bash scripts/install-deps.sh clang libclang-rt-14-dev
  cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DKORVALIN_SANITIZE=address,undefined -DKORVALIN_FUZZ=ON \
    -DKORVALIN_BUILD_TESTS=OFF -DKORVALIN_BUILD_BENCHMARKS=OFF >/dev/null
  local targets
  mapfile -t targets <build-fuzz/fuzz/targets.txt
  cmake --build build-fuzz -j "$jobs" --target "${targets[@]}"
  local target pids=() found=()
  for target in "${targets[@]}"; do
    fuzz_one "$target" &
    pids+=($!)
  done
  local i
  for i in "${!targets[@]}"; do
    wait "${pids[$i]}" || found+=("${targets[$i]}")
  done
  for target in "${targets[@]}"; do
    cat "build-fuzz/$target.summary"
  done
  if [ ${#found[@]} -ne 0 ]; then
    for target in "${found[@]}"; do
      tail -n 40 "build-fuzz/$target.log"
    done
    fail "${found[*]} found a fault; the inputs: build-fuzz/<target>-*"
  fi
}

# Runs one fuzz target for 60 s and writes its one-line summary beside its log;
# fails when the target finds a fault. New inputs and temporary table sets go
# to a scratch folder (libFuzzer ends without cleaning up); the seeds in
# fuzz/corpus are only read. Slow inputs (calls that draw a million times) are
# chosen less often for mutation.
fuzz_one() {
  local target=$1 scratch log runs seconds
  scratch=$(mktemp -d)
  mkdir "$scratch/corpus" "$scratch/tmp"
  log=build-fuzz/$target.log
  echo "$target: found a fault" >"build-fuzz/$target.summary"
  if ! TMPDIR="$scratch/tmp" build-fuzz/fuzz/$target -max_total_time=60 -max_len=512 \
      -entropic_scale_per_exec_time=1 -artifact_prefix=build-fuzz/$target- \
      "$scratch/corpus" "fuzz/corpus/${target#fuzz_}" >"$log" 2>&1; then
    rm -rf "$scratch"
    return 1
  fi
  rm -rf "$scratch"
  read -r runs seconds < <(sed -nE 's/^Done ([0-9]+) runs in ([0-9]+) second.*/\1 \2/p' "$log")
  echo "$target: $runs inputs in $seconds s, $((runs / seconds)) inputs/s, no finding" \
    >"build-fuzz/$target.summary"
}

# ---- Running them ------------------------------------------------------------

# Prints why the stage failed and ends the run.
fail() {
  echo "$*" >&2
  exit 1
}

# The usage line and the stages with what each does.
usage() {
  echo "usage: bash scripts/test.sh [STAGE...]"
  echo "Runs the stages named, or all of them, in this order:"
  local stage
  for stage in "${stages[@]}"; do
    printf '  %-8s %s\n' "$stage" "${stage_summary[$stage]}"
  done
}

# Whether a word names a stage.
is_stage() {
  local stage
  for stage in "${stages[@]}"; do
    [ "$1" = "$stage" ] && return 0
  done
  return 1
}

# A duration in seconds as minutes and seconds, e.g. 4m07s.
minutes_and_seconds() {
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

chosen=()
for argument in "$@"; do
  case $argument in
    -h | --help)
      usage
      exit 0
      ;;
    *)
      if ! is_stage "$argument"; then
        echo "unknown stage '$argument'; the stages are: ${stages[*]} (see --help)" >&2
        exit 2
      fi
      chosen+=("$argument")
      ;;
  esac
done

# The stages that run: those chosen, or all, in the order of the stages.
selected=()
for stage in "${stages[@]}"; do
  if [ $# -eq 0 ] || [[ " ${chosen[*]} " == *" $stage "* ]]; then
    selected+=("$stage")
  fi
done

# Whether a stage runs.
is_selected() {
  [[ " ${selected[*]} " == *" $1 "* ]]
}

declare -A stage_result stage_seconds
for stage in "${selected[@]}"; do
  stage_result[$stage]="not run"
done
current=""
current_start=0
windows_deps=""

# Ends the run: stops the background build, marks the stage that was running
# as failed, and prints the table.
finish() {
  local status=$?
  if [ -n "$windows_deps" ]; then
    kill -- -"$windows_deps" 2>/dev/null || true
  fi
  if [ -n "$current" ]; then
    stage_result[$current]=FAILED
    stage_seconds[$current]=$((SECONDS - current_start))
  fi
  echo
  echo "== Stages"
  local stage
  for stage in "${selected[@]}"; do
    local time=""
    if [ -n "${stage_seconds[$stage]+timed}" ]; then
      time=$(minutes_and_seconds "${stage_seconds[$stage]}")
    fi
    printf '  %-8s %7s  %s\n' "$stage" "$time" "${stage_result[$stage]}"
  done
  printf '  %-8s %7s\n' total "$(minutes_and_seconds "$SECONDS")"
  exit "$status"
}
trap finish EXIT

# What every stage builds with.
bash scripts/install-deps.sh

# The Windows picture libraries (cairo, pixman, libpng) cross-build in the
# background, once, when the Release stage runs before the Windows stage:
# mostly a serial configure script, it overlaps the Release stage. In a process
# group of its own, so that a failed run stops all of it.
if is_selected release && is_selected windows; then
  mkdir -p build-windows
  setsid bash scripts/build-windows-deps.sh >build-windows/deps.log 2>&1 &
  windows_deps=$!
fi

for stage in "${selected[@]}"; do
  echo "== $stage: ${stage_summary[$stage]}"
  current=$stage
  current_start=$SECONDS
  "stage_$stage"
  stage_seconds[$stage]=$((SECONDS - current_start))
  stage_result[$stage]=passed
  current=""
done
