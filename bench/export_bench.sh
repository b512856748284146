#!/bin/sh
# The export's speed: a recorded game of FRAMES frames written as MP4, WebM
# and GIF, ROUNDS times each; the median and range of frames a second, and
# how many times real time (70.086 frames a second) that is, with the load.
# The floor: FFmpeg's own program encoding the same MP4's pictures and sound
# again with the same encoders and settings (its decoding included, which is
# a fraction of the encoding): what the libraries do with the work alone.
#
#   bench/export_bench.sh [BUILD_DIR [FRAMES [ROUNDS]]]
#
# Prints figures; asserts nothing.
set -eu
BUILD=${1:-build}
FRAMES=${2:-3000}
ROUNDS=${3:-3}
SRC=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$BUILD" --target basurix basurix_export_module gamedata >/dev/null
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT INT TERM
export HOME="$T/home" XDG_DATA_HOME="$T/home/share" XDG_CONFIG_HOME="$T/home/config"
mkdir -p "$HOME"
B=$BUILD/basurix D=$BUILD/data
load() { cut -d' ' -f1-3 /proc/loadavg; }
"$B" --headless --data "$D" --input "$SRC/tests/golden/12_natural_play.keys" --frames "$FRAMES" \
  --record "$T/game.txt"

# median (min-max) of the numbers on stdin
stats() { sort -g | awk '{ v[NR] = $1 } END { printf "%.0f (%.0f-%.0f)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
now() { date +%s.%N; }

echo "export: $FRAMES frames ($(awk -v f="$FRAMES" 'BEGIN { printf "%.1f", f / 70.0863 }') s of play), $ROUNDS rounds, load $(load)"
for kind in mp4 webm gif; do
  : > "$T/fps"
  for i in $(seq "$ROUNDS"); do
    t0=$(now)
    "$B" --data "$D" --export "$T/game.txt" "$T/out.$kind" 2>/dev/null
    t1=$(now)
    awk -v f="$FRAMES" -v a="$t0" -v b="$t1" 'BEGIN { print f / (b - a) }' >> "$T/fps"
  done
  fps=$(stats < "$T/fps")
  echo "  $kind: $fps frames/s = $(echo "$fps" | awk '{ printf "%.1fx", $1 / 70.0863 }') real time, $(du -k "$T/out.$kind" | cut -f1) KiB; load $(load)"
done
if command -v ffmpeg >/dev/null; then
  for kind in mp4 webm; do
    case $kind in
      mp4) enc="-c:v libx264 -preset veryfast -crf 18 -c:a aac -b:a 96k" ;;
      webm) enc="-c:v libvpx-vp9 -b:v 0 -crf 30 -deadline realtime -cpu-used 8 -row-mt 1 -c:a libopus -b:a 96k" ;;
    esac
    : > "$T/fps"
    for i in $(seq "$ROUNDS"); do
      t0=$(now)
      # shellcheck disable=SC2086
      ffmpeg -v error -y -i "$T/out.mp4" $enc -f $kind "$T/floor.$kind"
      t1=$(now)
      awk -v f="$FRAMES" -v a="$t0" -v b="$t1" 'BEGIN { print f / (b - a) }' >> "$T/fps"
    done
    echo "  floor, ffmpeg $kind: $(stats < "$T/fps") frames/s; load $(load)"
  done
else
  echo "  floor: no ffmpeg program (Debian's ffmpeg)"
fi
