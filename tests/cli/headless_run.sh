#!/bin/sh
# Start headless, take a screenshot of the presentation, press ESC: exit 0, a PNG written.
set -eu
bin=$1 data=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cp -r "$data" "$tmp/data"
printf '500 down 1\n' > "$tmp/keys"
"$bin" --headless --data "$tmp/data" --input "$tmp/keys" --screenshot "150:$tmp/present.png" --frames 5000
test -s "$tmp/present.png"
# Same script, same data: the same bytes.
"$bin" --headless --data "$tmp/data" --input "$tmp/keys" --screenshot "150:$tmp/again.png" --frames 5000
cmp "$tmp/present.png" "$tmp/again.png"
# A recorded session replays to the same picture, and ends where it was stopped.
printf '450 down 2\n455 up 2\n700 down 1\n701 up 1\n900 quit\n' > "$tmp/game.keys"
"$bin" --headless --data "$tmp/data" --input "$tmp/game.keys" --record "$tmp/rec.keys" \
  --screenshot "899:$tmp/live.png"
grep -q '^900 quit$' "$tmp/rec.keys"
"$bin" --headless --data "$tmp/data" --input "$tmp/rec.keys" --screenshot "899:$tmp/replay.png"
cmp "$tmp/live.png" "$tmp/replay.png"
