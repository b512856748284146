# Shell helpers of the fault test and the benchmark, sourced by both:
#   start_cluster             a temporary directory $work, and a PostgreSQL of its own
#                             in $pg whose URL is $url; both go at the exit, with the
#                             servers started
#   start_server LOG ARG...   starts basurix-server on a port the kernel picks;
#                             sets SERVER_PID and SERVER_URL
#   wait_stored LOG N TRIES   until LOG has logged N answers 201, at most TRIES
#                             looks 20 ms apart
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
  # Port 0: the kernel picks a free one, and the server says which.
  "$server" --listen "127.0.0.1:0" "$@" 2>"$log" &
  SERVER_PID=$!
  pids="$pids $SERVER_PID"
  i=0
  while [ $i -lt 500 ]; do
    SERVER_URL=$(sed -n 's|.* on \(http://127\.0\.0\.1:[0-9]*\)/$|\1|p' "$log" 2>/dev/null | head -n 1)
    [ -n "$SERVER_URL" ] && return 0
    kill -0 "$SERVER_PID" 2>/dev/null || break
    sleep 0.02; i=$((i + 1))
  done
  cat "$log" >&2
  return 1
}
wait_stored() {
  i=0
  while [ "$(grep -c ' 201$' "$1" || true)" -lt "$2" ] && [ $i -lt "$3" ]; do
    sleep 0.02; i=$((i + 1))
  done
}
