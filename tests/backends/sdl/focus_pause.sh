#!/bin/sh
# The pause when the window is left, under a virtual X server: with no window
# manager a window that never had the focus plays on; with one, the game's
# trace stops growing while its window is minimised or another window has
# the focus, and goes on from the same frame when it is back.
#   focus_pause.sh BASURIX DATA
set -u
bin=$1 data=$2
name=focus_pause
. "$(dirname "$0")/../../support/xserver.sh"
xserver openbox

lines() { if [ -f "$1" ]; then wc -l < "$1"; else echo 0; fi; }
# Waits up to $2 seconds for file $1 to hold more than $3 lines.
grows_past() {
  i=0
  while [ "$(lines "$1")" -le "$3" ]; do
    i=$((i + 1)); [ $i -lt $(($2 * 10)) ] || return 1; sleep 0.1
  done
}

# No window manager: the focus follows the pointer, and a second window opened
# over the first under it takes the focus without the first pausing.
"$bin" --data "$data" --mute --frames 280 >/dev/null 2>"$tmp/err0" &
plain=$!
sleep 1
"$bin" --data "$data" --mute --scale 2 --frames 70 >/dev/null 2>&1 &
over=$!
i=0
while kill -0 $plain 2>/dev/null; do
  i=$((i + 1)); [ $i -lt 200 ] || fail "280 frames without a window manager took over 20 s: paused?"; sleep 0.1
done
wait $plain || fail "the run without a window manager ended with status $?: $(cat "$tmp/err0")"
wait $over

openbox >/dev/null 2>&1 &
pids="$pids $!"
sleep 1
# A game from the menu, left alone: the trace has a line each frame of play.
printf '440 down 2\n441 up 2\n' >"$tmp/game.keys"
"$bin" --data "$data" --mute --input "$tmp/game.keys" --trace "$tmp/trace" --frames 100000 \
  >/dev/null 2>"$tmp/err" &
game=$!
pids="$pids $game"
grows_past "$tmp/trace" 60 20 || fail "no play in the trace after 60 s: $(cat "$tmp/err")"
win=$(xdotool search --sync --pid $game | head -1)
[ -n "$win" ] || fail "no window of the game's"

# Stopped: the trace holds still for two seconds.
stops() {
  sleep 0.5
  a=$(lines "$tmp/trace"); sleep 2; b=$(lines "$tmp/trace")
  [ "$a" = "$b" ] || fail "$1: the trace grew from $a to $b lines"
}
xdotool windowminimize --sync $win
stops "minimised"
xdotool windowactivate --sync $win
grows_past "$tmp/trace" 10 "$b" || fail "restored: the game did not go on"

# Another window takes the focus: a second game's, small, aside.
"$bin" --data "$data" --mute --scale 1 --frames 100000 >/dev/null 2>&1 &
other=$!
pids="$pids $other"
xdotool search --sync --pid $other >/dev/null
i=0
until [ "$(xdotool getactivewindow 2>/dev/null)" != "$win" ]; do
  i=$((i + 1)); [ $i -lt 100 ] || fail "the second window never took the focus"; sleep 0.1
done
stops "unfocused"
xdotool windowactivate --sync $win
grows_past "$tmp/trace" 10 "$b" || fail "focused again: the game did not go on"

kill -TERM $game
wait $game || fail "the game ended with status $? after SIGTERM: $(cat "$tmp/err")"
# Every frame of the first life was played, none skipped across the pauses.
awk '/"ev":"life"/ { lives++ } lives == 1 && /"ev":"pass"/ {
  r = $0; sub(/.*"r":/, "", r); sub(/,.*/, "", r)
  if (n++ && r != last + 1) { print "FAIL: frame " last " then " r; bad = 1 }
  last = r } END { exit bad }' "$tmp/trace" || exit 1
echo "focus_pause: the trace stood still while minimised and while unfocused, $(lines "$tmp/trace") lines"
