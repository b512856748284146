# A virtual X server of the test's own, for the window's shell tests;
# sourced, after the script has named itself:
#   name=NAME; . "$(dirname "$0")/../../support/xserver.sh"; xserver TOOL...
# Sets up $tmp (removed at the end), $pids (killed at the end: append what
# runs in the background), fail MESSAGE; `xserver` checks the tools (Xvfb
# among them; one missing skips the test, fails it under CI) and starts Xvfb
# on a display it names itself, exported as DISPLAY, once it answers.
# Under the sanitizers: the window's libraries keep some memory to the end.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../../support" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

tmp=$(mktemp -d)
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

xserver() {
  missing=""
  for tool in Xvfb xdotool "$@"; do command -v "$tool" >/dev/null || missing="$missing $tool"; done
  if [ -n "$missing" ]; then
    echo "$name: needs$missing (scripts/setup test installs them)"
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
  pids="$pids $!"
  i=0
  until [ -s "$tmp/display" ]; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "Xvfb did not start"; sleep 0.1
  done
  export DISPLAY=:$(cat "$tmp/display")
  i=0
  until xdotool getmouselocation >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "no answer from our X server $DISPLAY"; sleep 0.1
  done
}
