#!/bin/sh
# Window benchmark: the game's frame pacing and CPU beside the floor (a minimal
# SDL2 program presenting a 320x200 texture at 70.086 Hz at the same scale),
# both at once under a virtual X server, then the start-up to the first frame.
#
#   bench/window_bench.sh [BUILD_DIR [DATA_DIR]]
#
# BENCH_SECONDS (default 30): time measured, after the presentation.
# BENCH_INPUT: an input script for the game (play rather than the attract loop);
#   BENCH_SKIP (default 330): the frames before the measured part.
# BENCH_PARTS (default "pace startup keywait"): the pacing and CPU beside the
#   floor, the start-up to the first frame beside the floor's, the CPU of a
#   screen that waits for a key beside the attract loop's.
# BENCH_CONFIG: a settings file for the game (--config), e.g. to compare one
#   scaling with another; by default the game's own defaults.
# BENCH_DISPLAY (default 81): the first X display tried, and the eight after it.
# BENCH_RENDERERS (default "opengl software"): SDL render drivers to try, the
#   same for both programs; "software" is SDL's own, put up through X shared
#   memory ("default": the game's own choice, which takes "software" when
#   OpenGL is drawn by the processor, as under Xvfb, while the floor keeps
#   SDL's first choice).
# Needs Xvfb (Debian: xvfb). Prints figures; asserts nothing.
set -eu
BUILD=${1:-build}
DATA=${2:-$BUILD/data}
SECS=${BENCH_SECONDS:-30}
RENDERERS=${BENCH_RENDERERS:-opengl software}
SCALE=3
INPUT=${BENCH_INPUT:-}
PARTS=${BENCH_PARTS:-pace startup keywait}
CONFIG_ARGS=""
if [ -n "${BENCH_CONFIG:-}" ]; then CONFIG_ARGS="--config $BENCH_CONFIG"; fi

command -v Xvfb >/dev/null || { echo "window_bench: needs Xvfb (apt-get install xvfb)"; exit 2; }
cmake --build "$BUILD" --target basurix bench_floor bench_frames >/dev/null
[ -d "$DATA" ] || { echo "window_bench: no data directory $DATA"; exit 2; }

# A display of our own, nine from BENCH_DISPLAY.
first=${BENCH_DISPLAY:-81}
n=$first
while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do
  n=$((n + 1))
  [ $n -le $((first + 8)) ] || { echo "window_bench: no free display :$first-:$((first + 8))"; exit 2; }
done
Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
OUT=$(mktemp -d)
trap 'kill $XVFB 2>/dev/null; rm -rf "$OUT"' EXIT INT TERM
i=0
while [ ! -e /tmp/.X11-unix/X$n ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
export DISPLAY=:$n
# The game reads and writes a player's settings and scores: here, its own.
# So are the sound library's runtime files (/tmp/pulse-* without it).
export HOME="$OUT/home" XDG_CONFIG_HOME="$OUT/home/.config" XDG_DATA_HOME="$OUT/home/.local/share" \
  XDG_RUNTIME_DIR="$OUT/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The presentation (fades and the held picture) takes 311 frames; skip a little more.
SKIP=${BENCH_SKIP:-330}
FRAMES=$(awk -v s="$SECS" -v k="$SKIP" 'BEGIN { printf "%d", k + s * 25175000 / (800 * 449) + 1 }')
FLOOR_SECS=$(awk -v f="$FRAMES" 'BEGIN { printf "%.2f", f * 800 * 449 / 25175000 }')

what="the attract loop"
[ -z "$INPUT" ] || what="the game playing $INPUT"
case " $PARTS " in *" pace "*) ;; *) RENDERERS= ;; esac
echo "window benchmark: ${SECS} s of $what at scale $SCALE under Xvfb :$n," \
     "data $DATA, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $RENDERERS; do
  unset SDL_RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION
  if [ "$r" != default ]; then export SDL_RENDER_DRIVER=$r; fi
  # SDL would otherwise put a software renderer's picture up through OpenGL.
  if [ "$r" = software ]; then export SDL_FRAMEBUFFER_ACCELERATION=0; fi
  BASURIX_FRAME_LOG=$OUT/game.log "$BUILD/bench/bench_frames" run -- \
      "$BUILD/basurix" $CONFIG_ARGS --data "$DATA" --scale $SCALE --frames "$FRAMES" ${INPUT:+--input "$INPUT"} \
      >"$OUT/game.cpu" 2>"$OUT/game.err" &
  GAME=$!
  BASURIX_FRAME_LOG=$OUT/floor.log "$BUILD/bench/bench_frames" run -- \
      "$BUILD/bench/bench_floor" --scale $SCALE --seconds "$FLOOR_SECS" \
      >"$OUT/floor.cpu" 2>"$OUT/floor.err" &
  FLOOR=$!
  # The CPU of the measured part alone (from the end of the skipped frames,
  # and a second for the start-up, to a second before the end), read from
  # /proc for each program (bench_frames' child).
  child() { cat /proc/$1/task/*/children 2>/dev/null | awk '{ print $1; exit }'; }
  ticks() { awk '{ print $14 + $15 }' /proc/$1/stat 2>/dev/null || echo 0; }
  sleep "$(awk -v k="$SKIP" 'BEGIN { printf "%.2f", k * 800 * 449 / 25175000 + 1 }')"
  g=$(child $GAME); f=$(child $FLOOR)
  g0=$(ticks "$g"); f0=$(ticks "$f"); t0=$(date +%s.%N)
  sleep "$(awk -v s="$SECS" 'BEGIN { printf "%.2f", s - 2 }')"
  g1=$(ticks "$g"); f1=$(ticks "$f"); t1=$(date +%s.%N)
  wait $GAME || true
  wait $FLOOR || true
  echo
  echo "== renderer: $(sed -n 's/.*renderer //p' "$OUT/game.err" | head -1)" \
       "(floor: $(sed -n 's/.*renderer //p' "$OUT/floor.err" | head -1))"
  grep -h "no sound" "$OUT/game.err" || true
  echo "game:  $(cat "$OUT/game.cpu")"
  "$BUILD/bench/bench_frames" stats "$OUT/game.log" $SKIP | sed 's/^/  /'
  echo "floor: $(cat "$OUT/floor.cpu")"
  "$BUILD/bench/bench_frames" stats "$OUT/floor.log" $SKIP | sed 's/^/  /'
  awk -v g="$(cut -d' ' -f2 "$OUT/game.cpu")" -v gw="$(cut -d' ' -f6 "$OUT/game.cpu")" \
      -v f="$(cut -d' ' -f2 "$OUT/floor.cpu")" -v fw="$(cut -d' ' -f6 "$OUT/floor.cpu")" \
      'BEGIN { printf "CPU per wall second of the whole run: game %.3f, floor %.3f: %.2f times the floor\n",
               g / gw, f / fw, (g / gw) / (f / fw) }'
  awk -v g="$((g1 - g0))" -v f="$((f1 - f0))" -v s="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" \
      -v hz="$(getconf CLK_TCK)" 'BEGIN { if (f <= 0) { print "CPU per wall second: no sample"; exit }
        printf "CPU per wall second: game %.3f, floor %.3f: %.2f times the floor (the measured part, %.1f s)\n",
               g / hz / s, f / hz / s, g / f, s }'
done
unset SDL_RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION

case " $PARTS " in *" startup "*)
# Launch to the first frame shown, the game and the floor in turn (ten of
# each, one of each at a time, so that a busy spell of the machine falls on
# both): the medians, their ranges, and the median of the pairs' ratios.
startup_pairs() {  # LABEL, then the environment's renderer
  : > "$OUT/pairs"
  for i in 1 2 3 4 5 6 7 8 9 10; do
    g=$("$BUILD/bench/bench_frames" startup 1 "$OUT/start.log" -- \
        "$BUILD/basurix" $CONFIG_ARGS --data "$DATA" --scale $SCALE --frames 1 --mute 2>/dev/null |
        sed -n 's/.*shown \([0-9.]*\) ms.*/\1/p')
    f=$("$BUILD/bench/bench_frames" startup 1 "$OUT/start.log" -- \
        "$BUILD/bench/bench_floor" --scale $SCALE --seconds 0 2>/dev/null |
        sed -n 's/.*shown \([0-9.]*\) ms.*/\1/p')
    [ -n "$g" ] && [ -n "$f" ] && echo "$g $f" >> "$OUT/pairs"
  done
  awk -v what="$1" '{ g[NR] = $1; f[NR] = $2; r[NR] = $1 / $2 }
    function med(a, n,   i, j, t) { for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j)
      if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    END { if (!NR) { print "  " what ": no frame logged"; exit }
      mg = med(g, NR); lg = g[1]; hg = g[NR]; mf = med(f, NR); lf = f[1]; hf = f[NR]
      printf "  %s: game --mute shown %.1f ms (%.1f-%.1f), floor shown %.1f ms (%.1f-%.1f), ratio %.2f (%.2f-%.2f) of %d pairs\n",
             what, mg, lg, hg, mf, lf, hf, med(r, NR), r[1], r[NR], NR }' "$OUT/pairs"
}
echo
echo "== start-up to the first frame, the game beside the floor (the game's own choice"
echo "   of renderer; then both with SDL_RENDER_DRIVER=software, no OpenGL driver loaded)"
"$BUILD/bench/bench_frames" startup 10 "$OUT/start.log" -- \
    "$BUILD/basurix" $CONFIG_ARGS --data "$DATA" --scale $SCALE --frames 1 2>/dev/null | sed 's/^/  with sound:  /'
startup_pairs "own renderer"
SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 startup_pairs "software"
;; esac

# A screen that waits for a key without waiting for a frame (here the key
# screen) beside the attract loop, both at once, with the game's own choice of
# renderer; sampled from /proc once both stand on their screen.
case " $PARTS " in *" keywait "*) ;; *) exit 0 ;; esac
echo
echo "== CPU while a screen waits for a key (the key screen) beside the attract loop, ${SECS} s"
printf '440 down 3\n441 up 3\n' >"$OUT/keyscreen.keys"
"$BUILD/basurix" $CONFIG_ARGS --data "$DATA" --scale $SCALE --mute 2>/dev/null &
ATTRACT=$!
"$BUILD/basurix" $CONFIG_ARGS --data "$DATA" --scale $SCALE --mute --input "$OUT/keyscreen.keys" 2>/dev/null &
WAITING=$!
sleep 10  # the presentation, the menu, the key screen's fades
sample() {  # pid: CPU ticks and context switches
  awk '{ printf "%d ", $14 + $15 }' "/proc/$1/stat"
  awk '/^voluntary_ctxt_switches|^nonvoluntary_ctxt_switches/ { n += $2 } END { print n }' "/proc/$1/status"
}
a0=$(sample $ATTRACT); w0=$(sample $WAITING)
sleep "$SECS"
a1=$(sample $ATTRACT); w1=$(sample $WAITING)
kill -TERM $ATTRACT $WAITING; wait $ATTRACT $WAITING 2>/dev/null || true
awk -v a0="$a0" -v a1="$a1" -v w0="$w0" -v w1="$w1" -v s="$SECS" -v hz="$(getconf CLK_TCK)" 'BEGIN {
  split(a0, A0, " "); split(a1, A1, " "); split(w0, W0, " "); split(w1, W1, " ")
  ca = (A1[1] - A0[1]) / hz / s; cw = (W1[1] - W0[1]) / hz / s
  printf "  attract loop: CPU per wall second %.3f, %.0f context switches a second\n", ca, (A1[2] - A0[2]) / s
  printf "  key screen:   CPU per wall second %.3f, %.0f context switches a second (%.2f times the attract loop)\n",
         cw, (W1[2] - W0[2]) / s, (ca > 0 ? cw / ca : 0) }'
