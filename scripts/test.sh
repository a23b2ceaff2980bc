#!/usr/bin/env bash
# Builds Tondel and runs every test: the unit, scenario and end-to-end tests with warnings
# as errors, the same tests under the address and undefined-behaviour sanitizers, and a
# short run of each fuzz target when clang is present.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
jobs=$(nproc)

cmake -S . -B build -G Ninja -DTONDEL_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

if command -v clang++ >/dev/null; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTONDEL_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j "$jobs"
  for target in build-fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    echo "fuzzing $(basename "$target") for ${TONDEL_FUZZ_SECONDS:-20} s"
    "$target" -max_total_time="${TONDEL_FUZZ_SECONDS:-20}" -print_final_stats=0 2>&1 | tail -n 2
  done
fi

cmake -S . -B build-asan -G Ninja -DTONDEL_WERROR=ON -DTONDEL_SANITIZE=ON -DTONDEL_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
