#!/usr/bin/env bash
# wine-prefix.sh create|remove DIR - a Wine prefix for running the Windows build headless.
#
# create: boots a fresh 64-bit prefix in DIR with the settings a test run needs (windows not
# handed to a window manager, no crash dialog that would wait for a click), then stops Wine's
# background processes, so that each program starts them afresh on its own display.
# remove: stops Wine's processes for the prefix and deletes it.
set -euo pipefail
action=$1
export WINEPREFIX=$2 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "$action" in
  create)
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    # Wine's background processes keep stdout and stderr open: send them nowhere.
    env -u DISPLAY wineboot --init >/dev/null 2>&1 </dev/null
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    ;;
  remove)
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    ;;
  *)
    echo "usage: wine-prefix.sh create|remove DIR" >&2
    exit 2
    ;;
esac
