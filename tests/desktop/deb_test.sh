#!/bin/sh
# The Debian package on a fresh Debian: a minimal root made by debootstrap in
# a directory of the test's own, the package installed there with apt (which
# brings the libraries it depends on), then played as a player would, from
# any directory, as a user with a home of their own. Needs root (chroot) and
# Debian's mirror; takes a few minutes (`make deb-test` runs it).
#   deb_test.sh PACKAGE.deb [SUITE [MIRROR]]
set -u
deb=$1
suite=${2:-$(. /etc/os-release && echo "$VERSION_CODENAME")}
mirror=${3:-http://deb.debian.org/debian}
[ -f "$deb" ] || { echo "deb_test: no package $deb"; exit 2; }
[ "$(id -u)" = 0 ] || { echo "deb_test: needs root (debootstrap, chroot)"; exit 2; }
command -v debootstrap >/dev/null || { echo "deb_test: needs debootstrap (scripts/setup deb)"; exit 2; }

root=$(mktemp -d "${TMPDIR:-/tmp}/basurix-deb-test-XXXXXX")
chmod 755 "$root"  # the root's / is everyone's: apt's own user and the player's
cleanup() {
  umount "$root/proc" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT INT TERM
fail() { echo "FAIL: $*"; exit 1; }
start=$(date +%s)

echo "deb_test: a minimal $suite from $mirror in $root"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -20 "$root.log"; rm -f "$root.log"; fail "debootstrap"; }
rm -f "$root.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin "$@"; }

cp "$deb" "$root/tmp/"
name=$(basename "$deb")
in_root apt-get update -qq >"$root/tmp/apt.log" 2>&1 || { cat "$root/tmp/apt.log"; fail "apt-get update in the root"; }
in_root sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/$name" >"$root/tmp/apt.log" 2>&1 ||
  { cat "$root/tmp/apt.log"; fail "apt install ./$name"; }
echo "deb_test: installed; it depends on: $(in_root dpkg-query -W -f='${Depends}' basurix)"
in_root dpkg-query -W -f='${Depends}' basurix | grep -q libsdl2 || fail "no dependency on SDL2 worked out"

# On the menu and on the PATH.
[ -f "$root/usr/share/applications/org.basurix.basurix.desktop" ] || fail "no menu entry"
[ -f "$root/usr/share/icons/hicolor/256x256/apps/basurix.png" ] || fail "no icon"
[ -f "$root/usr/share/man/man6/basurix.6.gz" ] || fail "no manual page"
[ "$(in_root sh -c 'command -v basurix')" = /usr/bin/basurix ] || fail "basurix is not on the PATH"

# A player of the root's own, in their home, playing from elsewhere.
in_root useradd -m player || fail "useradd"
as_player() {
  chroot --userspec=player:player "$root" /usr/bin/env -i HOME=/home/player \
    PATH=/usr/local/bin:/usr/bin:/bin "$@"
}
as_player basurix --version | grep -q '^basurix ' || fail "basurix --version"
# A game from the menu, steered, abandoned; the name AB for the table.
cat >"$root/tmp/game.keys" <<'KEYS'
440 down 2
441 up 2
1418 down 77
1500 up 77
1900 down 1
1901 up 1
4000 down 30
4000 up 30
4000 down 48
4000 up 48
4000 down 28
4000 up 28
6000 quit
KEYS
as_player sh -c 'cd / && basurix --headless --input /tmp/game.keys --screenshot 1000:/tmp/board.png' ||
  fail "a headless game from /"
[ -s "$root/tmp/board.png" ] || fail "no screenshot of the board"
[ -s "$root/home/player/.local/share/basurix/zampi.sco" ] || fail "no score table in the player's data directory"
# A window with no screen: the settings are written at the first start.
as_player sh -c 'cd /tmp && SDL_VIDEODRIVER=dummy basurix --mute --frames 30' || fail "a run in a window"
grep -q '^scaling = sharp$' "$root/home/player/.config/basurix/basurix.ini" ||
  fail "no settings in the player's settings directory"
echo "deb_test: passed in $(($(date +%s) - start)) s"
