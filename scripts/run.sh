#!/usr/bin/env bash
# run.sh - installs what is missing, builds, and exports the first frames of the animation to
# ./frames as BMP files (the full-screen program itself comes with the window host).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}"

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
./build/release/pavo-frames --size 1024x768 --frames 1-3 --out frames
echo "wrote frames/frame-000001.bmp to frames/frame-000003.bmp"
