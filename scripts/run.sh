#!/usr/bin/env bash
# run.sh - installs what is missing, builds the programs and what installing them takes (not the
# tests or the benchmark), and starts the animation full-screen (Esc ends it).
#
# The programs are then build/release/pavo and build/release/pavo-frames, to run again without
# building, and `cmake --install build/release --prefix DIR` installs them. PAVO_BUILD_ONLY=1
# stops after the build; PAVO_BUILD_DIR builds in another folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}"

build=${PAVO_BUILD_DIR:-build/release}
cmake --preset release -B "$build" >/dev/null
# Everything `cmake --install` copies: the two programs and the compressed manual pages.
cmake --build "$build" -j "$(nproc)" --target pavo pavo-frames pavo_compressed_docs
[ "${PAVO_BUILD_ONLY:-0}" = 1 ] && exit 0
exec "$build/pavo"
