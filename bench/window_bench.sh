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
# BENCH_PARTS (default "pace startup"): the pacing and CPU beside the floor, the
#   start-up to the first frame beside the floor's.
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
PARTS=${BENCH_PARTS:-pace startup}

command -v Xvfb >/dev/null || { echo "window_bench: needs Xvfb (apt-get install xvfb)"; exit 2; }
cmake --build "$BUILD" --target basurix bench_floor bench_frames >/dev/null
[ -d "$DATA" ] || { echo "window_bench: no data directory $DATA"; exit 2; }

# A display of our own, :81 to :89.
n=81
while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do
  n=$((n + 1))
  [ $n -le 89 ] || { echo "window_bench: no free display :81-:89"; exit 2; }
done
Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
OUT=$(mktemp -d)
trap 'kill $XVFB 2>/dev/null; rm -rf "$OUT"' EXIT INT TERM
i=0
while [ ! -e /tmp/.X11-unix/X$n ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
export DISPLAY=:$n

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
      "$BUILD/basurix" --data "$DATA" --scale $SCALE --frames "$FRAMES" ${INPUT:+--input "$INPUT"} \
      >"$OUT/game.cpu" 2>"$OUT/game.err" &
  GAME=$!
  BASURIX_FRAME_LOG=$OUT/floor.log "$BUILD/bench/bench_frames" run -- \
      "$BUILD/bench/bench_floor" --scale $SCALE --seconds "$FLOOR_SECS" \
      >"$OUT/floor.cpu" 2>"$OUT/floor.err" &
  FLOOR=$!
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
      'BEGIN { printf "CPU per wall second: game %.3f, floor %.3f: %.2f times the floor (goal <= 1.5)\n",
               g / gw, f / fw, (g / gw) / (f / fw) }'
done
unset SDL_RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION

case " $PARTS " in *" startup "*) ;; *) exit 0 ;; esac
echo
echo "== start-up to the first frame, the game's own choice of renderer (the game's own"
echo "   part: launch to backend, and renderer to frame handed; the rest is SDL, X and GL)"
"$BUILD/bench/bench_frames" startup 10 "$OUT/start.log" -- \
    "$BUILD/basurix" --data "$DATA" --scale $SCALE --frames 1 2>/dev/null | sed 's/^/  with sound:  /'
"$BUILD/bench/bench_frames" startup 10 "$OUT/start.log" -- \
    "$BUILD/basurix" --data "$DATA" --scale $SCALE --frames 1 --mute 2>/dev/null | sed 's/^/  --mute:      /'
"$BUILD/bench/bench_frames" startup 10 "$OUT/start.log" -- \
    "$BUILD/bench/bench_floor" --scale $SCALE --seconds 0 2>/dev/null | sed 's/^/  floor:       /'
echo "== the same with SDL_RENDER_DRIVER=software (no OpenGL driver loaded)"
SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 "$BUILD/bench/bench_frames" startup 10 \
    "$OUT/start.log" -- "$BUILD/basurix" --data "$DATA" --scale $SCALE --frames 1 --mute \
    2>/dev/null | sed 's/^/  --mute:      /'
SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 "$BUILD/bench/bench_frames" startup 10 \
    "$OUT/start.log" -- "$BUILD/bench/bench_floor" --scale $SCALE --seconds 0 \
    2>/dev/null | sed 's/^/  floor:       /'
