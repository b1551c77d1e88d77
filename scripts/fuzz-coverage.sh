#!/usr/bin/env bash
# Which lines of the library the committed fuzz corpora reach: builds the fuzz
# targets and the module with clang's source-based coverage, runs each target
# once over fuzz/corpus/<target> (no fuzzing), and prints the table for src/.
# With --show, also prints every line of src/ with its count.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh clang libclang-rt-14-dev llvm-14

build=build-coverage
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S . -B $build -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags" \
  -DKORVALIN_FUZZ=ON -DKORVALIN_BUILD_TESTS=OFF -DKORVALIN_BUILD_BENCHMARKS=OFF >/dev/null
# The fuzz targets, as fuzz/CMakeLists.txt lists them (fuzz_<name>).
mapfile -t targets < <(sed 's/^fuzz_//' $build/fuzz/targets.txt)
cmake --build $build -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

profiles=$build/profiles
rm -rf $profiles
mkdir -p $profiles
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in "${targets[@]}"; do
  # %p: one profile per process; %m: the fresh copies of the module that
  # fuzz_table_files loads and unloads again merge into one profile each.
  LLVM_PROFILE_FILE="$PWD/$profiles/$target-%p-%m.profraw" TMPDIR="$scratch" \
    $build/fuzz/fuzz_$target -runs=0 fuzz/corpus/$target >$build/fuzz_$target.coverage.log 2>&1
done
llvm-profdata-14 merge -sparse $profiles/*.profraw -o $build/corpora.profdata

objects=("$build/Korvalin_48207.so")
for target in "${targets[@]}"; do objects+=(-object "$build/fuzz/fuzz_$target"); done
llvm-cov-14 report "${objects[@]}" -instr-profile=$build/corpora.profdata "$PWD/src"
if [ "${1:-}" = "--show" ]; then
  llvm-cov-14 show "${objects[@]}" -instr-profile=$build/corpora.profdata "$PWD/src"
fi
