#!/usr/bin/env bash
# long_run.sh TOOL WxH FRAME HASH - a long headless run of the frame export: every frame up to
# FRAME is composed, and the run must leave what it always has. The last frame's pixels hash to
# HASH (the frames are defined to the pixel, so the hash of frame FRAME never changes), and the
# tool's resident memory stays flat from its first second of work to its end.
set -euo pipefail
tool=$1 size=$2 frame=$3 expected=$4
out=$(mktemp)
trap 'rm -f "$out"' EXIT

"$tool" --size "$size" --frames "$frame" --hashes > "$out" &
pid=$!
# "After a second" is a second of the tool's own CPU time, not of the clock: on a busy machine
# (the other tests run beside it) a second of the clock can end before the tool has touched all
# of its buffers, and their pages would look like growth.
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat" 2> /dev/null || echo 0; }
first=0 peak=0
while kill -0 "$pid" 2> /dev/null; do
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2> /dev/null || true)
    if [ -n "$rss" ]; then
        if [ "$first" -eq 0 ] && [ "$(cpu_ticks)" -ge "$ticks" ]; then first=$rss; fi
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
    echo "resident memory grew from $first KiB after a second of work to $peak KiB" >&2
    exit 1
fi
echo "frame $frame at $size: $expected; resident memory $first KiB after a second of work, at most $peak KiB"
