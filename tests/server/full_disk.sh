#!/bin/sh
# The SQLite table on a full disk and under a kill: a server on a table in a
# filesystem of 1 MiB takes a burst of real replays until the disk is full;
# then a server on a table of its own is killed with SIGKILL in the middle of
# a load. Every submission answered 201 is in the table under the id it was
# given, no other is, and none is stored twice; what was not stored was
# answered 503 with Retry-After, and the full server still answers reads.
#   full_disk.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1 build=$2
server=$build/basurix-server load=$build/tests/server_load
skip() {
  [ "${CI:-}" = true ] && { echo "server_full_disk: $1" >&2; exit 1; }
  echo "SKIPPED server_full_disk: $1"; exit 77
}
[ "$(id -u)" = 0 ] || skip "mounting a small filesystem needs root"
command -v sqlite3 >/dev/null || skip "no sqlite3 (scripts/setup test installs it)"
work=$(mktemp -d)
disk=$work/disk pids=""
cleanup() {
  for p in $pids; do kill -KILL "$p" 2>/dev/null || true; done
  for p in $pids; do wait "$p" 2>/dev/null || true; done
  umount "$disk" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$disk"
mount -t tmpfs -o size=1m tmpfs "$disk" || skip "cannot mount a tmpfs"
"$load" --make 500 --dir "$work/replays" >/dev/null
. "$src/tests/server/servers.sh"

# Every answer 201 is a row with its id; the table has no other row (under
# the kill: but those stored as the kill cut their answer, one a client).
check() {  # DB ACCEPTED [CUT]
  sqlite3 "$1" "SELECT id FROM scores" | sort >"$work/stored"
  grep ' 201$' "$2" | cut -d' ' -f2 | sort >"$work/created" || true
  created=$(wc -l <"$work/created")
  echo "201s: $created, rows: $(wc -l <"$work/stored")"
  [ "$created" -gt 0 ] || { echo "server_full_disk: nothing was stored" >&2; exit 1; }
  lost=$(comm -23 "$work/created" "$work/stored" | wc -l)
  extra=$(comm -13 "$work/created" "$work/stored" | wc -l)
  if [ "$lost" -gt 0 ] || [ "$extra" -gt "${3:-0}" ]; then
    echo "server_full_disk: $lost answered 201 and not stored, $extra stored and not answered" >&2
    exit 1
  fi
  [ "$(sqlite3 "$1" "SELECT COUNT(DISTINCT replay_sha) = COUNT(*) FROM scores")" = 1 ] ||
    { echo "server_full_disk: a game is stored twice" >&2; exit 1; }
}

start_server "$work/full.log" --db "sqlite:$disk/scores.db" --data "$build/data" --rate 0 --workers 4
full_url=$SERVER_URL
"$load" --dir "$work/replays" --servers "$full_url" --clients 8 --seconds 60 \
  --accepted "$work/full.accepted" >"$work/full.out" 2>&1 || { cat "$work/full.out"; exit 1; }
cat "$work/full.out"
grep -q ' 503 [1-9]' "$work/full.out" || { echo "server_full_disk: the disk never filled" >&2; exit 1; }
grep -q 'database or disk is full' "$work/full.log" ||
  { echo "server_full_disk: the server said nothing of the full disk" >&2; tail -5 "$work/full.log" >&2; exit 1; }
curl_ok=$("$load" --get "$full_url/api/v1/scores?limit=1")
[ "$curl_ok" = 200 ] || { echo "server_full_disk: a read on the full table: $curl_ok" >&2; exit 1; }
check "$disk/scores.db" "$work/full.accepted"

start_server "$work/kill.log" --db "sqlite:$work/kill.db" --data "$build/data" --rate 0 --workers 4
kill_pid=$SERVER_PID
"$load" --dir "$work/replays" --servers "$SERVER_URL" --clients 8 --seconds 20 \
  --accepted "$work/kill.accepted" >"$work/kill.out" 2>&1 &
load_pid=$!
# Killed once it has stored a few.
i=0
while [ "$(grep -c ' 201$' "$work/kill.log" || true)" -lt 20 ] && [ $i -lt 1000 ]; do
  sleep 0.02; i=$((i + 1))
done
kill -KILL "$kill_pid"
wait "$load_pid" || true
cat "$work/kill.out"
grep -q 'no answer [1-9]' "$work/kill.out" || echo "note: the kill cut no request"
check "$work/kill.db" "$work/kill.accepted" 8
