#!/bin/sh
# Headless benchmark: retrace waits per second, bare and through the game's
# attract loop (pages drawn every 600 frames included), and the whole program
# run headless for a number of frames.
#
#   bench/headless_bench.sh [BUILD_DIR [DATA_DIR [FRAMES]]]
#
# Prints figures; asserts nothing. The goal is >= 1,000,000 waits a second.
set -eu
BUILD=${1:-build}
DATA=${2:-$BUILD/data}
FRAMES=${3:-20000000}
cmake --build "$BUILD" --target basurix bench_retrace bench_frames >/dev/null
[ -d "$DATA" ] || { echo "headless_bench: no data directory $DATA"; exit 2; }

echo "headless benchmark: $FRAMES frames, data $DATA"
"$BUILD/bench/bench_retrace" "$DATA" "$FRAMES" 2>/dev/null
# The program itself, start to end (start-up and presentation included).
OUT=$("$BUILD/bench/bench_frames" run -- "$BUILD/basurix" --headless --data "$DATA" --frames "$FRAMES" \
      2>/dev/null)
echo "basurix --headless --frames $FRAMES: $OUT"
echo "$OUT" | awk -v f="$FRAMES" '{ printf "  = %.2f M retrace waits/s\n", f / $5 / 1e6 }'
