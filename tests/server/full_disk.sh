#!/bin/sh
# The table on a full disk and under a kill, on both stores: a server on a
# table in a small filesystem (SQLite: its file in 1 MiB; PostgreSQL: its
# database's tablespace in 384 KiB) takes a burst of real replays until the disk
# is full; then a server on a SQLite table of its own is killed with SIGKILL
# in the middle of a load (fault.sh kills one on PostgreSQL). Every
# submission answered 201 is in the table under the id it was given, no
# other is, and none is stored twice; what was not stored was answered 503
# with Retry-After, and the full server still answers reads.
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
ls /usr/lib/postgresql/*/bin/pg_ctl >/dev/null 2>&1 || skip "no PostgreSQL server (scripts/setup test installs it)"
. "$src/tests/server/servers.sh"
start_cluster
psql=$(ls /usr/lib/postgresql/*/bin/psql | tail -1)
# The small filesystems go before the cluster's directory and the work.
disk=$work/disk tiny=$pg/tiny
cleanup() {
  for p in $pids; do kill -KILL "$p" 2>/dev/null || true; done
  for p in $pids; do wait "$p" 2>/dev/null || true; done
  sh "$src/scripts/postgres" stop "$pg" >/dev/null 2>&1 || true
  umount "$disk" 2>/dev/null || true
  umount "$tiny" 2>/dev/null || true
  rm -rf "$work" "$pg"
}
trap cleanup EXIT
mkdir -p "$disk" "$tiny"
mount -t tmpfs -o size=1m tmpfs "$disk" || skip "cannot mount a tmpfs"
mount -t tmpfs -o "size=384k,mode=700,uid=$(stat -c %u "$pg/cluster")" tmpfs "$tiny" ||
  skip "cannot mount a tmpfs"
"$load" --make 500 --dir "$work/replays" >/dev/null

# Every answer 201 is a row with its id; the table has no other row (under
# the kill: but those stored as the kill cut their answer, one a client).
check() {  # STORED ACCEPTED [CUT]: STORED holds the table's "id sha" lines
  cut -d' ' -f1 "$1" | sort >"$work/stored"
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
  [ "$(cut -d' ' -f2 "$1" | sort -u | wc -l)" -eq "$(wc -l <"$1")" ] ||
    { echo "server_full_disk: a game is stored twice" >&2; exit 1; }
}
sqlite_rows() { sqlite3 "$1" "SELECT id || ' ' || replay_sha FROM scores" >"$work/rows"; }

# full NAME DB SAYS: a burst on the table DB until its disk is full; the
# server's log says SAYS of it.
full() {
  start_server "$work/$1.log" --db "$2" --data "$build/data" --rate 0 --workers 4
  full_url=$SERVER_URL
  "$load" --dir "$work/replays" --servers "$full_url" --clients 8 --seconds 60 \
    --accepted "$work/$1.accepted" >"$work/$1.out" 2>&1 || { cat "$work/$1.out"; exit 1; }
  echo "$1:"; cat "$work/$1.out"
  grep -q ' 503 [1-9]' "$work/$1.out" || { echo "server_full_disk: $1: the disk never filled" >&2; exit 1; }
  grep -q "$3" "$work/$1.log" ||
    { echo "server_full_disk: $1: the server said nothing of the full disk" >&2; tail -5 "$work/$1.log" >&2; exit 1; }
  curl_ok=$("$load" --get "$full_url/api/v1/scores?limit=1")
  [ "$curl_ok" = 200 ] || { echo "server_full_disk: $1: a read on the full table: $curl_ok" >&2; exit 1; }
}

full sqlite "sqlite:$disk/scores.db" 'database or disk is full'
sqlite_rows "$disk/scores.db"
check "$work/rows" "$work/sqlite.accepted"

# Every file of the database's tables and indexes is made in the small
# filesystem; its log (WAL) stays on the cluster's disk.
"$psql" "$url" -q -c "CREATE TABLESPACE tiny LOCATION '$tiny'" -c "CREATE DATABASE full_disk" \
  -c "ALTER DATABASE full_disk SET default_tablespace = tiny"
full postgresql "${url%/*}/full_disk" 'No space left on device'
"$psql" "${url%/*}/full_disk" -Atc "SELECT id || ' ' || replay_sha FROM scores" >"$work/rows"
check "$work/rows" "$work/postgresql.accepted"

start_server "$work/kill.log" --db "sqlite:$work/kill.db" --data "$build/data" --rate 0 --workers 4
kill_pid=$SERVER_PID
"$load" --dir "$work/replays" --servers "$SERVER_URL" --clients 8 --seconds 20 \
  --accepted "$work/kill.accepted" >"$work/kill.out" 2>&1 &
load_pid=$!
# Killed once it has stored a few.
wait_stored "$work/kill.log" 20 1000
kill -KILL "$kill_pid"
wait "$load_pid" || true
cat "$work/kill.out"
grep -q 'no answer [1-9]' "$work/kill.out" || echo "note: the kill cut no request"
sqlite_rows "$work/kill.db"
check "$work/rows" "$work/kill.accepted" 8
