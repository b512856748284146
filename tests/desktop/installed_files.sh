#!/bin/sh
# What `cmake --install` puts on a desktop, installed into a directory of the
# test's own: the program and its data, a menu entry and an AppStream
# description that their validators pass, the icons in every hicolor size,
# and a manual page that man shows without a warning.
#   installed_files.sh BUILD_DIR   (needs desktop-file-validate, appstreamcli, man and file)
set -u
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
no() { echo "FAIL: $*"; fail=1; }

cmake --install "$build" --prefix "$tmp/usr" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
share=$tmp/usr/share
[ -x "$tmp/usr/bin/basurix" ] || no "no program in bin"
module=no
for f in "$tmp"/usr/lib*/basurix/basurix-sdl.so "$tmp"/usr/lib/*/basurix/basurix-sdl.so; do
  [ -f "$f" ] && module=yes
done
[ $module = yes ] || no "no window module in lib/basurix"
[ -f "$share/basurix/sprite.raw" ] && [ -f "$share/basurix/icon.rgba" ] || no "no game data in share/basurix"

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

page=$share/man/man6/basurix.6.gz
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || no "man --warnings: $warnings"
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
for section in SYNOPSIS OPTIONS KEYS GAMEPAD SETTINGS FILES ENVIRONMENT; do
  printf '%s\n' "$text" | grep -q "^$section" || no "the manual has no $section"
done
# Every option the program takes is in the manual.
for option in $("$tmp/usr/bin/basurix" --help | grep -o -- '--[a-z]*' | sort -u); do
  printf '%s\n' "$text" | grep -q -- "$option" || no "the manual does not tell $option"
done
exit $fail
