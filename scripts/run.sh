#!/usr/bin/env bash
# run.sh - installs what is missing, builds the program (only it: not the tests or the
# benchmark), and starts the animation full-screen (Esc ends it).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}"

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target pavo
exec ./build/release/pavo
