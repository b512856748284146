#!/bin/sh
# The theatre in a window under a virtual X server, driven as a watcher
# would: keys (the theatre's and the game's), a click on the bar; its trace
# says what each frame of the window's showed, and the pictures it showed are
# the replay's own at those frames. ESC ends it, and nothing of it is left.
#   theatre.sh BASURIX DATA
set -u
bin=$1 data=$2
name=theatre
. "$(dirname "$0")/../../support/xserver.sh"
xserver

# A game the program recorded: lives lost, a name, the attract cycle after.
src=$(dirname "$0")/../../golden/12_natural_play.keys
"$bin" --headless --data "$data" --scores "$tmp/rec.sco" --input "$src" --record "$tmp/replay" ||
  fail "recording"
last=$(tail -1 "$tmp/replay" | cut -d' ' -f1)

"$bin" --data "$data" --mute --watch "$tmp/replay" --trace "$tmp/shown" --screenshot "150:$tmp/s150.png" \
  --screenshot "250:$tmp/s250.png" --screenshot "350:$tmp/s350.png" 2>"$tmp/err" &
theatre=$!
pids="$pids $theatre"
win=$(xdotool search --sync --pid $theatre | head -1)
[ -n "$win" ] || fail "no window of the theatre's"
xdotool windowmove "$win" 0 0
lines() { if [ -f "$1" ]; then wc -l < "$1"; else echo 0; fi; }
upto() {  # waits for the trace to hold $1 lines
  i=0
  while [ "$(lines "$tmp/shown")" -lt "$1" ]; do
    i=$((i + 1)); [ $i -lt 300 ] || fail "the theatre did not reach its frame $1: $(cat "$tmp/err")"; sleep 0.1
  done
}
line() { sed -n "$1p" "$tmp/shown"; }
frame() { echo "$1" | sed 's/.*"r":\([0-9]*\).*/\1/'; }
now() { tail -1 "$tmp/shown"; }
press() { xdotool key --window "$win" "$@"; sleep 0.4; }

upto 100
press 1 F1 Return     # the game's keys: not the replay's
press space
a=$(now); sleep 0.3; b=$(now)
[ "$(frame "$a")" = "$(frame "$b")" ] && echo "$b" | grep -q '"paused":true' ||
  fail "Space did not hold the picture: $a / $b"
r=$(frame "$b")
press period; [ "$(frame "$(now)")" = $((r + 1)) ] || fail "'.' from $r showed $(frame "$(now)")"
press comma comma; [ "$(frame "$(now)")" = $((r - 1)) ] || fail "',' twice did not show $((r - 1))"
press Right; [ "$(frame "$(now)")" = $((r - 1 + 701)) ] || fail "Right from $((r - 1)) showed $(frame "$(now)")"
press Home; [ "$(frame "$(now)")" = 1 ] || fail "Home showed $(frame "$(now)")"
# A click on the middle of the bar's track (the window is 960x720, the
# picture's 320x200 three times across, 3.6 times down).
xdotool mousemove --window "$win" 480 $((154 * 36 / 10)) click 1; sleep 0.4
r=$(frame "$(now)"); mid=$((last / 2))
[ "$r" -gt $((mid - last / 50)) ] && [ "$r" -lt $((mid + last / 50)) ] ||
  fail "a click on the middle of the track showed frame $r, not about $mid"
press bracketright; now | grep -q '"speed":"2X"' || fail "']' did not go to 2x: $(now)"
press minus minus minus; now | grep -q '"speed":"1/4X"' || fail "'-' did not go down to 1/4x: $(now)"
upto 360  # past the pictures asked for, however busy the machine
press Escape
i=0
while kill -0 $theatre 2>/dev/null; do
  i=$((i + 1)); [ $i -lt 30 ] || fail "ESC did not end the theatre"; sleep 0.1
done
wait $theatre || fail "the theatre ended with status $?: $(cat "$tmp/err")"
pgrep -f -- "--watch $tmp/replay" >/dev/null && fail "a process of the stage was left running"

# What it showed is the replay's own: each picture taken by the theatre is
# the one the replay's run shows at the frame its trace names (the game's
# keys pressed in the window changed nothing).
plain=""
for h in 150 250 350; do
  r=$(frame "$(line $h)")
  [ -n "$r" ] || fail "no line for the window's frame $h"
  plain="$plain --screenshot $r:$tmp/p$h.png"
done
# shellcheck disable=SC2086
"$bin" --headless --data "$data" --input "$tmp/replay" $plain || fail "the replay's own run"
for h in 150 250 350; do
  cmp -s "$tmp/s$h.png" "$tmp/p$h.png" || fail "window frame $h: not the replay's frame $(frame "$(line $h)")"
done
exit 0
