#!/usr/bin/env bash
# long_run.sh TOOL WxH FRAME HASH - a long headless run of the frame export: every frame up to
# FRAME is composed, and the run must leave what it always has. The last frame's pixels hash to
# HASH (the frames are defined to the pixel, so the hash of frame FRAME never changes), and the
# tool's resident memory stays flat from its first second to its end.
set -euo pipefail
tool=$1 size=$2 frame=$3 expected=$4
out=$(mktemp)
trap 'rm -f "$out"' EXIT

"$tool" --size "$size" --frames "$frame" --hashes > "$out" &
pid=$!
# Microseconds: $SECONDS counts whole seconds, so "a second later" by it can come at once.
now() { local t=${EPOCHREALTIME//[.,]/}; echo "$((10#$t))"; }
first=0 peak=0 started=$(now)
while kill -0 "$pid" 2> /dev/null; do
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2> /dev/null || true)
    if [ -n "$rss" ]; then
        if [ "$first" -eq 0 ] && [ $(($(now) - started)) -ge 1000000 ]; then first=$rss; fi
        if [ "$rss" -gt "$peak" ]; then peak=$rss; fi
    fi
    sleep 0.2
done
wait "$pid"

line=$(cat "$out")
want=$(printf 'frame-%06d %s' "$frame" "$expected")
if [ "$line" != "$want" ]; then
    echo "frame $frame at $size: got '$line', want '$want'" >&2
    exit 1
fi
# A few pages more for the sanitizer's bookkeeping; a frame buffer more would be a leak per frame.
if [ "$first" -gt 0 ] && [ "$peak" -gt $((first + 2048)) ]; then
    echo "resident memory grew from $first KiB after a second to $peak KiB" >&2
    exit 1
fi
echo "frame $frame at $size: $expected; resident memory $first KiB after a second, at most $peak KiB"
