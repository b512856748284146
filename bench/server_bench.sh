#!/bin/sh
# The score servers under load: two instances on one PostgreSQL of their own
# (scripts/postgres), several clients sending real replays of scripted games
# of different lengths, each once. Bounded: REPLAYS replays, SECONDS seconds
# at most; it stops by itself and prints the verified submissions a second,
# the p50 and p99 latency of those, and the share of 503s.
#
#   bench/server_bench.sh [BUILD_DIR [REPLAYS [CLIENTS [WORKERS]]]]
#
# Prints figures; asserts nothing.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build} replays=${2:-1500} clients=${3:-16} workers=${4:-2}
cmake --build "$build" --target basurix basurix-server server_load >/dev/null
server=$build/basurix-server load=$build/tests/server_load
. "$src/tests/server/servers.sh"
start_cluster
"$load" --make "$replays" --dir "$work/replays"
for name in a b; do
  start_server "$work/$name.log" --db "$url" --data "$build/data" --rate 0 --workers "$workers" \
    --queue "$((2 * workers))"
  urls="${urls:+$urls,}$SERVER_URL"
done
echo "server_bench: 2 servers of $workers verifiers (queue $((2 * workers))) on PostgreSQL, $(nproc) processors"
"$load" --dir "$work/replays" --servers "$urls" --clients "$clients" --seconds 60
