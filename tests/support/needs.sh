#!/bin/sh
# Runs a test's command when the tools it needs are on the PATH, looked for
# when the test runs, not when the build was configured. Else says which are
# missing and ends as skipped (77), or as failed under CI=true.
#   needs.sh TEST TOOL... -- COMMAND [ARG ...]
set -u
name=$1
shift
missing=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  command -v "$1" >/dev/null 2>&1 || missing="$missing $1"
  shift
done
[ $# -gt 1 ] || { echo "usage: needs.sh TEST TOOL... -- COMMAND [ARG ...]" >&2; exit 2; }
shift
if [ -n "$missing" ]; then
  if [ "${CI:-}" = true ]; then
    echo "$name FAILED: needs$missing (scripts/setup test installs them; CI=true: nothing may be skipped)"
    exit 1
  fi
  echo "$name skipped: needs$missing (scripts/setup test installs them)"
  exit 77
fi
exec "$@"
