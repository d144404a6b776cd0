#!/usr/bin/env bash
# deb-test.sh BUILD_DIR - builds the .deb from a build tree and checks it as a user would get it:
# its dependencies, its files, and the programs run from a fresh root it is unpacked into. When
# CI runs as root it also installs the package on the machine with apt-get and runs it from there.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "deb-test: $*" >&2; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/pavo_*_amd64.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no pavo_*_amd64.deb"
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for library in libsdl2-2.0-0 libc6 libstdc++6; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library"
done

root="$work/root"
dpkg -x "$deb" "$root"
for file in usr/bin/pavo usr/bin/pavo-frames usr/share/applications/pavo.desktop \
            usr/share/icons/hicolor/scalable/apps/pavo.svg usr/share/man/man6/pavo.6.gz \
            usr/share/man/man1/pavo-frames.1.gz usr/share/doc/pavo/copyright \
            usr/share/doc/pavo/changelog.gz usr/share/metainfo/io.github.pavo.metainfo.xml; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
grep -q '^Terminal=false' "$root/usr/share/applications/pavo.desktop" || fail "desktop entry wants a terminal"
grep -q '^License: Expat' "$root/usr/share/doc/pavo/copyright" || fail "the copyright file names no licence"

# The ecosystems' own checks, every error and warning a failure.
if ! report=$(lintian --fail-on error,warning "$deb" 2>&1); then
  echo "$report" >&2
  fail "lintian reports errors or warnings"
fi
# Built as Debian builds its packages: no hardening tag, not even among the informational ones.
if hardening=$(lintian -I "$deb" 2>&1 | grep 'hardening-'); then
  echo "$hardening" >&2
  fail "the binaries lack the hardening Debian expects"
fi
desktop-file-validate "$root/usr/share/applications/pavo.desktop" || fail "desktop-file-validate refuses pavo.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/io.github.pavo.metainfo.xml" ||
  fail "appstreamcli refuses the metainfo"
echo "lintian, desktop-file-validate and appstreamcli: clean"

# The screensaver: the hack where XScreenSaver looks for it, its description, and the entry the
# GNOME-family savers list.
hack="$root/usr/libexec/xscreensaver/pavo"
[ -L "$hack" ] || fail "the package lacks /usr/libexec/xscreensaver/pavo"
[ "$(readlink -f "$hack")" = "$(readlink -f "$root/usr/bin/pavo")" ] || fail "the hack is not pavo"
config="$root/usr/share/xscreensaver/config/pavo.xml"
[ -f "$config" ] || fail "the package lacks /usr/share/xscreensaver/config/pavo.xml"
xmllint --noout "$config" || fail "pavo.xml is not well-formed XML"
grep -q '<command arg="--root"/>' "$config" || fail "pavo.xml does not run pavo --root"
saver="$root/usr/share/applications/screensavers/pavo.desktop"
[ -f "$saver" ] || fail "the package lacks /usr/share/applications/screensavers/pavo.desktop"
desktop-file-validate "$saver" || fail "desktop-file-validate refuses the screensaver entry"
grep -q '^Exec=pavo --root$' "$saver" || fail "the screensaver entry does not run pavo --root"
# MATE neither lists nor runs an entry that is hidden.
! grep -q '^NoDisplay=' "$saver" || fail "the screensaver entry is hidden (NoDisplay), so MATE cannot find it"
"$hack" --help | grep -q -- '--root' || fail "the hack's --help says nothing of --root"
echo "screensaver files: the hack, pavo.xml and the screensaver entry are in place and valid"

check_frames() {  # PAVO_FRAMES: its help works and a short export writes what it should
  "$1" --help | grep -q -- '--frames' || fail "$1 --help says nothing of --frames"
  "$1" --size 64x48 --frames 1-3 --out "$work/frames" >/dev/null
  [ "$(ls "$work/frames" | wc -l)" -eq 3 ] || fail "$1 did not write three frames"
  rm -rf "$work/frames"
}
check_frames "$root/usr/bin/pavo-frames"
echo "ran pavo-frames from the unpacked root"

if [ "${CI:-}" = "true" ] && [ "$(id -u)" -eq 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
  check_frames /usr/bin/pavo-frames
  man -w pavo >/dev/null || fail "man pavo finds no page"
  man -w pavo-frames >/dev/null || fail "man pavo-frames finds no page"
  # The installed program, on a display of its own: it must run until asked to stop, then end
  # with status 0.
  exec 3< <(Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp 2>/dev/null)
  xvfb=$!
  read -r display <&3
  DISPLAY=":$display" DBUS_SESSION_BUS_ADDRESS=disabled: /usr/bin/pavo & pavo=$!
  sleep 1
  kill -0 "$pavo" 2>/dev/null || fail "the installed pavo did not keep running"
  kill -TERM "$pavo"
  status=0
  wait "$pavo" || status=$?
  kill "$xvfb" 2>/dev/null || true
  [ "$status" -eq 0 ] || fail "the installed pavo ended with status $status on SIGTERM"
  echo "installed with apt-get; pavo and pavo-frames run and man pavo works"
fi
