#!/usr/bin/env bash
# zip-test.sh BUILD_DIR - builds the Windows zip from a Windows build tree and checks that it
# holds the executables (pavo.exe, its screensaver pavo.scr, pavo-frames.exe) and the readme,
# and that the executables need no MinGW DLL.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "zip-test: $*" >&2; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$work/out" >/dev/null)
zip=$(ls "$work"/out/pavo-*-windows-x86_64.zip 2>/dev/null | head -n 1)
[ -n "$zip" ] || fail "cpack made no pavo-*-windows-x86_64.zip"
listing=$(cmake -E tar tf "$zip")
for file in pavo.exe pavo.scr pavo-frames.exe README.txt LICENSE.txt; do
  grep -q "/$file\$" <<<"$listing" || fail "the zip lacks $file"
done
echo "package: $(basename "$zip") ($(du -k "$zip" | cut -f1) KiB): $(tr '\n' ' ' <<<"$listing")"
(cd "$work" && cmake -E tar xf "$zip")
grep -q PerMonitorV2 "$work"/pavo-*/pavo.exe || fail "pavo.exe carries no DPI-aware manifest"
# The screensaver is the program under another name, stripped like it.
cmp -s "$work"/pavo-*/pavo.exe "$work"/pavo-*/pavo.scr || fail "pavo.scr is not pavo.exe as shipped"
for exe in "$work"/pavo-*/pavo.exe "$work"/pavo-*/pavo.scr "$work"/pavo-*/pavo-frames.exe; do
  if x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug_'; then
    fail "$(basename "$exe") is not stripped"
  fi
done
for exe in "$work"/pavo-*/pavo.exe "$work"/pavo-*/pavo-frames.exe; do
  if x86_64-w64-mingw32-objdump -p "$exe" | grep -i 'DLL Name' | grep -qiv -E 'kernel32|user32|gdi32|winmm|msvcrt|advapi32|comctl32|shell32|ole32'; then
    fail "$(basename "$exe") needs a DLL that Windows does not ship"
  fi
done
