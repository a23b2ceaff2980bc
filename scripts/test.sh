#!/usr/bin/env bash
# Builds Tondel and runs every test: the formatting check, the unit, scenario and end-to-end
# tests with warnings as errors, clang-tidy over src/, a short run of each fuzz target when
# clang is present, a build without the optional libraries, and the tests again under the
# address and undefined-behaviour sanitizers.
# TONDEL_JOBS sets how many jobs build and test at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
jobs=${TONDEL_JOBS:-$(nproc)}

# Every C++ file as .clang-format lays it out.
find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror

cmake -S . -B build -G Ninja -DTONDEL_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# clang-tidy reads the build's compile commands. It takes a few CPU-minutes, so it runs in
# the background beside the fuzz runs, which keep only one core busy.
tidy_jobs=$((jobs > 1 ? jobs - 1 : 1))
# The compile commands are GCC's: clang does not know some of its warning options.
run-clang-tidy -p build -j "$tidy_jobs" -quiet -extra-arg=-Wno-unknown-warning-option "$PWD/src/" \
  >build/clang-tidy.log 2>&1 &
tidy=$!

# A build without the optional libraries, optimised as the README builds it (GCC warns of
# more at -O3): built beside the fuzz runs, which are timed, then checked below.
(cmake -S . -B build-bare -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONDEL_WERROR=ON \
  -DTONDEL_TESTS=OFF -DTONDEL_BENCH=OFF \
  -DTONDEL_WITH_PULSE=OFF -DTONDEL_WITH_ALSA=OFF -DTONDEL_WITH_CDIO=OFF -DTONDEL_WITH_TINFO=OFF -DTONDEL_WITH_DISCID=OFF -DTONDEL_WITH_CURL=OFF \
  -DTONDEL_WITH_SYSTEMD=OFF \
  && cmake --build build-bare -j "$jobs" --target tondel) >build/bare.log 2>&1 &
bare=$!

if command -v clang++ >/dev/null; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTONDEL_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j "$jobs"
  for target in build-fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    echo "fuzzing $(basename "$target") for ${TONDEL_FUZZ_SECONDS:-20} s"
    "$target" -max_total_time="${TONDEL_FUZZ_SECONDS:-20}" -print_final_stats=0 2>&1 | tail -n 2
  done
fi

# It still builds, says at configure time what it leaves out, names only what it has in
# --version, plays the built-in demo disc, and says that it reads no NRG images and reaches
# no hardware drive.
if ! wait "$bare" || ! grep -q 'libpulse: left out' build/bare.log; then
  cat build/bare.log
  echo "the build without optional libraries failed (see above, or build/bare.log)" >&2
  exit 1
fi
bare_version=$(build-bare/tondel --version)
if [[ $bare_version != *"(sound: file none;"* ]]; then
  echo "the build without optional libraries says: $bare_version" >&2
  exit 1
fi
bash tests/e2e/play.sh build-bare/tondel
bash tests/e2e/nrg_image.sh build-bare/tondel
bash tests/e2e/hardware_drive.sh build-bare/tondel

if ! wait "$tidy"; then
  grep -v 'warnings generated' build/clang-tidy.log
  echo "clang-tidy found problems (see above, or build/clang-tidy.log)" >&2
  exit 1
fi
echo "clang-tidy: no findings"

cmake -S . -B build-asan -G Ninja -DTONDEL_WERROR=ON -DTONDEL_SANITIZE=ON -DTONDEL_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
