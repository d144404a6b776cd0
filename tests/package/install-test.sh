#!/usr/bin/env bash
# install-test.sh - the README's install from the build, after its run command: run.sh builds
# in a folder of this test's, `cmake --install` puts it under a prefix of this test's, and the
# installed programs run, the XScreenSaver hack through its link.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install-test: $*" >&2; exit 1; }

PAVO_BUILD_ONLY=1 PAVO_BUILD_DIR="$work/build" bash "$source/scripts/run.sh" >"$work/build.log" 2>&1 ||
  { tail -n 20 "$work/build.log" >&2; fail "run.sh could not build"; }
# Nothing in the build folder points at what is not there.
if dangling=$(find "$work/build" -xtype l | grep .); then fail "dangling links in the build: $dangling"; fi
cmake --install "$work/build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed after run.sh"; }
for file in bin/pavo bin/pavo-frames share/man/man6/pavo.6.gz share/man/man1/pavo-frames.1.gz \
            share/xscreensaver/config/pavo.xml share/applications/screensavers/pavo.desktop; do
  [ -f "$work/prefix/$file" ] || fail "the install lacks $file"
done
hack="$work/prefix/libexec/xscreensaver/pavo"
[ -L "$hack" ] || fail "the install has no link libexec/xscreensaver/pavo"
[ "$(readlink -f "$hack")" = "$(readlink -f "$work/prefix/bin/pavo")" ] || fail "the hack's link points at $(readlink "$hack")"
"$hack" --version | grep -q '^pavo ' || fail "the hack does not run"
"$work/prefix/bin/pavo-frames" --size 8x8 --frames 1-1 --hashes | grep -q . || fail "pavo-frames does not run"
echo "install-test: run.sh, then cmake --install, gives programs that run"
