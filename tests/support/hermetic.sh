#!/bin/sh
# Runs a test command in a fresh temporary directory of its own, which is
# also its HOME, its XDG directories and its TMPDIR, and removes it after:
#   hermetic.sh COMMAND [ARG ...]
set -u
# Named after this shell: one a kill left behind (its process gone, made
# over an hour ago) is removed by the next.
for old in "${TMPDIR:-/tmp}"/basurix-test-[0-9]*-*; do
  pid=${old##*/basurix-test-}; pid=${pid%%-*}
  [ -d "$old" ] && [ ! -d "/proc/$pid" ] && [ -n "$(find "$old" -maxdepth 0 -mmin +60)" ] && rm -rf "$old"
done
root=$(mktemp -d "${TMPDIR:-/tmp}/basurix-test-$$-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home/.local/share" "$root/home/.config" "$root/home/.cache" "$root/tmp"
HOME="$root/home" XDG_DATA_HOME="$root/home/.local/share" XDG_CONFIG_HOME="$root/home/.config" \
XDG_CACHE_HOME="$root/home/.cache" TMPDIR="$root/tmp" TEST_TMPDIR="$root/tmp" "$@"
