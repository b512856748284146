#!/bin/sh
# Runs every fuzz target of a fuzz build for a while, a few at a time:
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET ...]     (FUZZ_JOBS at once, default 3)
# Each starts from its seeds (fuzz/corpus/<target>), its regression cases
# (fuzz/regressions/<target>) and what earlier runs found (BUILD_DIR/fuzz-corpus).
# An input that fails is kept in BUILD_DIR/fuzz-crashes/<target>/; once the
# fault is mended it becomes a regression case of the tests by a copy into
# fuzz/regressions/<target>/.
set -u
build=$1 seconds=$2
shift 2
src=$(cd "$(dirname "$0")" && pwd)
jobs=${FUZZ_JOBS:-3}
[ $# -gt 0 ] || set -- $(ls "$src/corpus")
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}

one() {  # target
  t=$1
  mkdir -p "$build/fuzz-corpus/$t" "$build/fuzz-crashes/$t" "$build/fuzz-logs"
  tmp=$(mktemp -d "$shm/basurix-fuzz-$t-XXXXXX") || return 1
  set -- "$build/fuzz-corpus/$t" "$src/corpus/$t"
  [ -d "$src/regressions/$t" ] && set -- "$@" "$src/regressions/$t"
  TMPDIR=$tmp "$build/fuzz_$t" "$@" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-crashes/$t/" > "$build/fuzz-logs/$t.log" 2>&1
  rc=$?
  rm -rf "$tmp"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-logs/$t.log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/fuzz-logs/$t.log")
  if [ "$rc" = 0 ]; then
    echo "fuzz $t: clean, ${runs:-?} runs in $seconds s (${rate:-?}/s)"
  else
    echo "fuzz $t: FAILED (status $rc); its log: $build/fuzz-logs/$t.log"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|basurix fuzz|artifact_prefix|Test unit written)" "$build/fuzz-logs/$t.log" | head -8
    echo "fuzz $t: mend the fault, then copy the input into fuzz/regressions/$t/"
  fi
  return $rc
}

failed=""
while [ $# -gt 0 ]; do
  pids="" names=""
  i=0
  while [ $# -gt 0 ] && [ $i -lt "$jobs" ]; do
    if [ ! -x "$build/fuzz_$1" ]; then echo "fuzz $1: no program $build/fuzz_$1"; failed="$failed $1"; shift; continue; fi
    one "$1" & pids="$pids $!" names="$names $1"
    shift; i=$((i + 1))
  done
  set -- "$@"
  k=1
  for p in $pids; do
    wait "$p" || failed="$failed $(echo $names | cut -d' ' -f$k)"
    k=$((k + 1))
  done
done
if [ -n "$failed" ]; then echo "fuzz: failed:$failed"; exit 1; fi
echo "fuzz: every target clean"
