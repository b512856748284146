#!/bin/sh
# The theatre headless: a replay the game recorded, watched through a script
# of the watcher's keys (pause, steps, speeds, seeks back and forward, the
# lives, the start, as fast as it goes to the end, and again from the start);
# its trace says which frame of the replay each host frame shows, and every
# picture taken on the way is the one the replay's own run shows at that frame.
set -u
bin=$1 data=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail=0
say() { echo "FAIL: $*"; fail=1; }

# A game of three lives, lost one by one, a name entered, the attract cycle after.
src=$(dirname "$0")/../golden/12_natural_play.keys
"$bin" --headless --data "$data" --scores "$tmp/rec.sco" --input "$src" --record "$tmp/replay" \
  --trace "$tmp/game.trace" || { echo "FAIL: recording"; exit 1; }
lives=$(grep -o '"ev":"life","r":[0-9]*' "$tmp/game.trace" | sed 's/.*://' | awk '{ print $1 + 1 }')
last=$(tail -1 "$tmp/replay" | cut -d' ' -f1)

# The watcher's keys, by host frame (Shift is 42; arrows and pages after 0xE0).
tap() { echo "$1 down $2"; echo "$1 up $2"; }
{ tap 100 57                                 # pause at frame 100
  tap 110 52; tap 112 52; tap 114 51         # . . ,
  tap 120 57                                 # on at 1x
  tap 130 13                                 # 2x
  tap 140 12; tap 141 12; tap 142 12         # 1x, 1/2x, 1/4x
  tap 160 27; tap 161 27                     # ] ]: 1x
  tap 170 0xE04D                             # Right: 10 s on
  echo "175 down 42"; tap 175 0xE04D; echo "175 up 42"   # Shift+Right: a minute on
  tap 180 0xE04B                             # Left: 10 s back
  tap 190 0xE051                             # PgDn: the next life
  tap 280 0xE049                             # PgUp: back to the start of that life
  tap 285 0xE049                             # and at once the one before
  tap 290 0xE047                             # Home
  for h in 300 301 302 303 304 305; do tap $h 78; done   # keypad +: as fast as it goes
  for h in 390 391 392 393 394; do tap $h 12; done       # back to 1x
  tap 400 57                                 # at the end: again from the start
  tap 410 1                                  # ESC
} > "$tmp/keys"

shots=""
for h in 100 113 115 150 171 176 181 191 281 286 291 380 405; do
  shots="$shots --screenshot $h:$tmp/seen-$h.png"
done
# shellcheck disable=SC2086
"$bin" --headless --data "$data" --watch "$tmp/replay" --input "$tmp/keys" --trace "$tmp/shown" \
  $shots || say "the theatre ended with $?"
frame() { grep "\"h\":$1," "$tmp/shown" | sed 's/.*"r":\([0-9]*\).*/\1/'; }
field() { grep "\"h\":$1," "$tmp/shown" | sed "s/.*\"$2\":\([^,}]*\).*/\1/"; }
expect() {  # host frame, the replay's frame it shows
  [ "$(frame "$1")" = "$2" ] || say "host frame $1 shows frame $(frame "$1"), not $2"
}

[ "$(grep -c . "$tmp/shown")" = 409 ] || say "the theatre did not end at its ESC (host frame 410)"
expect 1 1; expect 99 99
expect 100 100; expect 109 100; [ "$(field 105 paused)" = true ] || say "not paused at 105"
expect 110 101; expect 112 102; expect 114 101
expect 121 102; expect 129 110
expect 131 113; expect 139 129                       # 2x
expect 143 132; expect 144 133; expect 148 134; expect 152 135   # 1/4x: a frame every 4
[ "$(field 145 speed)" = '"1/4X"' ] || say "the speed at 145 is $(field 145 speed), not 1/4X"
r=$(frame 169); expect 170 $((r + 1 + 701)); expect 175 $((r + 6 + 701 + 4205))
expect 180 $((r + 11 + 4205))
# PgDn: the first life that starts after the frame shown; PgUp: the start
# of the life shown when more than a second in, else the one before.
at=$(frame 189); next=""; before=""
for l in $lives; do
  [ -z "$next" ] && [ "$l" -gt "$((at + 1))" ] && next=$l
done
expect 190 "$next"
for l in $lives; do [ "$l" -lt "$next" ] && before=$l; done
expect 280 "$next"; expect 285 "$before"
expect 290 1
# As fast as it goes, to the last frame, where it stops.
r=$(frame 380)
[ "$r" = "$last" ] || say "as fast as it goes reached $r by host frame 380, not the end $last"
[ "$(field 380 last)" = true ] && [ "$(field 380 paused)" = true ] || say "not paused at the end"
[ "$(field 380 end)" = "$last" ] || say "the end is $(field 380 end), not $last"
expect 400 1; expect 405 6

# Every picture seen is the replay's own at that frame.
plain=""
for h in 100 113 115 150 171 176 181 191 281 286 291 380 405; do
  plain="$plain --screenshot $(frame $h):$tmp/plain-$h.png"
done
# shellcheck disable=SC2086
"$bin" --headless --data "$data" --input "$tmp/replay" $plain || say "the replay's own run"
for h in 100 113 115 150 171 176 181 191 281 286 291 380 405; do
  cmp -s "$tmp/seen-$h.png" "$tmp/plain-$h.png" ||
    say "host frame $h: the picture of frame $(frame $h) is not the replay's"
done

# Each process of the stage keeps its own score table: the score page of
# the attract cycle, seen again after the game has saved its row (the scan,
# and the watcher gone to the end as fast as it goes), shows the table as it
# was. The game of above, 800 frames later, on a table of someone else's.
{ printf 'WATCHER\0\0\0\001\0\0\0'
  for _ in 1 2 3 4; do printf 'ZUX SOFT\0\0\0\0\0\0'; done; } > "$tmp/theirs.sco"
{ echo "# table $(od -An -v -tx1 "$tmp/theirs.sco" | tr -d ' \n')"; echo "# keys 77 75 72 80"
  grep -v '^#' "$src" | awk '{ $1 += 800; print }'; } > "$tmp/later"
{ for h in 2 3 4 5 6 7; do tap $h 78; done             # as fast as it goes, to the end
  tap 60 0xE047; tap 61 0xE04D                         # Home, Right
  for h in 62 63 64 65 66; do tap $h 12; done; tap 67 57; tap 300 1; } > "$tmp/keys2"  # 1x; on; ESC
"$bin" --headless --data "$data" --watch "$tmp/later" --input "$tmp/keys2" --trace "$tmp/shown2" \
  --screenshot "265:$tmp/seen-table.png" || say "the theatre of the later game ended with $?"
[ "$(grep '"h":59,' "$tmp/shown2" | sed 's/.*"last":\([a-z]*\).*/\1/')" = true ] ||
  say "as fast as it goes did not reach the later game's end by host frame 59"
[ "$(grep '"h":265,' "$tmp/shown2" | sed 's/.*"r":\([0-9]*\).*/\1/')" = 900 ] || say "host frame 265 is not frame 900"
cp "$tmp/theirs.sco" "$tmp/plain.sco"
"$bin" --headless --data "$data" --input "$tmp/later" --scores "$tmp/plain.sco" --frames 900 \
  --screenshot "900:$tmp/plain-table.png" || say "the later game's own run"
cmp -s "$tmp/seen-table.png" "$tmp/plain-table.png" ||
  say "the score page seen again after the save is not the table the replay started with"

# Nothing of the stage is left running.
pgrep -f -- "--watch $tmp/replay" >/dev/null && say "a process of the stage was left running"
# The watcher's keys cannot end the stage's game: the replay's own ESC is its own.
{ echo "# keys 77 75 72 80"; echo "5 quit"; } > "$tmp/short"
"$bin" --headless --data "$data" --watch "$tmp/short" --trace "$tmp/short.shown" || say "a short replay"
[ "$(tail -1 "$tmp/short.shown" | sed 's/.*"r":\([0-9]*\).*/\1/')" = 5 ] || say "a 5-frame replay does not end at 5"
exit $fail
