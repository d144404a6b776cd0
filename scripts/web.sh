#!/usr/bin/env bash
# web.sh [PORT] - pavo in a browser: installs what is missing (Debian's emscripten), builds the
# page (the `web` preset) into build/web/site, and serves that folder on 127.0.0.1, at PORT or a
# free port, printing the address to open. Ctrl-C stops the server.
#
# build/web/site is the whole page (index.html, start.js, pavo.js, pavo.wasm): copy it to any
# static host. PAVO_BUILD_ONLY=1 stops after the build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${WEB_PACKAGES[@]}"

port=${1:-0}
case $port in
  '' | *[!0-9]*) echo "pavo: web.sh takes a port number, not '$port'" >&2; exit 2 ;;
esac
# Emscripten's tools run under node, and need Debian's JavaScript modules where another node
# comes first on PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)"
[ "${PAVO_BUILD_ONLY:-0}" = 1 ] && exit 0
exec node scripts/serve-site.mjs build/web/site "$port"
