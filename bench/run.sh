#!/bin/sh
# `make bench`: every figure of the game's speed, memory and start-up in one
# table, each beside its baseline measured in the same run.
#
#   bench/run.sh BUILD_DIR
#
# The headless figures' baseline is the same measurement of the program as it
# was before this work (BENCH_BASE, a commit; built once, from its own tree,
# into BUILD_DIR/bench-base), the two programs run in turn; the window
# figures' baseline is the floor (bench/floor.cpp: the least a program does
# to show a 320x200 picture of 256 colours, converted and presented every
# frame without clearing, at the same pace, size and renderer); the key
# wait's is the attract loop. Each figure is the median of its runs with
# their range (min-max); the machine's load is printed with every row.
# Prints figures; asserts nothing.
#
# BENCH_BASE (default 0ef3895, main before the second step of this work): the
# commit measured as the baseline.
# BENCH_SECONDS (default 30): the window figures' measured time.
# BENCH_RUNS (default 9): runs of each headless figure, the two programs in turn.
# BENCH_CORE (default the last one): the core every headless run is pinned to
# with taskset, when taskset can pin there (the window figures, two programs
# at once beside an X server, are not pinned); "none": not pinned.
set -eu
BUILD=${1:-build}
SRC=$(cd "$(dirname "$0")/.." && pwd)
BASE=${BENCH_BASE:-0ef3895}
SECS=${BENCH_SECONDS:-30}
RUNS=${BENCH_RUNS:-9}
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

# One core for every headless run, so that a run is not moved from core to
# core by a busy machine, and the two programs in turn meet the same one.
CORE=${BENCH_CORE:-$(($(nproc) - 1))}
PIN=""
if [ "$CORE" != none ] && command -v taskset >/dev/null && taskset -c "$CORE" true 2>/dev/null; then
  PIN="taskset -c $CORE"
  PINNED="pinned to core $CORE (taskset)"
else
  PINNED="not pinned (no taskset, or core $CORE not to be had)"
fi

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
# One run's CPU (user and system, so that another program's turn on the core
# is not counted) or wall seconds.
one() {  # FIELD PROGRAM ARGS... (what the program prints is passed over)
  field=$1; shift
  $PIN "$F" repeat 1 -- "$@" 2>/dev/null | awk -v f="$field" '$1 == "wall" { v = $f } END { print v }'
}
# RUNS runs of each program in turn, each with a fresh trace file: prints one
# line "NEW OLD" a pair (OLD empty without a baseline).
pairs() {  # FIELD ARGS... (the program left out)
  field=$1; shift
  for r in $(seq "$RUNS"); do
    rm -f "$T/trace"
    n=$(one "$field" "$NEW" "$@")
    o=""
    if [ -n "$OLD" ]; then rm -f "$T/trace"; o=$(one "$field" "$OLD" "$@"); fi
    echo "$n $o"
  done
  rm -f "$T/trace"
}
# Median and range of column COL of the lines, each through EXPR (x the
# value): "MEDIAN (MIN-MAX)"; FMT the numbers' format.
summary() {  # COL FMT EXPR < lines
  awk -v col="$1" -v fmt="$2" -v expr="$3" '
    function f(x) { if (expr == "rate") return K / x; if (expr == "ms") return 1000 * x; return x }
    $col != "" { v[++n] = f($col) }
    END { if (!n) { print "-"; exit }
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
      printf fmt " (" fmt "-" fmt ")\n", m, v[1], v[n] }' K="${K:-1}"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b }'; }
med() { echo "$1" | awk '{ print $1 }'; }

ROWS=$T/rows
: > "$ROWS"
row() {  # FIGURE GOAL NOW BASELINE RATIO
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "$(load)" >> "$ROWS"
  printf '  %-52s %s  (baseline %s)  load %s\n' "$1" "$3" "$4" "$(load)"
}
echo "bench: load $(load), $(nproc) cores; the headless runs $PINNED"

# Passes per second: the passes of the frame loop in a whole run (start-up,
# fades and pictures included, the retraces outside the loop not counted) per
# second of the processor's time, headless. The passes counted in the trace.
"$NEW" --headless --data "$DATA" --input "$T/levels.keys" --trace "$T/trace"
PASSES=$(grep -c '"ev":"pass"' "$T/trace")
rm -f "$T/trace"
echo "bench: the 20-level game is $PASSES passes in $FRAMES retraces"
rate_row() {  # FIGURE GOAL ARGS...
  fig=$1 goal=$2; shift 2
  pairs 4 --headless --data "$DATA" --input "$T/levels.keys" "$@" > "$T/pairs"
  n=$(K=$PASSES summary 1 "%.0f" rate < "$T/pairs")
  o=$([ -z "$OLD" ] && echo "-" || K=$PASSES summary 2 "%.0f" rate < "$T/pairs")
  row "$fig" "$goal" "$n" "$o" "$(ratio "$(med "$n")" "$(med "$o")")"
}
# No picture due: the pass's drawing left undone (the baseline draws).
rate_row "Headless, no picture due (passes per CPU s)" ">= 8000000"
# A picture due at the end: the drawing done all through.
rate_row "Headless, drawing (passes per CPU s)" ">= 4000000" --screenshot "$FRAMES:$T/last.png"
rate_row "Headless, --trace to a file (passes per CPU s)" ">= 2500000" --trace "$T/trace"

# A screenshot: 101 of them during play, less the same run with one (which
# draws as much), per picture.
shots=""
for k in $(seq 2001 2100); do shots="$shots --screenshot $k:$T/shot-$k.png"; done
pairs 4 --headless --data "$DATA" --input "$T/levels.keys" --frames 2200 --screenshot "2000:$T/one.png" \
  $shots > "$T/many"
pairs 4 --headless --data "$DATA" --input "$T/levels.keys" --frames 2200 --screenshot "2000:$T/one.png" \
  > "$T/few"
paste -d' ' "$T/many" "$T/few" | awk 'NF == 4 { print ($1 - $3) / 100, ($2 - $4) / 100 } NF == 2 { print ($1 - $2) / 100 }' > "$T/shot"
n=$(summary 1 "%.2f" ms < "$T/shot")
o=$([ -z "$OLD" ] && echo "-" || summary 2 "%.2f" ms < "$T/shot")
row "A screenshot (ms)" "<= 1" "$n" "$o" "$(ratio "$(med "$n")" "$(med "$o")")"

# Start-up headless to the end of the first frame; --version, which digests the data.
for what in "frames" "version"; do
  if [ "$what" = frames ]; then set -- --headless --data "$DATA" --frames 1; fig="Start-up headless, --frames 1 (ms)"; goal="<= 3"
  else set -- --data "$DATA" --version; fig="--version, the data's digest (ms)"; goal="<= 2"; fi
  RUNS=$((RUNS * 3)) pairs 2 "$@" > "$T/pairs"
  n=$(summary 1 "%.2f" ms < "$T/pairs")
  o=$([ -z "$OLD" ] && echo "-" || summary 2 "%.2f" ms < "$T/pairs")
  row "$fig" "$goal" "$n" "$o" "$(ratio "$(med "$n")" "$(med "$o")")"
done

# The physical limit: a pass moves 5 actors and touches about 220 rows of 16
# bytes (the repairs, the cells, the digit: 3.5 KB in as many cache lines),
# in memory the processor keeps close. The frame loop in the process, and
# those blits alone, in passes per second.
if [ -x "$BUILD/bench/game_bench" ]; then
  for m in blits blind drawn blind-file; do
    for r in $(seq "$RUNS"); do
      $PIN "$BUILD/bench/game_bench" --data "$DATA" --passes 2000000 --only "$m" |
        sed -n 's/.*: *\([0-9]*\) passes\/s.*/\1/p' | head -1
    done > "$T/gb"
    n=$(summary 1 "%.0f" "" < "$T/gb")
    # Beside the loop with neither drawing nor trace, measured just before.
    base="-" rat="-"
    case $m in
      blits) fig="The blits of a pass alone (per s): drawing's floor" ;;
      blind) fig="Frame loop in process, no drawing (passes per s)"; blind=$n ;;
      drawn) fig="Frame loop in process, drawing (passes per s)"; base=$blind ;;
      blind-file) fig="Frame loop in process, trace to a file (passes per s)"; base=$blind ;;
    esac
    [ "$base" = "-" ] || rat=$(ratio "$(med "$n")" "$(med "$base")")
    row "$fig" "-" "$n" "$base" "$rat"
  done
fi

# Memory: peak after 10^5 frames of play and after 10^7.
peak() { $PIN "$F" repeat 1 -- "$@" 2>/dev/null | awk '$1 == "wall" { print $6 }'; }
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

# The theatre: a seek anywhere in a replay of all 20 levels (after its scan),
# against the game played from its start to the frame sought.
if [ -x "$BUILD/bench/seek_bench" ]; then
  out=$("$BUILD/bench/seek_bench" --data "$DATA")
  ms() { echo "$out" | grep "^$1" | awk '{ for (i = 1; i <= NF; ++i) if ($i == "median") print $(i + 1) }'; }
  span() { echo "$out" | grep "^$1" | awk '{ for (i = 1; i <= NF; ++i) if ($i == "range") print $(i + 1) ".." $(i + 3) }'; }
  floor=$(ms floor)
  for way in back forward; do
    row "Theatre, 20 levels: a seek $way (ms, median; range)" "< 100" "$(ms "seek $way") ($(span "seek $way"))" \
        "$floor" "$(ratio "$(ms "seek $way")" "$floor")"
  done
  row "Theatre, 20 levels: the scan behind the bar (ms)" "-" "$(ms scan)" "-" "-"
fi

# ---- In a window --------------------------------------------------------------
if command -v Xvfb >/dev/null; then
  # The CPU of the measured part beside the floor's, WRUNS times each: the
  # medians and ranges of the game's, the floor's and their ratio.
  WRUNS=${BENCH_WINDOW_RUNS:-3}
  export BENCH_RENDERERS=software BENCH_SECONDS="$SECS"
  window_row() {  # FIGURE GOAL [BENCH_INPUT BENCH_SKIP]
    : > "$T/cpu"
    for r in $(seq "$WRUNS"); do
      BENCH_PARTS=pace BENCH_INPUT="${3:-}" BENCH_SKIP="${4:-330}" \
        sh "$SRC/bench/window_bench.sh" "$BUILD" "$DATA" 2>&1 |
        sed -n 's/^CPU per wall second: game \([0-9.]*\), floor \([0-9.]*\): \([0-9.]*\) times.*/\1 \2 \3/p' \
        >> "$T/cpu"
    done
    row "$1" "$2" "$(summary 1 "%.3f" "" < "$T/cpu")" "$(summary 2 "%.3f" "" < "$T/cpu")" \
        "$(summary 3 "%.2f" "" < "$T/cpu")"
  }
  window_row "Window CPU, ${SECS} s of attract (CPU s/s; floor)" "<= 0.6x floor"
  window_row "Window CPU, ${SECS} s of play (CPU s/s; floor)" "<= 0.4x floor" "$T/levels.keys" 1100
  unset BENCH_RENDERERS
  BENCH_PARTS=startup sh "$SRC/bench/window_bench.sh" "$BUILD" "$DATA" > "$T/startup.txt" 2>&1 || true
  for r in "own renderer" "software"; do
    l=$(grep "^  $r:" "$T/startup.txt")
    g=$(echo "$l" | sed -n 's/.*game --mute shown \([0-9.]* ms ([0-9.-]*)\).*/\1/p')
    fl=$(echo "$l" | sed -n 's/.*floor shown \([0-9.]* ms ([0-9.-]*)\).*/\1/p')
    rt=$(echo "$l" | sed -n 's/.*ratio \([0-9.]* ([0-9.-]*)\).*/\1/p')
    if [ "$r" = software ]; then
      row "First frame shown, both on SDL's software renderer" "<= 0.9x floor" "${g:--}" "${fl:--}" "${rt:--}"
    else
      row "First frame shown, each its own renderer" "-" "${g:--}" "${fl:--}" "${rt:--}"
    fi
  done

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
echo "BASURIX benchmarks, $(nproc) cores, the headless runs $PINNED: medians (min-max)."
echo "Baseline: the headless rows $BASE,"
echo "run in turn with this build; the window rows the floor (bench/floor.cpp: a 320x200 picture of"
echo "256 colours converted and presented every frame, nothing cleared, same pace, size and"
echo "renderer); the key wait the attract loop; the frame loop in process, drawing or tracing, the"
echo "same loop with neither. Ratio: of the medians (window: median of the ratios)."
printf '%-54s %-15s %-30s %-30s %-18s %s\n' "Figure" "Goal" "This build" "Baseline" "Ratio" "Load (1, 5, 15 min)"
while IFS="$(printf '\t')" read -r fig goal now old rat ld; do
  printf '%-54s %-15s %-30s %-30s %-18s %s\n' "$fig" "$goal" "$now" "$old" "$rat" "$ld"
done < "$ROWS"
