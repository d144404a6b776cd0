#!/usr/bin/env bash
# live.sh [PAVO] - what the running program costs, measured from outside with public tools.
#
# Starts its own Xvfb (LIVE_SIZE, 1920x1080 unless set; 24-bit), runs pavo in it and prints:
#   - the time from starting the process to its window being on screen
#   - CPU used per second of wall time while animating and while paused (/proc/PID/schedstat,
#     which counts nanoseconds), by pavo and by the X server serving it, and the wake-ups of
#     each while paused (context switches): what a user pays is the two together
#   - resident memory after start and at the end, against the frame buffer's size
#   - heap allocations made while animating, under valgrind (when installed): 0 means nothing
#     is allocated per frame
# It needs Xvfb and xdotool; run it on an otherwise quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."
PAVO=${1:-build/release/pavo}
SIZE=${LIVE_SIZE:-1920x1080}
WIDTH=${SIZE%x*}
HEIGHT=${SIZE#*x}
SECONDS_EACH=${LIVE_SECONDS:-10}
export DBUS_SESSION_BUS_ADDRESS=disabled:
unset SDL_VIDEODRIVER

[ -x "$PAVO" ] || { echo "live.sh: no program at $PAVO (build it first)" >&2; exit 2; }

exec 3< <(Xvfb -displayfd 1 -screen 0 ${WIDTH}x${HEIGHT}x24 -nolisten tcp -noreset 2>/dev/null)
XVFB_PID=$!
read -r DISPLAY_NUMBER <&3
# The X server itself, whose CPU is counted too (bash may have run it in a subshell of its own).
[ "$(cat /proc/"$XVFB_PID"/comm 2>/dev/null)" = Xvfb ] || XVFB_PID=$(pgrep -P "$XVFB_PID" -x Xvfb)
export DISPLAY=":$DISPLAY_NUMBER"
PAVO_PID=
cleanup() {
  [ -n "$PAVO_PID" ] && kill "$PAVO_PID" 2>/dev/null || true
  kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

now_ns() { date +%s%N; }
cpu_ns() {  # CPU time of every thread of the process, in nanoseconds
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do total=$((total + $(cut -d' ' -f1 "$t"))); done
  echo "$total"
}
switches() { awk '/^(non)?voluntary_ctxt_switches/ {n += $2} END {print n}' /proc/"$1"/status; }
rss_kib() { awk '/^VmRSS/ {print $2}' /proc/"$1"/status; }

# Start-up: from launching the process to its window being mapped (first frame painted).
start=$(now_ns)
"$PAVO" & PAVO_PID=$!
# (xdotool's own --sync waits half a second between looks: poll instead.)
until xdotool search --onlyvisible --class PavoClass >/dev/null 2>&1; do :; done
shown=$(now_ns)
echo "first frame on screen: $(( (shown - start) / 1000000 )) ms after start"
sleep 1
rss_start=$(rss_kib "$PAVO_PID")

measure() {  # CPU % of one core and wake-ups per second over SECONDS_EACH: pavo, the server, both
  local c0 s0 x0 y0 t0 c1 s1 x1 y1 t1
  c0=$(cpu_ns "$PAVO_PID"); s0=$(switches "$PAVO_PID"); x0=$(cpu_ns "$XVFB_PID"); y0=$(switches "$XVFB_PID")
  t0=$(now_ns)
  sleep "$SECONDS_EACH"
  c1=$(cpu_ns "$PAVO_PID"); s1=$(switches "$PAVO_PID"); x1=$(cpu_ns "$XVFB_PID"); y1=$(switches "$XVFB_PID")
  t1=$(now_ns)
  awk -v c=$((c1 - c0)) -v x=$((x1 - x0)) -v t=$((t1 - t0)) -v s=$((s1 - s0)) -v y=$((y1 - y0)) \
    'BEGIN {printf "pavo %.3f %%, X server %.3f %%, together %.3f %% of one core; %.1f and %.1f wake-ups/s",
            100 * c / t, 100 * x / t, 100 * (c + x) / t, s / (t / 1e9), y / (t / 1e9)}'
}

echo "animating at ${WIDTH}x${HEIGHT}: $(measure)"
xdotool key Pause
sleep 0.5
echo "paused:                   $(measure)"
xdotool key Pause
sleep "$SECONDS_EACH"
rss_end=$(rss_kib "$PAVO_PID")
frame_kib=$(( (WIDTH * 3 + 3) / 4 * 4 * HEIGHT / 1024 ))
echo "resident memory: $rss_start KiB after start, $rss_end KiB after $((3 * SECONDS_EACH)) s" \
     "(frame buffer $frame_kib KiB, limit $((frame_kib + 24 * 1024)) KiB)"
xdotool key Escape
wait "$PAVO_PID" && echo "exit status 0" || echo "exit status $?"
PAVO_PID=

if command -v valgrind >/dev/null; then
  # Heap allocations while animating: the counts of a short and a long run under valgrind differ
  # only by what the extra seconds of frames allocated.
  allocs_for() {
    local log
    log=$(mktemp)
    valgrind --tool=memcheck --log-file="$log" "$PAVO" & local pid=$!
    sleep "$1"
    kill -TERM "$pid"
    wait "$pid" || true
    sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p' "$log" | tr -d ,
    rm -f "$log"
  }
  short=$(allocs_for 4)
  long=$(allocs_for 12)
  echo "heap allocations under valgrind: $short in 4 s, $long in 12 s:" \
       "$((long - short)) made by 8 s of animation"
fi
