#!/bin/sh
# The score server's speed: verified submissions a second per core and their
# latency, with real replays of scripted games of mixed lengths (1 to 30
# turns), each sent once to a table of its own, against the code of another
# commit (BASE, built here the same way) in the same run.
#
#   bench/server_bench.sh [BUILD [BASE [REPLAYS [CORES]]]]
#       BASE: a commit to compare with (default: none); CORES: the processors
#       each server (with its verifiers) is held to, with taskset (default 2)
#   RUNS=3 SECONDS_EACH=10 ROWS=10000000 to change how much is measured;
#   PARTS="sqlite sqlite-full pg pg-full pg-two store" (the default: all) to
#   measure only some of them.
#
# For each server and store (SQLite; PostgreSQL): its saturating rate
# (clients enough to keep its queue full), p50/p99 at half that rate (paced),
# the same with ROWS rows in the table; and on PostgreSQL one instance
# against two on one database (each on CORES processors of its own), and the
# same of the table alone (bench/store_bench.cpp, built against each
# commit's store: submissions stored, nothing verified). Medians
# of RUNS runs with their range; the machine's load average beside them.
# Prints figures; asserts nothing.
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

median_ratio() { sort -n | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%.2fx (%.2f-%.2f)", m, v[1], v[NR]}'; }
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

# The same on PostgreSQL: a template database of its own per build, copied for each run.
fill_pg() {  # NAME
  "$psql" "$url" -qc "CREATE DATABASE t_$1" >/dev/null
  run "$1" "${url%/*}/t_$1" 1 1 "$set_a" >/dev/null
  if [ "$("$psql" "${url%/*}/t_$1" -Atc "SELECT 1 FROM information_schema.columns
        WHERE table_name = 'scores' AND column_name = 'tie'")" = 1 ]; then
    tie=", tie" tv=", (g - 1) / 1000003" replay="''::bytea"
  else
    tie="" tv="" replay="''"
  fi
  "$psql" "${url%/*}/t_$1" -qc "INSERT INTO scores (name, score$tie, date, replay_sha, replay, version, data)
    SELECT 'F', (g * 7919) % 1000003$tv, '2024-01-01T00:00:00Z', 'f' || g, $replay, 'v', 'd'
    FROM generate_series(1::bigint, $rows) g" >/dev/null
  if [ -n "$tie" ]; then
    "$psql" "${url%/*}/t_$1" -qc "DELETE FROM rank_bands;
      INSERT INTO rank_bands SELECT 0, score, COUNT(*) FROM scores GROUP BY score;
      INSERT INTO rank_bands SELECT 1, score >> 8, COUNT(*) FROM scores WHERE ((score >> 8) & 255) <> 0 GROUP BY score >> 8;
      INSERT INTO rank_bands SELECT 2, score >> 16, COUNT(*) FROM scores WHERE ((score >> 16) & 255) <> 0 GROUP BY score >> 16;" >/dev/null
  fi
  "$psql" "${url%/*}/t_$1" -qc "VACUUM ANALYZE" >/dev/null
}

# fresh_db NAME STORE FULL: the --db of a new table for one run (a copy of
# the build's template when FULL is "full").
fresh_db() {
  if [ "$2" = sqlite ]; then
    rm -f "$work/$1-run.db" "$work/$1-run.db-wal" "$work/$1-run.db-shm"
    [ "$3" = full ] && cp "$work/$1-template.db" "$work/$1-run.db"
    echo "sqlite:$work/$1-run.db"
  else
    "$psql" "$url" -qc "SET client_min_messages = warning" -c "DROP DATABASE IF EXISTS b_$1 WITH (FORCE)" >/dev/null
    if [ "$3" = full ]; then
      "$psql" "$url" -qc "CREATE DATABASE b_$1 TEMPLATE t_$1 STRATEGY FILE_COPY" >/dev/null
    else
      "$psql" "$url" -qc "CREATE DATABASE b_$1" >/dev/null
    fi
    echo "${url%/*}/b_$1"
  fi
}

load_avg() { cut -d' ' -f1-3 /proc/loadavg; }
parts=${PARTS:-sqlite sqlite-full pg pg-full pg-two store}
want() { case " $parts " in *" $1 "*) return 0 ;; esac; return 1; }
half_of() { cut -d' ' -f1 "$work/$1.sat" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)] / 2}'; }

# measure STORE FULL LABEL: the saturating rate, then the latency at half of it.
# The builds take turns run by run, so that the machine's load falls on both alike.
measure() {
  store=$1 full=$2 label=$3
  for b in $builds; do : >"$work/${b%%:*}.sat"; : >"$work/${b%%:*}.half"; done
  for r in $(seq "$runs"); do
    for b in $builds; do
      db=$(fresh_db "${b%%:*}" "$store" "$full")
      run "${b%%:*}" "$db" "$((3 * cores))" 0 "$set_a" >>"$work/${b%%:*}.sat"
    done
  done
  for r in $(seq "$runs"); do
    for b in $builds; do
      db=$(fresh_db "${b%%:*}" "$store" "$full")
      run "${b%%:*}" "$db" "$((4 * cores))" "$(half_of "${b%%:*}")" "$set_a" >>"$work/${b%%:*}.half"
    done
  done
  for b in $builds; do
    name=${b%%:*}
    echo "$name, $label: saturated $(cut -d' ' -f1 "$work/$name.sat" | median)/s =" \
         "$(cut -d' ' -f1 "$work/$name.sat" | awk -v c="$cores" '{print $1 / c}' | median)/s per core" \
         "(p50 $(cut -d' ' -f2 "$work/$name.sat" | median) ms, p99 $(cut -d' ' -f3 "$work/$name.sat" | median) ms);" \
         "at $(half_of "$name")/s: p50 $(cut -d' ' -f2 "$work/$name.half" | median) ms, p99 $(cut -d' ' -f3 "$work/$name.half" | median) ms"
  done
  echo "  (load average $(load_avg))"
}

echo "server_bench: $n processors, each server held to $cores; $replays replays; $runs runs of ${seconds} s; load average $(load_avg)"
want sqlite && measure sqlite empty "SQLite, empty table"
if want sqlite-full; then
  for b in $builds; do fill_sqlite "${b%%:*}" "$work/${b%%:*}-template.db"; done
  measure sqlite full "SQLite, $rows rows"
  for b in $builds; do rm -f "$work/${b%%:*}-template.db"; done
fi
want pg && measure pg empty "PostgreSQL, empty table"
if want pg-full; then
  for b in $builds; do fill_pg "${b%%:*}"; done
  measure pg full "PostgreSQL, $rows rows"
  for b in $builds; do "$psql" "$url" -qc "DROP DATABASE t_${b%%:*}" >/dev/null; done
fi
# One instance on PostgreSQL, then two on one database, in turn: the ratio run by run.
if want pg-two; then
  for b in $builds; do : >"$work/${b%%:*}.one"; : >"$work/${b%%:*}.two"; done
  for r in $(seq "$runs"); do
    for b in $builds; do
      db=$(fresh_db "${b%%:*}" pg empty)
      run "${b%%:*}" "$db" "$((3 * cores))" 0 "$set_a" >>"$work/${b%%:*}.one"
      db=$(fresh_db "${b%%:*}" pg empty)
      run "${b%%:*}" "$db" "$((6 * cores))" 0 "$set_a" "$set_b" >>"$work/${b%%:*}.two"
    done
  done
  for b in $builds; do
    name=${b%%:*}
    echo "$name, PostgreSQL, one instance of $cores processors: $(cut -d' ' -f1 "$work/$name.one" | median)/s" \
         "(p50 $(cut -d' ' -f2 "$work/$name.one" | median) ms, p99 $(cut -d' ' -f3 "$work/$name.one" | median) ms);" \
         "two: $(cut -d' ' -f1 "$work/$name.two" | median)/s" \
         "(p50 $(cut -d' ' -f2 "$work/$name.two" | median) ms, p99 $(cut -d' ' -f3 "$work/$name.two" | median) ms);" \
         "two/one run by run $(paste -d' ' "$work/$name.one" "$work/$name.two" | awk '{print ($1 > 0) ? $4 / $1 : 0}' | median_ratio)"
  done
  echo "  (load average $(load_avg))"
fi
# The table alone: one instance of the store, then two, in turn.
if want store; then
  for b in $builds; do
    name=${b%%:*} tree=$src
    [ "$name" = base ] && tree=$work/base/src
    # shellcheck disable=SC2046
    c++ -O2 -std=c++17 -I"$tree/src" "$src/bench/store_bench.cpp" "$tree/src/server/store.cpp" \
      -o "$work/store-$name" $(pkg-config --cflags --libs libpqxx) -lsqlite3 -pthread ||
      echo "server_bench: the store of $name does not build with bench/store_bench.cpp" >&2
    : >"$work/$name.store1"; : >"$work/$name.store2"
  done
  for r in $(seq "$runs"); do
    for b in $builds; do
      name=${b%%:*}
      [ -x "$work/store-$name" ] || continue
      for k in 1 2; do
        db=$(fresh_db "$name" pg empty)
        taskset -c "$set_b,$set_a" "$work/store-$name" "$db" "$k" "$((3 * cores))" "$seconds" |
          sed 's|/s.*||' >>"$work/$name.store$k"
      done
    done
  done
  for b in $builds; do
    name=${b%%:*}
    [ -x "$work/store-$name" ] || continue
    echo "$name, PostgreSQL table alone, $((3 * cores)) threads an instance: one instance" \
         "$(median <"$work/$name.store1")/s, two $(median <"$work/$name.store2")/s;" \
         "two/one run by run $(paste -d' ' "$work/$name.store1" "$work/$name.store2" | awk '{print ($1 > 0) ? $2 / $1 : 0}' | median_ratio)"
  done
  echo "  (load average $(load_avg))"
fi
