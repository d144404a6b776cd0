#!/usr/bin/env bash
# test.sh - installs what is missing, builds everything with warnings as errors, runs every test,
# then runs the benchmark once briefly to show it works (its figures are not checked here).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${TEST_PACKAGES[@]}"

cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(nproc)"
ctest --preset ci -j "$(nproc)"
./build/ci/bench/pavo_bench --benchmark_min_time=0.01
