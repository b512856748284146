# Shell helpers of the fault test and the benchmark, sourced by both:
#   start_cluster             a temporary directory $work, and a PostgreSQL of its own
#                             in $pg whose URL is $url; both go at the exit, with the
#                             servers started
#   start_server LOG ARG...   starts basurix-server on a free port of 18080-18089;
#                             sets SERVER_PID and SERVER_URL
# Needs $src (the source tree) and $server (the binary).
start_cluster() {
  work=$(mktemp -d)
  # The cluster's directory must be open to its unprivileged user.
  pg=$(mktemp -d /tmp/basurix-pg-XXXXXX)
  pids=""
  trap stop_all EXIT
  url=$(sh "$src/scripts/postgres" start "$pg")
}
stop_all() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  sh "$src/scripts/postgres" stop "$pg" >/dev/null 2>&1 || true
  rm -rf "$work" "$pg"
}
start_server() {
  log=$1; shift
  for port in 18080 18081 18082 18083 18084 18085 18086 18087 18088 18089; do
    "$server" --listen "127.0.0.1:$port" "$@" 2>"$log" &
    SERVER_PID=$!
    pids="$pids $SERVER_PID"
    i=0
    while [ $i -lt 250 ]; do
      if grep -q ' on http://' "$log" 2>/dev/null; then SERVER_URL="http://127.0.0.1:$port"; return 0; fi
      kill -0 "$SERVER_PID" 2>/dev/null || break
      sleep 0.02; i=$((i + 1))
    done
    wait "$SERVER_PID" 2>/dev/null || true
    grep -q 'cannot listen' "$log" || { cat "$log" >&2; return 1; }
  done
  echo "no free port in 18080-18089" >&2
  return 1
}
