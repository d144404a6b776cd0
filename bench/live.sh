#!/usr/bin/env bash
# live.sh [PAVO] - what the running program costs, measured from outside with public tools.
#
# Starts its own display server and runs pavo in it: Xvfb (LIVE_DISPLAY=x11, the default;
# 24-bit), or sway headless (LIVE_DISPLAY=wayland, at LIVE_SCALE, 1 unless set; run as nobody
# when this runs as root, since sway refuses root). The screen is LIVE_SIZE device pixels,
# 1920x1080 unless set. It prints:
#   - the time from starting the process to its window being on screen, and on X to the first
#     picture in it
#   - on X, the pictures actually shown a second (bench/live_probe, through the DAMAGE extension),
#     and what each costs pavo and the server: in microseconds, and as multiples of the time the
#     literal steps take to compose one frame of the same size and of one memset of the frame
#     buffer, both timed in the same run, so that figures compare across machines (on Wayland,
#     where the probe cannot count pictures, per timer tick at 50 a second)
#   - CPU used per second of wall time while animating, while paused and while nobody can see
#     the window (on X under a window over the whole screen, on Wayland on a workspace not
#     shown), by pavo and by the display server serving it (/proc/PID/schedstat, which counts
#     nanoseconds), and the wake-ups of each (context switches): what a user pays is the two
#     together
#   - resident memory after start and at the end, against the frame buffer's and the window
#     image's size
#   - heap allocations made while animating, under valgrind (when installed; LIVE_VALGRIND=0 skips it): 0 means nothing
#     is allocated per frame
# It needs Xvfb and xdotool, or sway, swaymsg, jq and wtype; run it on an otherwise quiet machine.
#
# LIVE_DISPLAY=both runs the two side by side, LIVE_ROUNDS times each (3 unless set), taking
# turns, and prints for each display the median and the range of pavo's CPU per frame, the
# display server's, both together, and pavo's resident memory at the end, then Wayland's over
# X11's.
set -euo pipefail
cd "$(dirname "$0")/.."
PAVO=${1:-build/release/pavo}

if [ "${LIVE_DISPLAY:-}" = both ]; then
  ROUNDS=${LIVE_ROUNDS:-3}
  LOG=$(mktemp /tmp/pavo-live-both-XXXXXX)
  trap 'rm -f "$LOG"' EXIT
  for ((round = 1; round <= ROUNDS; round++)); do
    for kind in x11 wayland; do
      # One line per round and display: pavo's and the server's microseconds a frame, pavo's KiB.
      LIVE_DISPLAY=$kind LIVE_VALGRIND=0 bash "$0" "$PAVO" | awk -v kind="$kind" '
        /per frame:/ { for (i = 1; i <= NF; i++) if ($i == "us") { us[++n] = $(i - 1) } }
        /resident memory:/ { kib = $7 }
        END { print kind, us[1], us[2], us[1] + us[2], kib }' >> "$LOG"
    done
  done
  awk -v rounds="$ROUNDS" '
    function median(kind, field,   n, i, j, t, v) {
      n = 0
      for (i = 1; i <= lines; i++) if (k[i] == kind) v[++n] = f[i, field]
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      low[kind, field] = v[1]; high[kind, field] = v[n]
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { lines++; k[lines] = $1; for (i = 2; i <= 5; i++) f[lines, i] = $i }
    END {
      split("pavo us/frame,server us/frame,together us/frame,pavo KiB resident", name, ",")
      for (field = 2; field <= 5; field++) {
        x = median("x11", field); w = median("wayland", field)
        printf "%-24s x11 %8.0f (%.0f to %.0f)   wayland %8.0f (%.0f to %.0f)   wayland/x11 %.2f\n",
               name[field - 1], x, low["x11", field], high["x11", field], w, low["wayland", field],
               high["wayland", field], (x > 0 ? w / x : 0)
      }
      printf "(medians of %d rounds, ranges in brackets)\n", rounds
    }' "$LOG"
  exit 0
fi
SIZE=${LIVE_SIZE:-1920x1080}
WIDTH=${SIZE%x*}
HEIGHT=${SIZE#*x}
KIND=${LIVE_DISPLAY:-x11}
SCALE=${LIVE_SCALE:-1}
SECONDS_EACH=${LIVE_SECONDS:-10}
export DBUS_SESSION_BUS_ADDRESS=disabled:
unset SDL_VIDEODRIVER

[ -x "$PAVO" ] || { echo "live.sh: no program at $PAVO (build it first)" >&2; exit 2; }
# The X-side probe (pictures shown, the memset yardstick), built beside the benchmark.
PROBE=${LIVE_PROBE:-$(dirname "$PAVO")/bench/live_probe}
[ -x "$PROBE" ] || PROBE=
MEMSET_NS=
LITERAL_NS=
[ -n "$PROBE" ] && MEMSET_NS=$("$PROBE" memset "$SIZE") && LITERAL_NS=$("$PROBE" literal "$SIZE")
[ -n "$LITERAL_NS" ] && echo "the literal steps: $((LITERAL_NS / 1000)) us a frame at $SIZE; a memset of the frame buffer: $((MEMSET_NS / 1000)) us"

PAVO_PID=
SERVER_PID=
RUNTIME_DIR=
RUNTIME_FILES=$(mktemp -d /tmp/pavo-live-files-XXXXXX)
cleanup() {
  [ -n "$PAVO_PID" ] && kill "$PAVO_PID" 2>/dev/null || true
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
  [ -n "$RUNTIME_DIR" ] && rm -rf "$RUNTIME_DIR"
  rm -rf "$RUNTIME_FILES"
}
trap cleanup EXIT

case "$KIND" in
  x11)
    exec 3< <(Xvfb -displayfd 1 -screen 0 ${WIDTH}x${HEIGHT}x24 -nolisten tcp -noreset 2>/dev/null)
    SERVER_PID=$!
    read -r DISPLAY_NUMBER <&3
    # The X server itself, whose CPU is counted too (bash may have run it in a subshell).
    [ "$(cat /proc/"$SERVER_PID"/comm 2>/dev/null)" = Xvfb ] || SERVER_PID=$(pgrep -P "$SERVER_PID" -x Xvfb)
    export DISPLAY=":$DISPLAY_NUMBER"
    unset WAYLAND_DISPLAY
    SERVER_NAME="X server"
    PICTURES=1
    press() { xdotool key "$@"; }
    # A window over the whole screen for longer than a measure (the probe's), and its end.
    hide() { "$PROBE" cover $((SECONDS_EACH + 2)) & HIDER_PID=$!; }
    unhide() { kill "$HIDER_PID"; wait "$HIDER_PID" 2>/dev/null || true; }
    # (xdotool's own --sync waits half a second between looks: poll instead.)
    window_shown() { xdotool search --onlyvisible --class PavoClass >/dev/null 2>&1; }
    ;;
  wayland)
    RUNTIME_DIR=$(mktemp -d /tmp/pavo-live-XXXXXX)
    printf 'xwayland disable\ndefault_border none\noutput HEADLESS-1 mode %s position 0 0 scale %s\n' \
      "$SIZE" "$SCALE" > "$RUNTIME_DIR/config"
    as_user=()
    if [ "$(id -u)" = 0 ]; then
      chown 65534:65534 "$RUNTIME_DIR"
      as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$RUNTIME_DIR" XDG_RUNTIME_DIR="$RUNTIME_DIR" \
      WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
      sway -c "$RUNTIME_DIR/config" >/dev/null 2>&1 &
    SERVER_PID=$!
    export XDG_RUNTIME_DIR="$RUNTIME_DIR"
    until SWAYSOCK=$(ls "$RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null) && [ -S "$RUNTIME_DIR/wayland-1" ]; do
      sleep 0.05
    done
    export SWAYSOCK WAYLAND_DISPLAY=wayland-1
    until [ "$(swaymsg -r -t get_outputs | jq -r '.[0].current_mode.width')" = "$WIDTH" ]; do sleep 0.05; done
    unset DISPLAY
    SERVER_NAME="compositor"
    PICTURES=  # the probe speaks X only
    # A new virtual keyboard reaches the window only once the window has been told of it.
    press() { local args=(); for k in "$@"; do args+=(-k "$k"); done; wtype -s 400 "${args[@]}"; }
    hide() { swaymsg -q workspace 2; }
    unhide() { swaymsg -q workspace 1; }
    window_shown() { swaymsg -r -t get_tree | jq -e ".. | objects | select(.pid? == $PAVO_PID)" >/dev/null; }
    ;;
  *) echo "live.sh: LIVE_DISPLAY is x11 or wayland, not '$KIND'" >&2; exit 2 ;;
esac

now_ns() { date +%s%N; }
cpu_ns() {  # CPU time of every thread of the process, in nanoseconds
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do total=$((total + $(cut -d' ' -f1 "$t"))); done
  echo "$total"
}
switches() { awk '/^(non)?voluntary_ctxt_switches/ {n += $2} END {print n}' /proc/"$1"/status; }
rss_kib() { awk '/^VmRSS/ {print $2}' /proc/"$1"/status; }

# Start-up: from launching the process to its window being mapped, and (on X, through the
# DAMAGE extension) to its first picture reaching the window.
start=$(now_ns)
if [ -n "$PROBE" ] && [ -n "$PICTURES" ]; then "$PROBE" first-picture "$start" > "$RUNTIME_FILES/first" 2>&1 & PROBE_PID=$!; fi
"$PAVO" & PAVO_PID=$!
until window_shown; do :; done
shown=$(now_ns)
echo "window on screen: $(( (shown - start) / 1000000 )) ms after start"
if [ -n "$PROBE" ] && [ -n "$PICTURES" ]; then
  wait "$PROBE_PID" || true
  echo "first picture in it: $(cat "$RUNTIME_FILES/first") ms after start"
fi
sleep 1
rss_start=$(rss_kib "$PAVO_PID")

measure() {  # CPU % of one core and wake-ups per second over SECONDS_EACH: pavo, the server, both
  # With "pictures", the probe counts the pictures shown (not while paused: its own requests
  # would wake the server).
  local c0 s0 x0 y0 t0 c1 s1 x1 y1 t1 shown=0 probe=
  if [ "${1:-}" = pictures ] && [ -n "$PROBE" ] && [ -n "$PICTURES" ]; then
    "$PROBE" frames "$SECONDS_EACH" > "$RUNTIME_FILES/frames" 2>&1 & probe=$!
  fi
  c0=$(cpu_ns "$PAVO_PID"); s0=$(switches "$PAVO_PID"); x0=$(cpu_ns "$SERVER_PID"); y0=$(switches "$SERVER_PID")
  t0=$(now_ns)
  sleep "$SECONDS_EACH"
  c1=$(cpu_ns "$PAVO_PID"); s1=$(switches "$PAVO_PID"); x1=$(cpu_ns "$SERVER_PID"); y1=$(switches "$SERVER_PID")
  t1=$(now_ns)
  if [ -n "$probe" ]; then wait "$probe" || true; shown=$(cat "$RUNTIME_FILES/frames"); fi
  awk -v c=$((c1 - c0)) -v x=$((x1 - x0)) -v t=$((t1 - t0)) -v s=$((s1 - s0)) -v y=$((y1 - y0)) \
    -v server="$SERVER_NAME" -v shown="$shown" -v memset="${MEMSET_NS:-0}" -v seconds="$SECONDS_EACH" \
    -v literal="${LITERAL_NS:-0}" -v ticks="${1:-}" '
    BEGIN {
      printf "pavo %.3f %%, %s %.3f %%, together %.3f %% of one core; %.1f and %.1f wake-ups/s",
             100 * c / t, server, 100 * x / t, 100 * (c + x) / t, s / (t / 1e9), y / (t / 1e9)
      # Frames: those shown, or on Wayland the ticks of the timer, 50 a second.
      frames = shown > 0 ? shown : (ticks == "pictures" ? 50 * seconds : 0)
      if (frames > 0 && literal > 0) {
        printf "\n  per frame: pavo %.0f us (%.2f of the literal steps), %s %.0f us (%.2f), together %.2f",
               c / frames / 1000, c / frames / literal, server, x / frames / 1000, x / frames / literal,
               (c + x) / frames / literal
      }
      if (shown > 0) {
        printf "\n  %.1f pictures shown a second", shown / seconds
        # What one shown picture costs both processes, against one memset of the frame buffer.
        if (memset > 0) printf "; per picture %.2f memsets (pavo %.2f, %s %.2f)",
                               (c + x) / shown / memset, c / shown / memset, server, x / shown / memset
      }
    }'
}

echo "animating at ${WIDTH}x${HEIGHT} on $KIND (scale $SCALE): $(measure pictures)"
press Pause
sleep 0.5
echo "paused:                   $(measure)"
press Pause
measured=$((3 * SECONDS_EACH))
if [ "$KIND" = wayland ] || [ -n "$PROBE" ]; then
  measured=$((measured + SECONDS_EACH))
  hide
  sleep 0.5
  echo "nobody can see it:        $(measure)"
  unhide
fi
sleep "$SECONDS_EACH"
rss_end=$(rss_kib "$PAVO_PID")
frame_kib=$(( (WIDTH * 3 + 3) / 4 * 4 * HEIGHT / 1024 ))
image_kib=$(( WIDTH * HEIGHT * 4 / 1024 ))
echo "resident memory: $rss_start KiB after start, $rss_end KiB after $measured s" \
     "(frame buffer $frame_kib KiB, window image $image_kib KiB; limit: both + 24 MiB," \
     "$((frame_kib + image_kib + 24 * 1024)) KiB)"
press Escape
wait "$PAVO_PID" && echo "exit status 0" || echo "exit status $?"
PAVO_PID=

if [ "$KIND" = x11 ] && [ "${LIVE_VALGRIND:-1}" = 1 ] && command -v valgrind >/dev/null; then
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
