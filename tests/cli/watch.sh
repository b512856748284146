#!/bin/sh
# Watching a replay (--watch): in real time in a window, from the score table
# and the keys of the replay's header, as the headless run of the same keys
# on that table shows it; the player's own table and settings stay as they
# were, and nothing is written anywhere else.
set -u
bin=$1 data=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail=0
# A table of someone else's, shown on the score page of the attract cycle.
{ printf 'WATCHER\0\0\0\347\003\0\0'
  for _ in 1 2 3 4; do printf 'ZUX SOFT\0\0\0\0\0\0'; done; } > "$tmp/theirs.sco"
hex=$(od -An -v -tx1 "$tmp/theirs.sco" | tr -d ' \n')
{ echo "# table $hex"; echo "# keys 32 30 17 31"; echo "1301 quit"; } > "$tmp/replay"
# The player's own table, which must not move.
mkdir -p "$HOME/.local/share/basurix"
printf 'PLAYER\0\0\0\0\071\060\0\0' > "$HOME/.local/share/basurix/zampi.sco"
cp "$HOME/.local/share/basurix/zampi.sco" "$tmp/mine.before"

"$bin" --headless --data "$data" --scores "$tmp/theirs.sco" --input "$tmp/replay" \
  --screenshot "1300:$tmp/expected.png" || fail=1
# The theatre holds the replay's last frame until the watcher leaves: here
# after 1301 frames of the window's, which at 1x are the replay's.
mkdir "$tmp/tmpdir"
TMPDIR=$tmp/tmpdir SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$bin" --data "$data" --mute \
  --watch "$tmp/replay" --frames 1301 --screenshot "1300:$tmp/watched.png" ||
  { echo "FAIL: watching ended with $?"; fail=1; }
cmp -s "$tmp/expected.png" "$tmp/watched.png" ||
  { echo "FAIL: the watched score page is not the replay's table"; fail=1; }
cmp -s "$HOME/.local/share/basurix/zampi.sco" "$tmp/mine.before" ||
  { echo "FAIL: watching touched the player's table"; fail=1; }
[ ! -e "$HOME/.config/basurix/basurix.ini" ] || { echo "FAIL: watching wrote settings"; fail=1; }
[ -z "$(ls -A "$tmp/tmpdir")" ] || { echo "FAIL: watching wrote into TMPDIR"; fail=1; }
# A replay cannot be watched with another table, nor recorded again.
for o in --scores --record; do
  "$bin" --headless --data "$data" --watch "$tmp/replay" $o "$tmp/other" 2>"$tmp/err"
  [ $? = 2 ] && grep -q "no --record or --scores" "$tmp/err" || { echo "FAIL: --watch with $o"; fail=1; }
done
exit $fail
