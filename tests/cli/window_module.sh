#!/bin/sh
# The window lives in a module of its own: a headless run loads no window
# library; a window run loads the module beside the program; a program
# without its module says so in one line and ends with status 2.
set -u
bin=$1 data=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail=0
loaded() {  # the shared objects a run loads, one a line
  LD_DEBUG=files "$@" 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\).*/\1/p' | sort -u
}
loaded "$bin" --headless --data "$data" --frames 2 > "$tmp/headless"
if grep -qi "sdl" "$tmp/headless"; then
  echo "FAIL: a headless run loaded: $(tr '\n' ' ' < "$tmp/headless")"; fail=1
fi
# SDL's own stand-in display: a window with nothing behind it.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy loaded "$bin" --data "$data" --frames 2 --mute \
  > "$tmp/window"
if ! grep -q "basurix-sdl.so" "$tmp/window" || ! grep -q "libSDL2" "$tmp/window"; then
  echo "FAIL: a window run did not load the module and SDL: $(tr '\n' ' ' < "$tmp/window")"; fail=1
fi
cp "$bin" "$tmp/basurix"
"$tmp/basurix" --data "$data" --frames 2 --mute >"$tmp/out" 2>"$tmp/err"; rc=$?
if [ "$rc" != 2 ] || [ "$(wc -l < "$tmp/err")" != 1 ] ||
   ! grep -q "^basurix: cannot load the window module basurix-sdl.so" "$tmp/err"; then
  echo "FAIL: without its module -> rc=$rc stderr: $(cat "$tmp/err")"; fail=1
fi
"$tmp/basurix" --headless --data "$data" --frames 2 || { echo "FAIL: headless without the module"; fail=1; }
# No display (over ssh, on a console): no window drawn nowhere, but a line
# that points to --headless.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR \
  "$bin" --data "$data" --frames 2 --mute >"$tmp/out" 2>"$tmp/err"; rc=$?
if [ "$rc" != 2 ] || [ "$(wc -l < "$tmp/err")" != 1 ] ||
   ! grep -q "^basurix: no display to open a window on .*--headless" "$tmp/err"; then
  echo "FAIL: no display -> rc=$rc stderr: $(cat "$tmp/err")"; fail=1
fi
exit $fail
