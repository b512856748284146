#!/bin/sh
# Writes the seed corpora of fuzz/corpus/ from the game's own files: the
# generated data (build/data, from `make`), the maze sources and the golden
# input scripts. Run it again when a format changes:
#   sh fuzz/seeds.sh [DATA_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-$root/build/data}
out=$root/fuzz/corpus
[ -f "$data/sprite.raw" ] || { echo "seeds.sh: no game data in $data (run make first)" >&2; exit 1; }

byte() { printf "\\$(printf %o "$1")"; }
word() { byte $(($1 & 255)); byte $(($1 >> 8 & 255)); }  # little-endian 16 bits

# maze: the maze files, one with CR LF line ends, one cut in its sixth row
mkdir -p "$out/maze"
for m in desierto mar ciudad; do cp "$root/assets/mazes/$m.dat" "$out/maze/$m.dat"; done
sed 's/$/\r/' "$root/assets/mazes/selva.dat" > "$out/maze/selva_crlf.dat"
head -c 115 "$root/assets/mazes/polo.dat" > "$out/maze/polo_cut.dat"

# scores: a whole table as the game writes it, and one cut after two rows
mkdir -p "$out/scores"
row() { printf '%s' "$1"; head -c $((10 - ${#1})) /dev/zero; word $(($2 & 65535)); word $(($2 >> 16)); }
{ row ZAMPI 12345; row ANA 9000; row LUIS 700; row ZUX 30; row "ZUX SOFT" 0; } > "$out/scores/table.sco"
{ row AB 20; row QU 10; } > "$out/scores/two_rows.sco"

# palette: the count of colours (16 bits), then a palette file
mkdir -p "$out/palette"
{ word 256; cat "$data/present.PAL"; } > "$out/palette/present.pal"
{ word 256; cat "$data/NIVEL.PAL"; } > "$out/palette/nivel.pal"
{ word 100; head -c 500 "$data/nave.PAL"; } > "$out/palette/nave_cut.pal"

# raw: width and height (16 bits each), then a picture
mkdir -p "$out/raw"
{ word 160; word 128; cat "$data/letras.raw"; } > "$out/raw/letras.raw"
{ word 320; word 60; cat "$data/sprite2.raw"; } > "$out/raw/sprite2.raw"
{ word 320; word 20; head -c 3000 "$data/sprite.raw"; } > "$out/raw/sprite_cut.raw"

# cap: a palette and a 320x200 picture in one file
mkdir -p "$out/cap"
cat "$data/present.PAL" "$data/Present.RAW" > "$out/cap/present.cap"
{ cat "$data/nave.PAL"; head -c 6400 "$data/nave1.raw"; } > "$out/cap/nave_cut.cap"

# s1616: 16x16 pictures cut from the sprite sheet
mkdir -p "$out/s1616"
for cell in 0 41; do
  x=$((cell % 20 * 16)) y=$((cell / 20 * 20))
  for r in $(seq 0 15); do
    dd if="$data/sprite.raw" bs=1 skip=$(((y + r) * 320 + x)) count=16 status=none
  done > "$out/s1616/cell$cell.s16"
done

# script: golden input scripts
mkdir -p "$out/script"
for k in 02_steer_abandon 05_redefine 08_cheat_keys; do cp "$root/tests/golden/$k.keys" "$out/script/$k.keys"; done
# and a gamepad's events, with a replay's header
printf '# basurix 1.0.0 data 00\n# keys 32 30 17 31\n440 pad down a\n441 pad up a\n1418 pad axis leftx 30000\n1500 pad axis leftx 0\n1500 pad down dpdown\n1560 pad up dpdown\n1600 quit\n' > "$out/script/pad.keys"

# options: command lines, NUL between the words
mkdir -p "$out/options"
args() { for a in "$@"; do printf '%s' "$a"; byte 0; done; }
args --headless --data build/data --frames 5000 --screenshot 700:shot.png --screenshot 9:b.png > "$out/options/headless"
args --scale 4 --fullscreen --mute --input k.keys --trace t.jsonl --record r.keys --scores s.sco > "$out/options/window"
args --help --version > "$out/options/help"
args --language en --headless --config c.ini --language es > "$out/options/language"

# game: a maze's 220 cells, then key events of two bytes, the frames since
# the last one and the key (fuzz/game.cpp: 0 right, 1 left, 2 up, 3 down,
# 8 ESC, 9 the 1, 10 the 2, 13 the 0, 14 bar, 17 ENTER, 18 K, 19 M, 20 P,
# 22 A; +128 released); the first comes after the menu's 1.
mkdir -p "$out/game"
cells() { tr -d '\r\n' < "$root/assets/mazes/$1.dat"; }
ev() { byte "$1"; byte "$2"; }
wait_frames() { n=$1; while [ "$n" -gt 255 ]; do ev 255 150; n=$((n - 255)); done; byte "$n"; }
# Steer round the first board from the first frame of play, then ESC and a
# name: keys due before the name entry starts would come all at once.
{ cells desierto; wait_frames 977; byte 0; ev 82 128; ev 0 3; ev 60 131; ev 0 1; ev 80 129; ev 0 2
  ev 60 130; ev 0 0; ev 255 128; ev 0 8; ev 1 136; wait_frames 700; byte 22; ev 0 150; ev 0 17; ev 0 145; } > "$out/game/steer.game"
# Abandon at once, the name A, then the cheat keys on the menu and a cheat
# game on the sea maze: capsules, a cleared level, immunity.
{ cells mar; wait_frames 977; byte 8; ev 1 136; wait_frames 700; byte 22; ev 0 150; ev 0 17; ev 0 145
  ev 200 18; ev 0 19; ev 0 20; ev 2 146; ev 0 147; ev 0 148; ev 3 9; ev 1 137
  wait_frames 1000; byte 13; ev 1 141; ev 0 0; ev 100 128; ev 0 10; ev 1 138; ev 0 14; ev 0 3; ev 200 131; ev 0 142; } > "$out/game/cheat.game"
# A maze with open borders and codes the game never wrote, standing still.
{ printf '1 1 1 1 1 1 1 1 1 1 '; cells ciudad | cut -c21-200 | tr -d "\n"; printf '9 ~0\033\177\3771111111111111'; } > "$out/game/odd_maze.game"

# settings: the file as the game writes it at the first start, and a
# player's own: a byte-order mark, CR LF line ends, comments, bad lines
mkdir -p "$out/settings"
program=$root/build/basurix
rm -f "$out/settings/written.ini"
SDL_VIDEODRIVER=dummy "$program" --data "$data" --mute --config "$out/settings/written.ini" --frames 1
printf '\357\273\277# mine\r\nscale = 2  # small\r\nkeys = 32 30 17 31\r\nwindow=800x600\r\nvolume = 101\r\npad.a = 57\r\nfuture = 7\r\n' > "$out/settings/players.ini"

# replay: the headers of recorded replays (version, table, keys)
mkdir -p "$out/replay" "$out/verify" "$out/queue"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM
for k in 09_two_games 02_steer_abandon 04_cheat_levels; do
  "$program" --headless --data "$data" --input "$root/tests/golden/$k.keys" --scores "$tmp/$k.sco" \
    --record "$tmp/$k.replay" 2>/dev/null
done
grep '^#' "$tmp/09_two_games.replay" > "$out/replay/two_games.head"
# The second game of a session, with the table of the first.
"$program" --headless --data "$data" --input "$root/tests/golden/02_steer_abandon.keys" \
  --scores "$tmp/09_two_games.sco" --record "$tmp/second.replay" 2>/dev/null
grep '^#' "$tmp/second.replay" > "$out/replay/with_table.head"

# verify: real replays without their version line (a seed of any build plays)
for k in 09_two_games 02_steer_abandon 04_cheat_levels; do
  grep -v '^# basurix ' "$tmp/$k.replay" > "$out/verify/$k.replay"
done
grep -v '^# basurix ' "$tmp/second.replay" > "$out/verify/second.replay"
# and one that proves its game: it ends at the name's ENTER
printf '440 down 2\n441 up 2\n1418 down 77\n1460 up 77\n1500 down 1\n1501 up 1\n4000 down 49\n4000 up 49\n4000 down 28\n' > "$tmp/one.keys"
"$program" --headless --data "$data" --input "$tmp/one.keys" --scores "$tmp/one.sco" --record "$tmp/one.replay" --frames 6000
grep -v '^# basurix ' "$tmp/one.replay" > "$out/verify/one_game.replay"

# queue: a submission as a run queues it, and one of another shape
printf '{"data":"%s","name":"DOS","replay":"440 down 2\\n441 up 2\\n2000 quit\\n","score":120,"version":"1.0.0"}' \
  "$(printf '0%.0s' $(seq 64))" > "$out/queue/submission.json"
printf '{"name":"A","score":"12","version":1,"data":null,"replay":[]}' > "$out/queue/other.json"
