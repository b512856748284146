#!/bin/sh
# The fault test: two servers on one PostgreSQL under a load of real
# replays; one server is killed with SIGKILL and PostgreSQL restarted in the
# middle of it. Clients send each submission again until a server answers.
# No entry a server accepted (201) is lost, and none is stored twice.
#   fault.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1 build=$2
server=$build/basurix-server load=$build/tests/server_load
if ! ls /usr/lib/postgresql/*/bin/pg_ctl >/dev/null 2>&1; then
  [ "${CI:-}" = true ] && { echo "server_fault: no PostgreSQL server (scripts/setup test installs it)" >&2; exit 1; }
  echo "SKIPPED server_fault: no PostgreSQL server (scripts/setup test installs it)"
  exit 77
fi
. "$src/tests/server/servers.sh"
start_cluster
"$load" --make 2000 --dir "$work/replays" >/dev/null
set -- --db "$url" --data "$build/data" --rate 0 --workers 3 --queue 6
start_server "$work/a.log" "$@"; a_pid=$SERVER_PID a_url=$SERVER_URL
start_server "$work/b.log" "$@"; b_url=$SERVER_URL

"$load" --dir "$work/replays" --servers "$a_url,$b_url" --clients 8 --seconds 12 --retry \
  --accepted "$work/accepted" >"$work/load.out" 2>&1 &
load_pid=$!
# The faults come once the servers are storing.
wait_stored "$work/a.log" 20 1500
kill -KILL "$a_pid"
sleep 0.7
sh "$src/scripts/postgres" restart "$pg"
# The load says nothing until it ends.
[ ! -s "$work/load.out" ] || { cat "$work/load.out"; echo "server_fault: the load ended before the faults" >&2; exit 1; }
wait "$load_pid" || { cat "$work/load.out"; exit 1; }
cat "$work/load.out"
echo "the other server answered $(grep -c ' 503$' "$work/b.log" || true) requests with 503 and logged" \
     "$(grep -c 'database' "$work/b.log" || true) lines about the database around the restart"

psql=$(ls /usr/lib/postgresql/*/bin/psql | tail -1)
"$psql" "$url" -Atc "SELECT replay_sha || ' ' || id FROM scores ORDER BY 1" >"$work/stored"
cut -d' ' -f1,2 "$work/accepted" | sort -u >"$work/answered"
accepted=$(grep -c ' 201$' "$work/accepted" || true)
echo "accepted (201) $accepted, answered $(wc -l <"$work/answered"), stored $(wc -l <"$work/stored")"
[ "$accepted" -gt 0 ] || { echo "server_fault: nothing was accepted" >&2; exit 1; }
# Every answer names a stored entry, and every stored entry was answered:
# nothing lost, nothing stored twice (a replay answered twice has one id).
if ! cmp -s "$work/answered" "$work/stored"; then
  echo "server_fault: the answers and the table differ" >&2
  diff "$work/answered" "$work/stored" | head >&2
  exit 1
fi
[ "$(cut -d' ' -f1 "$work/stored" | sort -u | wc -l)" -eq "$(wc -l <"$work/stored")" ] ||
  { echo "server_fault: a replay is stored twice" >&2; exit 1; }
# The killed server's clients went on with the other.
grep -q 'no answer [1-9]' "$work/load.out" || echo "note: no request went unanswered"
