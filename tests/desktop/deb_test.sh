#!/bin/sh
# The two Debian packages on a fresh Debian: a minimal root made by debootstrap
# in a directory of the test's own, the game installed there with apt (which
# brings the libraries it depends on, and none of the server's), played as a
# player would, from any directory, as a user with a home of their own; then
# the server, whose unit systemd's own checker passes and whose command runs
# as the service's user with its table in /var/lib/basurix-server; the player
# sends the game's score there and it is read back from the table's page.
# Needs root (chroot), curl and Debian's mirror; takes one to three minutes,
# most of it debootstrap and apt (`make deb-test` runs it).
#   deb_test.sh GAME.deb SERVER.deb [SUITE [MIRROR]]
set -u
game_deb=$1 server_deb=$2
suite=${3:-$(. /etc/os-release && echo "$VERSION_CODENAME")}
mirror=${4:-http://deb.debian.org/debian}
for deb in "$game_deb" "$server_deb"; do
  [ -f "$deb" ] || { echo "deb_test: no package $deb"; exit 2; }
done
[ "$(id -u)" = 0 ] || { echo "deb_test: needs root (debootstrap, chroot)"; exit 2; }
for tool in debootstrap curl systemd-analyze; do
  command -v $tool >/dev/null || { echo "deb_test: needs $tool (scripts/setup deb)"; exit 2; }
done

root=$(mktemp -d "${TMPDIR:-/tmp}/basurix-deb-test-XXXXXX")
chmod 755 "$root"  # the root's / is everyone's: apt's own user and the player's
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  umount "$root/proc" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
fail() { echo "FAIL: $*"; exit 1; }
start=$(date +%s)

echo "deb_test: a minimal $suite from $mirror in $root"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -20 "$root.log"; rm -f "$root.log"; fail "debootstrap"; }
rm -f "$root.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin "$@"; }
packages() { in_root dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii'; }
install() {
  in_root sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $*" \
    >"$root/tmp/apt.log" 2>&1 || { cat "$root/tmp/apt.log"; fail "apt-get install $*"; }
}

cp "$game_deb" "$server_deb" "$root/tmp/"
game=/tmp/$(basename "$game_deb") server=/tmp/$(basename "$server_deb")
in_root apt-get update -qq >"$root/tmp/apt.log" 2>&1 || { cat "$root/tmp/apt.log"; fail "apt-get update in the root"; }
before=$(packages)
install "$game"
depends=$(in_root dpkg-query -W -f='${Depends}' basurix)
echo "deb_test: the game brought $(($(packages) - before)) packages; it depends on: $depends"
printf '%s\n' "$depends" | grep -q libsdl2 || fail "no dependency on SDL2 worked out"
printf '%s\n' "$depends" | grep -q -e libpq -e sqlite && fail "the game depends on the server's libraries"

# On the menu and on a player's PATH.
[ -f "$root/usr/share/applications/org.basurix.basurix.desktop" ] || fail "no menu entry"
[ -f "$root/usr/share/icons/hicolor/256x256/apps/basurix.png" ] || fail "no icon"
[ -f "$root/usr/share/man/man6/basurix.6.gz" ] || fail "no manual page"
[ -f "$root/usr/share/games/basurix/sprite.raw" ] || fail "no game data in /usr/share/games/basurix"

# (The game as a player installs it: with what it recommends.)
# A player of the root's own, in their home, playing from elsewhere, with the
# PATH a login shell gives.
in_root useradd -m player || fail "useradd"
as_player() {
  chroot --userspec=player:player "$root" /usr/bin/env -i HOME=/home/player /bin/sh -lc "$*"
}
[ "$(as_player 'command -v basurix')" = /usr/games/basurix ] || fail "basurix is not on a player's PATH"
as_player basurix --version | grep -q '^basurix ' || fail "basurix --version"
# A game from the menu, steered, abandoned; the name AB for the table.
cp "$(dirname "$0")/../support/game_ab.keys" "$root/tmp/game.keys"
as_player 'cd / && basurix --headless --input /tmp/game.keys --record /tmp/game.rec --screenshot 1000:/tmp/board.png' ||
  fail "a headless game from /"
[ -s "$root/tmp/board.png" ] || fail "no screenshot of the board"
[ -s "$root/home/player/.local/share/basurix/zampi.sco" ] || fail "no score table in the player's data directory"
# A window with no screen: the settings are written at the first start.
as_player 'cd /tmp && SDL_VIDEODRIVER=dummy basurix --mute --frames 30' || fail "a run in a window"
grep -q '^scaling = sharp$' "$root/home/player/.config/basurix/basurix.ini" ||
  fail "no settings in the player's settings directory"
# No display at all: one line, and status 2.
as_player 'cd /tmp && basurix --mute --frames 30' >"$root/tmp/out" 2>&1
rc=$?
[ $rc = 2 ] && [ "$(wc -l <"$root/tmp/out")" = 1 ] || fail "no display: status $rc, said: $(cat "$root/tmp/out")"

# The server, beside systemd (whose units its checker needs; nothing it
# recommends), as a Debian system has it; the package makes its user and
# enables its unit.
install --no-install-recommends systemd "$server"
getent_home=$(in_root getent passwd basurix-server | cut -d: -f6)
[ "$getent_home" = /var/lib/basurix-server ] || fail "no user basurix-server with its home in /var/lib"
[ "$(in_root stat -c %U /var/lib/basurix-server)" = basurix-server ] || fail "/var/lib/basurix-server is not the server's"
unit=/lib/systemd/system/basurix-server.service
[ -L "$root/etc/systemd/system/multi-user.target.wants/basurix-server.service" ] || fail "the unit is not enabled"
out=$(systemd-analyze verify --man=no --root="$root" "$unit" 2>&1) || fail "systemd-analyze verify: $out"
[ -z "$out" ] || fail "systemd-analyze verify: $out"
[ -f "$root/usr/share/man/man1/basurix-server.1.gz" ] || fail "no manual page of the server"
[ -f "$root/usr/share/basurix-server/web/index.html" ] || fail "no web page for the server"

# Where there is no systemd running (here), the unit's own command, as its
# user and in its directory, on a free port rather than the unit's.
command=$(sed -n 's/^ExecStart=//p' "$root$unit" | sed 's/--listen [^ ]*/--listen 127.0.0.1:0/')
case "$command" in */basurix-server\ *--listen\ 127.0.0.1:0*) ;; *) fail "the unit runs '$command'" ;; esac
# shellcheck disable=SC2086
chroot --userspec=basurix-server:basurix-server "$root" /usr/bin/env -i HOME=/var/lib/basurix-server \
  PATH=/usr/bin:/bin $command 2>"$root/tmp/server.log" &
server_pid=$!
url=""
i=0
while [ -z "$url" ] && [ $i -lt 300 ]; do
  url=$(sed -n 's|.* on \(http://127\.0\.0\.1:[0-9]*\)/$|\1|p' "$root/tmp/server.log")
  kill -0 $server_pid 2>/dev/null || break
  sleep 0.1; i=$((i + 1))
done
[ -n "$url" ] || fail "the server did not start: $(cat "$root/tmp/server.log")"
echo "deb_test: $(head -1 "$root/tmp/server.log")"
as_player "basurix --submit /tmp/game.rec --server $url" >"$root/tmp/submit.out" 2>&1 ||
  fail "basurix --submit: $(cat "$root/tmp/submit.out")"
[ -s "$root/var/lib/basurix-server/scores.db" ] || fail "no table in /var/lib/basurix-server"
page=$(curl -fsS "$url/") || fail "no table page"
printf '%s\n' "$page" | grep -q '<td>AB</td><td class="s">0*[1-9][0-9]*</td>' ||
  fail "the page does not show AB's score: $page"
replay=$(printf '%s\n' "$page" | sed -n 's|.*href="/play/?replay=\(/api/v1/scores/[0-9]*/replay\)".*|\1|p' | head -1)
[ -n "$replay" ] || fail "no row of the page links its replay"
curl -fsS "$url$replay" >"$root/tmp/replay" && grep -q '^# basurix' "$root/tmp/replay" ||
  fail "the page's row does not lead to its replay"
curl -fsS "$url/play/" >"$root/tmp/play.html" && grep -q '<html' "$root/tmp/play.html" ||
  fail "the server does not serve the web page at /play/"
kill $server_pid && wait $server_pid
rc=$?
server_pid=""
[ $rc = 0 ] || fail "the server ended with status $rc after SIGTERM"
echo "deb_test: played, submitted ($(cat "$root/tmp/submit.out")) and read back from $url/"
echo "deb_test: passed in $(($(date +%s) - start)) s"
