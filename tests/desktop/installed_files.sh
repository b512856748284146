#!/bin/sh
# What `cmake --install` puts on a desktop, installed into a directory of the
# test's own: the game where Debian keeps games and its data, a menu entry and
# an AppStream description that their validators pass, the icons in every
# hicolor size, and a manual page that man shows without a warning and that
# tells every option and setting; the server, its manual page likewise, and a
# systemd unit that starts it with options it takes.
#   installed_files.sh BUILD_DIR   (needs desktop-file-validate, appstreamcli, man and file)
set -u
build=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
no() { echo "FAIL: $*"; fail=1; }

cmake --install "$build" --prefix "$tmp/usr" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
share=$tmp/usr/share
game=$tmp/usr/games/basurix server=$tmp/usr/bin/basurix-server
[ -x "$game" ] || no "no game in games"
[ -x "$server" ] || no "no server in bin"
module=no
for f in "$tmp"/usr/lib*/basurix/basurix-sdl.so "$tmp"/usr/lib/*/basurix/basurix-sdl.so; do
  [ -f "$f" ] && module=yes
done
[ $module = yes ] || no "no window module in lib/basurix"
[ -f "$share/games/basurix/sprite.raw" ] && [ -f "$share/games/basurix/icon.rgba" ] ||
  no "no game data in share/games/basurix"
# Moved elsewhere, the game finds its data and modules relative to itself.
(cd / && "$game" --headless --frames 2) || no "the installed game does not find its data from /"
for doc in basurix basurix-server; do
  [ -s "$share/doc/$doc/copyright" ] && [ -s "$share/doc/$doc/changelog.gz" ] ||
    no "no copyright and changelog in share/doc/$doc"
done
# The changelog's first entry is this version, in Debian's form.
version=$("$game" --version | sed -n 's/^basurix \([^ ]*\) data .*/\1/p' | tr - +)
head=$(gzip -dc "$share/doc/basurix/changelog.gz" | head -1)
[ "$head" = "basurix ($version) unstable; urgency=medium" ] || no "the changelog begins '$head', not version $version"

desktop=$share/applications/org.basurix.basurix.desktop
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || no "desktop-file-validate: $out"
grep -q '^Exec=basurix$' "$desktop" || no "the menu entry does not start basurix from the PATH"
grep -q '^Icon=basurix$' "$desktop" || no "the menu entry's icon is not basurix"
out=$(appstreamcli validate --no-net "$share/metainfo/org.basurix.basurix.metainfo.xml" 2>&1) ||
  no "appstreamcli validate: $out"

for s in 16 22 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${s}x$s/apps/basurix.png
  file "$png" | grep -q "PNG image data, $s x $s, 8-bit/color RGBA" || no "icon $s: $(file "$png")"
done

# manual PAGE PROGRAM SECTION...: man shows PAGE without a warning, with these
# sections, and it tells every option of PROGRAM's --help; its text in $text.
manual() {
  page=$1 program=$2
  shift 2
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || no "$page: man --warnings: $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
  for section in "$@"; do
    printf '%s\n' "$text" | grep -q "^$section" || no "$page has no $section"
  done
  for option in $("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    printf '%s\n' "$text" | grep -q -- "$option" || no "$page does not tell $option"
  done
}
manual "$share/man/man1/basurix-server.1.gz" "$server" SYNOPSIS OPTIONS REQUESTS FILES "EXIT STATUS"
manual "$share/man/man6/basurix.6.gz" "$game" SYNOPSIS OPTIONS KEYS GAMEPAD SETTINGS FILES ENVIRONMENT \
  "EXIT STATUS"
# Every setting the game writes is in the manual's and the README's tables.
mkdir -p "$tmp/config"
XDG_CONFIG_HOME=$tmp/config SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$game" --mute --frames 2 ||
  no "a window with nothing behind it"
settings=$(printf '%s\n' "$text" | sed -n '/^SETTINGS/,/^FILES/p')
for key in $(sed -n 's/^\([a-z_]*\)\(\.[a-z]*\)\{0,1\} =.*/\1/p' "$tmp/config/basurix/basurix.ini" | sort -u); do
  [ "$key" = pad ] && key=pad.
  printf '%s\n' "$settings" | grep -q "^ *$key" || no "the manual's SETTINGS do not tell $key"
  grep -q "^| \`$key" "$src/README.md" || no "the README's settings table does not tell $key"
done

# The unit starts the installed server with options it takes (--help after
# them: each is read before it ends).
unit=$tmp/usr/lib/systemd/system/basurix-server.service
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
case "$exec_start" in
  */bin/basurix-server\ *) ;;
  *) no "the unit starts '$exec_start'" ;;
esac
# shellcheck disable=SC2086
"$server" ${exec_start#* } --help >/dev/null || no "the server does not take the unit's options: $exec_start"
grep -q '^User=basurix-server$' "$unit" && grep -q '^StateDirectory=basurix-server$' "$unit" ||
  no "the unit does not run the server as its own user with its own state directory"
exit $fail
