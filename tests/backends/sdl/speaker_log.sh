#!/bin/sh
# --speaker-log in the window: a scripted game played in real time logs the
# same changes at the same retraces as the same script played headless.
# SDL's stand-ins for the screen and the sound card: no display needed.
#   speaker_log.sh BASURIX DATA
set -eu
bin=$1 data=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
keys="$(cd "$(dirname "$0")/../../golden" && pwd)/12_natural_play.keys"

# Under the sanitizers: the window's libraries keep some memory to the end.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../../support" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# The first tunes of a natural game come at frame 1422: 1560 frames, 22 s.
"$bin" --headless --data "$data" --input "$keys" --frames 1560 --speaker-log "$tmp/headless.jsonl"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$bin" --data "$data" --config "$tmp/basurix.ini" \
  --input "$keys" --frames 1560 --speaker-log "$tmp/window.jsonl" 2> "$tmp/err" ||
  fail "the window run: $(cat "$tmp/err")"
tones=$(grep -c '"sound":' "$tmp/headless.jsonl" || true)
[ "$tones" -ge 50 ] || fail "only $tones tones in the headless log"
cmp "$tmp/headless.jsonl" "$tmp/window.jsonl" || fail "the window's log differs: $(diff "$tmp/headless.jsonl" "$tmp/window.jsonl" | head -5)"
echo "the window logs the headless run's $tones tones, retrace for retrace"
