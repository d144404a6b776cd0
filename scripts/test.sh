#!/usr/bin/env bash
# test.sh - installs what is missing, then builds and tests both platforms:
#   1. the Windows build (MinGW-w64 cross-build); its core tests run under Wine,
#   2. the Linux build with warnings as errors: unit tests, the Win32 layer on SDL's dummy
#      driver, the program end to end under Xvfb, and pavo.exe end to end under Wine,
#   3. the benchmark, once and briefly, to show it runs (its figures are not checked here).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${TEST_PACKAGES[@]}"
jobs=$(nproc)

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

# One fresh Wine prefix for this run, removed at the end.
wine_home=$(mktemp -d)
export WINEPREFIX="$wine_home/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'bash tests/e2e/wine-prefix.sh remove "$WINEPREFIX"; rm -rf "$wine_home"' EXIT
bash tests/e2e/wine-prefix.sh create "$WINEPREFIX"
ctest --preset windows

cmake --preset ci -DPAVO_WINDOWS_BUILD_DIR="$PWD/build/windows" >/dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

./build/ci/bench/pavo_bench --benchmark_min_time=0.01
