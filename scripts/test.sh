#!/usr/bin/env bash
# test.sh - installs what is missing, then builds and tests everything, in stages:
#   windows     the MinGW-w64 cross-build: its core tests under Wine, and its zip,
#   linux       the build with warnings as errors: unit tests, the Win32 layer on its
#               off-screen display, the program end to end under Xvfb, sway and the real
#               screensavers, pavo.exe end to end and in a key storm under Wine, and the .deb,
#   browsers    the page (Emscripten) in headless Chromium and Firefox through puppeteer-core
#               (pinned in tests/web/package-lock.json): frames exact against the linux
#               stage's pavo-frames, the keys, the query, no request beyond the local server,
#   sanitizers  AddressSanitizer with its leak check and UndefinedBehaviorSanitizer: every test
#               again, long headless runs and a soak with a key storm,
#   fuzz        the line routine's fuzz target for a minute (PAVO_FUZZ_SECONDS to change),
#   benchmark   once and briefly, to show it runs (its figures are not checked here).
# Every stage runs even when an earlier one failed, unless it needs what that one built; the
# last lines say how each stage ended, and the status is 1 when any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
jobs=$(nproc)

declare -a stage_names=() stage_results=()

# run_stage NAME FUNCTION: runs FUNCTION in a shell of its own that stops at its first failure
# (not tested with || or if, which would turn that off).
run_stage() {
  local name=$1 status=0
  echo "=== stage $name" >&2
  (set -euo pipefail; "$2")
  status=$?
  stage_names+=("$name")
  if [ "$status" -eq 0 ]; then stage_results+=("passed"); else stage_results+=("failed (status $status)"); fi
  return "$status"
}

skip_stage() {
  stage_names+=("$1")
  stage_results+=("skipped: $2")
}

windows_stage() {
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$jobs"
  ctest --preset windows
}

linux_stage() {
  cmake --preset ci -DPAVO_WINDOWS_BUILD_DIR="$PWD/build/windows" >/dev/null
  cmake --build --preset ci -j "$jobs"
  ctest --preset ci -j "$jobs"
}

browser_stage() {
  # Emscripten's tools run under node, and need Debian's JavaScript modules where another node
  # comes first on PATH.
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  cmake --preset web >/dev/null
  cmake --build --preset web -j "$jobs"
  # Debian's npm, only where the nodejs installed has none of its own (NodeSource's does, and
  # Debian's npm package cannot go beside it).
  command -v npm >/dev/null || bash scripts/ensure-packages.sh npm
  npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
  PAVO_SITE="$PWD/build/web/site" PAVO_FRAMES="$PWD/build/ci/pavo-frames" node --test tests/web/pavo_web_test.mjs
}

sanitizer_stage() {
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$jobs"
  ctest --preset asan -j "$jobs"
}

fuzz_stage() {
  cmake --preset fuzz -DPAVO_FUZZ_SECONDS="${PAVO_FUZZ_SECONDS:-60}" >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  ctest --preset fuzz
}

benchmark_stage() { ./build/ci/bench/pavo_bench --benchmark_min_time=0.01; }

if ! bash scripts/ensure-packages.sh "${TEST_PACKAGES[@]}"; then
  for stage in windows linux browsers sanitizers fuzz benchmark; do skip_stage "$stage" "the packages could not be installed"; done
else
  # One fresh Wine prefix for this run, for the Windows build's tests and the Linux build's
  # tests of pavo.exe, removed at the end.
  wine_home=$(mktemp -d)
  export WINEPREFIX="$wine_home/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  trap 'bash tests/e2e/wine-prefix.sh remove "$WINEPREFIX"; rm -rf "$wine_home"' EXIT
  if bash tests/e2e/wine-prefix.sh create "$WINEPREFIX"; then
    run_stage windows windows_stage
  else
    skip_stage windows "no Wine prefix could be made"
  fi
  run_stage linux linux_stage
  if [ -x build/ci/pavo-frames ]; then
    run_stage browsers browser_stage
  else
    skip_stage browsers "the linux stage built no pavo-frames to compare with"
  fi
  run_stage sanitizers sanitizer_stage
  run_stage fuzz fuzz_stage
  if [ -x build/ci/bench/pavo_bench ]; then
    run_stage benchmark benchmark_stage
  else
    skip_stage benchmark "the linux stage built no benchmark"
  fi
fi

failed=0
echo "=== how each stage ended"
for i in "${!stage_names[@]}"; do
  printf '%-11s %s\n' "${stage_names[$i]}" "${stage_results[$i]}"
  case "${stage_results[$i]}" in passed) ;; *) failed=1 ;; esac
done
exit "$failed"
