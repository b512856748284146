#!/bin/sh
# The window's own keys in a window under a virtual X server: Alt+Enter
# (full screen and back) and F12 (a screenshot) pressed during play never
# reach the game, not even the Alt (the game's trace lists the keys held at
# every pass), unless the player has bound Alt as a direction.
#   window_keys.sh BASURIX DATA
set -u
bin=$1 data=$2
name=window_keys
. "$(dirname "$0")/../../support/xserver.sh"
xserver

# A game in the cheat mode (K, M and P held on the menu), which has no
# arrival animation: play from frame 1018.
printf '440 down 37\n440 down 50\n440 down 25\n442 up 37\n442 up 50\n442 up 25\n445 down 2\n446 up 2\n' \
  > "$tmp/game.keys"
# Two games at once, with the bound directions right, left, up, down of
# their settings (none: the cursor keys).
start() {  # NAME [KEYS]
  printf 'remember_keys = on\n' > "$tmp/$1.ini"
  [ -n "${2:-}" ] && printf 'keys = %s\n' "$2" >> "$tmp/$1.ini"
  "$bin" --data "$data" --mute --scale 1 --config "$tmp/$1.ini" --input "$tmp/game.keys" \
    --trace "$tmp/$1.trace" --frames 100000 2>"$tmp/$1.err" &
  eval "$1=$!"
  pids="$pids $!"
}
start plain
start bound "77 75 56 80"
for name in plain bound; do
  i=0
  until grep -q '"ev":"pass"' "$tmp/$name.trace" 2>/dev/null; do
    i=$((i + 1)); [ $i -lt 400 ] || fail "$name: no play after 40 s: $(cat "$tmp/$name.err")"; sleep 0.1
  done
done
for name in plain bound; do
  eval "game=\$$name"
  win=$(xdotool search --sync --pid "$game" | head -1)
  for k in alt+Return alt+Return F12 alt+Return alt+Return; do
    xdotool key --window "$win" --delay 150 "$k"
    sleep 0.3
  done
  xdotool keydown --window "$win" alt; sleep 0.3; xdotool keyup --window "$win" alt; sleep 0.3
  kill "$game"
  wait "$game"
done
held() { grep '"ev":"pass"' "$1" | grep -c '"k":\[[^]]*\b56\b'; }

[ "$(held "$tmp/plain.trace")" = 0 ] || fail "the Alt reached the game in $(held "$tmp/plain.trace") passes"
grep '"ev":"pass"' "$tmp/plain.trace" | grep -q '"k":\[[^]]*\b\(28\|88\)\b' &&
  fail "Enter or F12 reached the game"
ls "$XDG_DATA_HOME/basurix/screenshots/"*.png >/dev/null 2>&1 || fail "F12 took no screenshot"
# Bound as up, the Alt is the game's: it steers.
[ "$(held "$tmp/bound.trace")" -gt 0 ] || fail "an Alt bound as a direction never reached the game"
exit 0
