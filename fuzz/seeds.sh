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
