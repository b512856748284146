#!/bin/sh
# Where a player's files go: $XDG_DATA_HOME and $XDG_CONFIG_HOME when they are
# absolute paths, else under an absolute $HOME; a relative value of any of the
# three is ignored (the XDG rule), so nothing lands under the directory the
# game was started from.
set -u
bin=$1 data=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail=0
# A game from the menu, abandoned, the name AB saved: a score table written.
keys=$(cd "$(dirname "$0")/../support" && pwd)/game_ab.keys
# run CASE ENV...: a headless game for the table, a window with nothing behind
# it for the settings, from an empty directory of the case's own.
run() {
  case=$1
  shift
  mkdir -p "$tmp/$case/cwd" "$tmp/$case/home"
  (cd "$tmp/$case/cwd" &&
    env -u XDG_DATA_HOME -u XDG_CONFIG_HOME "$@" "$bin" --headless --data "$data" \
      --input "$keys" &&
    env -u XDG_DATA_HOME -u XDG_CONFIG_HOME SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@" \
      "$bin" --data "$data" --mute --frames 5) >/dev/null 2>"$tmp/$case/err" ||
    { echo "FAIL: $case: status $?: $(cat "$tmp/$case/err")"; fail=1; }
  left=$(cd "$tmp/$case/cwd" && find . -mindepth 1)
  [ -z "$left" ] || { echo "FAIL: $case: written under the working directory: $left"; fail=1; }
}
# has CASE FILE...: exactly these files were written, under the case's directory.
has() {
  case=$1
  shift
  want=$(for f in "$@"; do echo "$f"; done | sort)
  got=$(cd "$tmp/$case" && find . -type f ! -path ./err | sed 's|^\./||' | sort)
  [ "$got" = "$want" ] || { echo "FAIL: $case: wrote [$(echo $got)], not [$(echo $want)]"; fail=1; }
}
table=.local/share/basurix/zampi.sco ini=.config/basurix/basurix.ini

run absolute HOME="$tmp/absolute/home" XDG_DATA_HOME="$tmp/absolute/data" XDG_CONFIG_HOME="$tmp/absolute/config"
has absolute data/basurix/zampi.sco config/basurix/basurix.ini
run home HOME="$tmp/home/home"
has home "home/$table" "home/$ini"
run relative_xdg HOME="$tmp/relative_xdg/home" XDG_DATA_HOME=data XDG_CONFIG_HOME=config
has relative_xdg "home/$table" "home/$ini"
run relative_home HOME=home
has relative_home
run relative_all HOME=home XDG_DATA_HOME=data XDG_CONFIG_HOME=config
has relative_all
exit $fail
