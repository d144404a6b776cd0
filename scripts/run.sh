#!/usr/bin/env bash
# run.sh - installs what is missing, builds, and starts the animation full-screen (Esc ends it).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}"

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec ./build/release/pavo
