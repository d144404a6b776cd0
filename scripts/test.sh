#!/usr/bin/env bash
# test.sh - installs what is missing, then builds and tests everything:
#   1. the Windows build (MinGW-w64 cross-build): its core tests under Wine, and its zip,
#   2. the Linux build with warnings as errors: unit tests, the Win32 layer on SDL's dummy
#      driver, the program end to end under Xvfb, pavo.exe end to end and in a key storm under
#      Wine, and the .deb,
#   3. the sanitizer build (AddressSanitizer with its leak check, UndefinedBehaviorSanitizer):
#      every test again, long headless runs and a soak with a key storm,
#   4. the line routine's fuzz target for a minute (PAVO_FUZZ_SECONDS to change),
#   5. the benchmark, once and briefly, to show it runs (its figures are not checked here).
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

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

cmake --preset fuzz -DPAVO_FUZZ_SECONDS="${PAVO_FUZZ_SECONDS:-60}" >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz

./build/ci/bench/pavo_bench --benchmark_min_time=0.01
