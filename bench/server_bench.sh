#!/bin/sh
# The score server's speed: verified submissions a second per core and their
# latency, with real replays of scripted games of mixed lengths (1 to 30
# turns), each sent once to a table of its own, against the code of another
# commit (BASE, built here the same way) in the same run.
#
#   bench/server_bench.sh [BUILD [BASE [REPLAYS [CORES]]]]
#       BASE: a commit to compare with (default: none); CORES: the processors
#       each server (with its verifiers) is held to, with taskset (default 2)
#   RUNS=3 SECONDS_EACH=10 ROWS=10000000 to change how much is measured.
#
# For each server: its saturating rate on SQLite (clients enough to keep its
# queue full), p50/p99 at half that rate (paced), the same with ROWS rows in
# the table, and on PostgreSQL one instance against two on one database (each
# on CORES processors of its own). Medians of RUNS runs with their range; the
# machine's load average beside them. Prints figures; asserts nothing.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build} base_ref=${2:-} replays=${3:-3000} cores=${4:-2}
runs=${RUNS:-3} seconds=${SECONDS_EACH:-10} rows=${ROWS:-10000000}
cmake --build "$build" --target basurix basurix-server server_load gamedata >/dev/null
server=$build/basurix-server load=$build/tests/server_load
. "$src/tests/server/servers.sh"
start_cluster
psql=$(ls /usr/lib/postgresql/*/bin/psql | tail -1)

# The processors: the last 2*CORES for the servers, the rest for the load and PostgreSQL.
n=$(nproc)
[ "$n" -ge $((2 * cores + 2)) ] || { echo "server_bench: $n processors are too few for 2 x $cores" >&2; exit 2; }
set_a="$((n - cores))-$((n - 1))" set_b="$((n - 2 * cores))-$((n - cores - 1))" rest="0-$((n - 2 * cores - 1))"
for p in $(pgrep -f "$pg/cluster" || true); do taskset -a -p -c "$rest" "$p" >/dev/null 2>&1 || true; done

"$load" --make "$replays" --dir "$work/replays" >/dev/null
builds="new:$build"
if [ -n "$base_ref" ]; then
  mkdir -p "$work/base/src"
  git -C "$src" archive "$base_ref" | tar -x -C "$work/base/src"
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
  cmake -S "$work/base/src" -B "$work/base/build" -DBASURIX_TESTS=OFF -DCMAKE_BUILD_TYPE="${type:-RelWithDebInfo}" >/dev/null
  cmake --build "$work/base/build" -j 6 --target basurix basurix-server gamedata >/dev/null
  builds="base:$work/base/build $builds"
fi
# Each build's replays name its own version (the game and its data are the same).
for b in $builds; do
  name=${b%%:*} dir=${b#*:}
  line=$("$dir/basurix" --data "$build/data" --version)
  mkdir -p "$work/replays-$name"
  for f in "$work/replays"/*.replay; do
    sed "1s/^# basurix .*/# $line/" "$f" >"$work/replays-$name/${f##*/}"
  done
done

median() { sort -n | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%.1f (%.1f-%.1f)", m, v[1], v[NR]}'; }
# run NAME DB CLIENTS PACE SERVERS...: one load; prints "rate p50 p99"
run() {
  name=$1 db=$2 clients=$3 pace=$4; shift 4
  dir=$(for b in $builds; do if [ "${b%%:*}" = "$name" ]; then echo "${b#*:}"; fi; done)
  server=$dir/basurix-server
  urls="" i=0
  for set in "$@"; do
    i=$((i + 1))
    start_server "$work/$name-$i.log" --db "$db" --game "$dir/basurix" --data "$build/data" --rate 0 \
      --workers "$cores" --queue "$((2 * cores))"
    taskset -a -p -c "$set" "$SERVER_PID" >/dev/null
    for c in $(pgrep -P "$SERVER_PID" || true); do taskset -a -p -c "$set" "$c" >/dev/null 2>&1 || true; done
    urls="${urls:+$urls,}$SERVER_URL"
  done
  taskset -c "$rest" "$load" --dir "$work/replays-$name" --game "$dir/basurix" --servers "$urls" \
    --clients "$clients" --seconds "$seconds" --pace "$pace" >"$work/out" 2>&1 || true
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  for p in $pids; do wait "$p" 2>/dev/null || true; done
  pids=""
  sed -n 's/.*verified [0-9]* (\([0-9.]*\)\/s).*/\1/p' "$work/out" | tr '\n' ' '
  sed -n 's/.*p50 \([0-9]*\) ms, p99 \([0-9]*\) ms.*/\1 \2/p' "$work/out"
}
# A table of ROWS rows: SQLite file TEMPLATE (made by the server NAME first, so
# that the schema is its own), filled with scores that tie ten at a time.
fill_sqlite() {  # NAME FILE
  run "$1" "sqlite:$2" 1 1 "$set_a" >/dev/null
  if sqlite3 "$2" "SELECT 1 FROM pragma_table_info('scores') WHERE name = 'tie'" | grep -q 1; then
    tie=", tie" tv=", (g - 1) / 1000003"
  else
    tie="" tv=""
  fi
  sqlite3 "$2" "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;
    WITH RECURSIVE n(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM n WHERE g < $rows)
    INSERT INTO scores (name, score$tie, date, replay_sha, replay, version, data)
      SELECT 'F', (g * 7919) % 1000003$tv, '2024-01-01T00:00:00Z', 'f' || g, '', 'v', 'd' FROM n;" >/dev/null
  if [ -n "$tie" ]; then
    sqlite3 "$2" "DELETE FROM rank_bands;
      INSERT INTO rank_bands SELECT 0, score, COUNT(*) FROM scores GROUP BY score;
      INSERT INTO rank_bands SELECT 1, score >> 8, COUNT(*) FROM scores WHERE ((score >> 8) & 255) <> 0 GROUP BY score >> 8;
      INSERT INTO rank_bands SELECT 2, score >> 16, COUNT(*) FROM scores WHERE ((score >> 16) & 255) <> 0 GROUP BY score >> 16;"
  fi
}

load_avg() { cut -d' ' -f1-3 /proc/loadavg; }
# The builds take turns run by run, so that the machine's load falls on both alike.
echo "server_bench: $n processors, each server held to $cores; $replays replays; $runs runs of ${seconds} s; load average $(load_avg)"
for table in empty full; do
  label="empty table"
  if [ "$table" = full ]; then
    label="$rows rows"
    for b in $builds; do fill_sqlite "${b%%:*}" "$work/${b%%:*}-template.db"; done
  fi
  for b in $builds; do : >"$work/${b%%:*}.sat"; done
  for r in $(seq "$runs"); do
    for b in $builds; do
      name=${b%%:*} db=$work/${b%%:*}-run.db
      rm -f "$db" "$db-wal" "$db-shm"
      [ "$table" = full ] && cp "$work/$name-template.db" "$db"
      run "$name" "sqlite:$db" "$((3 * cores))" 0 "$set_a" >>"$work/$name.sat"
      rm -f "$db" "$db-wal" "$db-shm"
    done
  done
  for b in $builds; do : >"$work/${b%%:*}.half"; done
  for r in $(seq "$runs"); do
    for b in $builds; do
      name=${b%%:*} db=$work/${b%%:*}-run.db
      half=$(cut -d' ' -f1 "$work/$name.sat" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)] / 2}')
      rm -f "$db" "$db-wal" "$db-shm"
      [ "$table" = full ] && cp "$work/$name-template.db" "$db"
      run "$name" "sqlite:$db" "$((4 * cores))" "$half" "$set_a" >>"$work/$name.half"
      rm -f "$db" "$db-wal" "$db-shm"
    done
  done
  for b in $builds; do
    name=${b%%:*}
    half=$(cut -d' ' -f1 "$work/$name.sat" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)] / 2}')
    echo "$name, SQLite, $label: saturated $(cut -d' ' -f1 "$work/$name.sat" | median)/s =" \
         "$(cut -d' ' -f1 "$work/$name.sat" | awk -v c="$cores" '{print $1 / c}' | median)/s per core" \
         "(p50 $(cut -d' ' -f2 "$work/$name.sat" | median) ms, p99 $(cut -d' ' -f3 "$work/$name.sat" | median) ms);" \
         "at $half/s: p50 $(cut -d' ' -f2 "$work/$name.half" | median) ms, p99 $(cut -d' ' -f3 "$work/$name.half" | median) ms"
    rm -f "$work/$name-template.db"
  done
  echo "  (load average $(load_avg))"
done
# One instance on PostgreSQL, then two on one database.
for servers in 1 2; do
  for b in $builds; do : >"$work/${b%%:*}.pg"; done
  for r in $(seq "$runs"); do
    for b in $builds; do
      name=${b%%:*} d=b_${b%%:*}_${servers}_$r
      "$psql" "$url" -qc "CREATE DATABASE $d" >/dev/null
      if [ "$servers" = 1 ]; then
        run "$name" "${url%/*}/$d" "$((3 * cores))" 0 "$set_a" >>"$work/$name.pg"
      else
        run "$name" "${url%/*}/$d" "$((6 * cores))" 0 "$set_a" "$set_b" >>"$work/$name.pg"
      fi
      "$psql" "$url" -qc "DROP DATABASE $d" >/dev/null
    done
  done
  for b in $builds; do
    name=${b%%:*}
    echo "$name, PostgreSQL, $servers instance(s) of $cores processors: $(cut -d' ' -f1 "$work/$name.pg" | median)/s" \
         "(p50 $(cut -d' ' -f2 "$work/$name.pg" | median) ms, p99 $(cut -d' ' -f3 "$work/$name.pg" | median) ms)"
  done
  echo "  (load average $(load_avg))"
done
