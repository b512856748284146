#!/bin/sh
# `make bench`: every figure of the game's speed, memory and start-up in one
# table, each beside its baseline measured in the same run.
#
#   bench/run.sh BUILD_DIR
#
# The headless figures' baseline is the same measurement of the program as it
# was before this work (BENCH_BASE, a commit; built once into
# BUILD_DIR/bench-base); the window figures' baseline is the bare SDL program
# (bench/floor.cpp) at the same pace with the same renderer; the key wait's is
# the attract loop. Medians of repeated runs; the machine's load is printed
# with every row. Prints figures; asserts nothing.
#
# BENCH_BASE (default d91f656, main as this work last took it in): the commit
# measured as the baseline.
# BENCH_SECONDS (default 30): the window figures' measured time.
# BENCH_ROUNDS (default 3): rounds of the headless runs, the two programs in turn.
set -eu
BUILD=${1:-build}
SRC=$(cd "$(dirname "$0")/.." && pwd)
BASE=${BENCH_BASE:-d91f656}
SECS=${BENCH_SECONDS:-30}
ROUNDS=${BENCH_ROUNDS:-3}
F=$BUILD/bench/bench_frames
[ -x "$BUILD/basurix" ] && [ -x "$F" ] || { echo "bench: build $BUILD with -DBASURIX_BENCH=ON first"; exit 2; }

# Everything a run writes goes to a directory of its own, HOME included.
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT INT TERM
# (the sound library's runtime files too, which would go to /tmp/pulse-* without it).
export HOME="$T/home" XDG_DATA_HOME="$T/home/share" XDG_CONFIG_HOME="$T/home/config" XDG_RUNTIME_DIR="$T/run"
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cp -r "$BUILD/data" "$T/data"
rm -f "$T/data/zampi.sco"
DATA=$T/data
load() { cut -d' ' -f1-3 /proc/loadavg; }

# ---- The baseline program -----------------------------------------------------
OLD=""
BB=$BUILD/bench-base
if [ -x "$BB/build/basurix" ] && [ "$(cat "$BB/commit" 2>/dev/null)" = "$BASE" ]; then
  OLD=$BB/build/basurix
elif git -C "$SRC" cat-file -e "$BASE^{commit}" 2>/dev/null; then
  echo "bench: building the baseline $BASE into $BB"
  rm -rf "$BB" && mkdir -p "$BB/src"
  git -C "$SRC" archive "$BASE" | tar -x -C "$BB/src"
  if cmake -S "$BB/src" -B "$BB/build" -DBASURIX_TESTS=OFF >"$BB/log" 2>&1 &&
     cmake --build "$BB/build" -j "${JOBS:-8}" --target basurix >>"$BB/log" 2>&1; then
    echo "$BASE" > "$BB/commit"
    OLD=$BB/build/basurix
  else
    echo "bench: the baseline did not build (see $BB/log); its column is left empty"
  fi
else
  echo "bench: no commit $BASE in this checkout; the baseline column is left empty"
fi
NEW=$BUILD/basurix

# ---- Scripts ------------------------------------------------------------------
# A game in cheat mode through every level: the space bar held (immune), a
# turn every 37 frames, the cheat key 4 clearing the level after PLAY frames;
# then ESC and a name. TURN frames between turns; LEVELS levels.
game_script() {  # LEVELS PLAY TURN
  awk -v levels="$1" -v play="$2" -v turn="$3" 'BEGIN {
    print "440 down 37"; print "440 down 50"; print "440 down 25"
    print "442 up 37"; print "442 up 50"; print "442 up 25"
    print "445 down 2"; print "446 up 2"
    f = 600; print f " down 57"
    split("0xE04D 0xE04B 0xE050 0xE048", dir, " ")
    for (l = 0; l < levels; ++l) {
      for (k = 0; k < play; k += turn) {
        d = dir[1 + (int(k / turn) * 7 + l * 3) % 4]
        print f " down " d; print (f + turn - 1) " up " d; f += turn
      }
      print f " down 5"; print (f + 1) " up 5"; f += 700
    }
    print f " up 57"; print f " down 1"; print (f + 1) " up 1"
    f += 400; print f " down 28"; print (f + 1) " up 28"
    print (f + 300) " quit"
  }'
}
game_script 20 20000 37 > "$T/levels.keys"
FRAMES=$(tail -1 "$T/levels.keys" | cut -d' ' -f1)
game_script 20 4000 37 > "$T/levels-short.keys"
game_script 3400 3000 97 > "$T/long.keys"

# ---- Measurements -------------------------------------------------------------
# Median seconds of a headless run, wall or CPU: ROUNDS rounds of 3 runs, the
# median of the rounds' medians.
seconds() {  # FIELD PROGRAM ARGS...
  field=$1; shift
  for r in $(seq "$ROUNDS"); do "$F" repeat 3 -- "$@" | awk -v f="$field" '{ print $f }'; done |
    sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
wall() { seconds 2 "$@"; }
cpu() { seconds 4 "$@"; }
peak() { "$F" repeat 1 -- "$@" | awk '{ print $6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b }'; }

ROWS=$T/rows
: > "$ROWS"
row() {  # FIGURE GOAL NOW BASELINE RATIO
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "$(load)" >> "$ROWS"
  printf '  %-48s %s  (baseline %s)\n' "$1" "$3" "$4"
}
echo "bench: load $(load), $(nproc) cores"

# Passes per second: the retrace waits of a whole run (start-up, fades and
# pictures included) per second of the processor's time (user and system, so
# that another program's turn on the core is not counted), headless.
for trace in "" "--trace $T/trace"; do
  n=$(cpu "$NEW" --headless --data "$DATA" --input "$T/levels.keys" $trace)
  o=$([ -z "$OLD" ] || cpu "$OLD" --headless --data "$DATA" --input "$T/levels.keys" $trace)
  pn=$(awk -v f="$FRAMES" -v s="$n" 'BEGIN { printf "%.0f", f / s }')
  po=$([ -z "$o" ] || awk -v f="$FRAMES" -v s="$o" 'BEGIN { printf "%.0f", f / s }')
  if [ -z "$trace" ]; then
    row "Headless, 20 levels, drawing, no trace (passes per CPU s)" ">= 2000000" "$pn" "${po:--}" "$(ratio "$pn" "$po")"
  else
    row "Headless, 20 levels, --trace to a file (passes per CPU s)" ">= 1000000" "$pn" "${po:--}" "$(ratio "$pn" "$po")"
  fi
done

# A screenshot: 100 of them during play, less the same run without them.
shots=""
for k in $(seq 2001 2100); do shots="$shots --screenshot $k:$T/shot-$k.png"; done
shot_ms() {  # PROGRAM
  a=$(cpu "$1" --headless --data "$DATA" --input "$T/levels.keys" --frames 2200 $shots)
  b=$(cpu "$1" --headless --data "$DATA" --input "$T/levels.keys" --frames 2200)
  awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", (a - b) * 1000 / 100 }'
}
n=$(shot_ms "$NEW")
o=$([ -z "$OLD" ] || shot_ms "$OLD")
row "A screenshot (ms)" "<= 3" "$n" "${o:--}" "$(ratio "$n" "$o")"

# Start-up headless to the end of the first frame.
n=$(wall "$NEW" --headless --data "$DATA" --frames 1 | awk '{ printf "%.2f", $1 * 1000 }')
o=$([ -z "$OLD" ] || wall "$OLD" --headless --data "$DATA" --frames 1 | awk '{ printf "%.2f", $1 * 1000 }')
row "Start-up headless, --frames 1 (ms)" "<= 3" "$n" "${o:--}" "$(ratio "$n" "$o")"

# Memory: peak after 10^5 frames of play and after 10^7.
mem() {  # PROGRAM
  a=$(peak "$1" --headless --data "$DATA" --input "$T/long.keys" --frames 100000)
  b=$(peak "$1" --headless --data "$DATA" --input "$T/long.keys" --frames 10000000)
  awk -v a="$a" -v b="$b" 'BEGIN { printf "%d->%d KiB (%.2fx)", a, b, b / a }'
}
n=$(mem "$NEW")
o=$([ -z "$OLD" ] || mem "$OLD")
row "Peak memory, 10^5 -> 10^7 frames of play" "<= 1.10x" "$n" "${o:--}" "-"

# Instructions of a 20-level game (callgrind: repeatable whatever the load).
if command -v valgrind >/dev/null; then
  ir() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
      sed -n 's/.*Collected : //p'
  }
  n=$(ir "$NEW" --headless --data "$DATA" --input "$T/levels-short.keys")
  o=$([ -z "$OLD" ] || ir "$OLD" --headless --data "$DATA" --input "$T/levels-short.keys")
  row "Instructions, 20 levels of 4000 frames (callgrind)" "-" "$n" "${o:--}" "$(ratio "$n" "$o")"
fi

# ---- In a window --------------------------------------------------------------
if command -v Xvfb >/dev/null; then
  cpu_ratio() { sed -n 's/.*: \([0-9.]*\) times the floor.*/\1/p' "$1" | tail -1; }
  cpu_pair() { sed -n 's/^CPU per wall second: game \([0-9.]*\), floor \([0-9.]*\):.*/\1 \2/p' "$1" | tail -1; }
  export BENCH_RENDERERS=software BENCH_SECONDS="$SECS"
  BENCH_PARTS=pace sh "$SRC/bench/window_bench.sh" "$BUILD" "$DATA" > "$T/attract.txt" 2>&1 || true
  set -- $(cpu_pair "$T/attract.txt") - -
  row "Window CPU, ${SECS} s of attract (CPU s/s)" "<= 0.9x floor" "$1" "$2" "$(cpu_ratio "$T/attract.txt")"
  ATTRACT_CPU=$1
  BENCH_PARTS=pace BENCH_INPUT="$T/levels.keys" BENCH_SKIP=1100 \
    sh "$SRC/bench/window_bench.sh" "$BUILD" "$DATA" > "$T/play.txt" 2>&1 || true
  set -- $(cpu_pair "$T/play.txt") - -
  row "Window CPU, ${SECS} s of play (CPU s/s)" "<= 0.9x floor" "$1" "$2" "$(cpu_ratio "$T/play.txt")"
  unset BENCH_RENDERERS
  BENCH_PARTS=startup sh "$SRC/bench/window_bench.sh" "$BUILD" "$DATA" > "$T/startup.txt" 2>&1 || true
  shown() { grep "^  $1" "$T/startup.txt" | sed -n "${2}p" | sed -n 's/.*shown \([0-9.]*\) ms.*/\1/p'; }
  g=$(shown "--mute:" 1); fl=$(shown "floor:" 1)
  row "Start-up to the first frame shown, own renderer (ms)" "<= 1.0x floor" "$g" "$fl" "$(ratio "$g" "$fl")"
  g=$(shown "--mute:" 2); fl=$(shown "floor:" 2)
  row "The same, both with SDL's software renderer (ms)" "<= 1.0x floor" "$g" "$fl" "$(ratio "$g" "$fl")"

  # The key screen waiting (2 on the menu, then no key) against the attract
  # loop, each for the same time after the same presentation.
  n=81
  while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
  if [ $n -le 89 ]; then
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB=$!
    i=0
    while [ ! -e /tmp/.X11-unix/X$n ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    printf '445 down 3\n446 up 3\n' > "$T/keyscreen.keys"
    wait_s=$((SECS / 2 + 8))
    frames=$(awk -v s="$wait_s" 'BEGIN { printf "%d", s * 25175000 / (800 * 449) }')
    kw=$(DISPLAY=:$n SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 "$F" run -- \
         timeout -s TERM "$wait_s" "$NEW" --data "$DATA" --mute --input "$T/keyscreen.keys" 2>/dev/null |
         awk '{ printf "%.4f", $2 / $5 }')
    at=$(DISPLAY=:$n SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 "$F" run -- \
         "$NEW" --data "$DATA" --mute --frames "$frames" 2>/dev/null | awk '{ printf "%.4f", $2 / $5 }')
    kill $XVFB 2>/dev/null || true
    row "Window CPU while the key screen waits (CPU s/s)" "<= 1.0x attract" "$kw" "$at" "$(ratio "$kw" "$at")"
  fi
else
  echo "bench: no Xvfb (scripts/setup bench installs it): the window rows are left out"
fi

# ---- The table ------------------------------------------------------------------
echo
echo "BASURIX benchmarks, $(nproc) cores; baseline: headless rows $BASE, window rows the bare SDL loop, key wait the attract loop"
printf '%-52s %-15s %-24s %-24s %-6s %s\n' "Figure" "Goal" "This build" "Baseline" "Ratio" "Load (1, 5, 15 min)"
while IFS="$(printf '\t')" read -r fig goal now old rat ld; do
  printf '%-52s %-15s %-24s %-24s %-6s %s\n' "$fig" "$goal" "$now" "$old" "$rat" "$ld"
done < "$ROWS"
