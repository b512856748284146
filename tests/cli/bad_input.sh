#!/bin/sh
# Bad options and files: one line on stderr naming the problem, exit status 2, nothing written.
set -u
bin=$1 data=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail=0
check() {  # expected-stderr-fragment, then the arguments
  want=$1; shift
  "$bin" "$@" >"$tmp/out" 2>"$tmp/err"; rc=$?
  lines=$(wc -l < "$tmp/err")
  if [ "$rc" != 2 ] || [ "$lines" != 1 ] || ! grep -qF -- "$want" "$tmp/err"; then
    echo "FAIL: $* -> rc=$rc stderr: $(cat "$tmp/err")"; fail=1
  fi
  if [ -e "$tmp/trace" ] || [ -e "$tmp/shot.png" ]; then
    echo "FAIL: $* wrote a file"; fail=1; rm -f "$tmp/trace" "$tmp/shot.png"
  fi
}
printf '0 down 1\n7 jump 3\n' > "$tmp/bad.keys"
printf '0 down 1\n' > "$tmp/good.keys"
check "unknown option '--bogus'" --headless --bogus
check "--frames wants" --headless --frames 0
check "--scale wants" --scale 99 --headless
check "--language wants es or en, not 'fr'" --headless --language fr
check "--screenshot wants" --headless --screenshot nonsense
# A screenshot the run ends before: said before anything runs.
check "--screenshot 20 comes after the run's end (--frames 10)" --headless --data "$data" --screenshot "20:$tmp/shot.png" --frames 10
check "--screenshot 11 comes after" --headless --data "$data" --frames 10 --screenshot "11:$tmp/shot.png" --screenshot "10:$tmp/shot.png"
check "needs a value" --headless --data
check "cannot read input script $tmp/none.keys" --headless --input "$tmp/none.keys" --trace "$tmp/trace"
check "$tmp/bad.keys:2: unknown event 'jump'" --headless --input "$tmp/bad.keys" --trace "$tmp/trace" --screenshot "1:$tmp/shot.png"
check "data directory $tmp/nowhere does not exist" --headless --data "$tmp/nowhere" --trace "$tmp/trace"
check "--submit needs --server URL" --submit "$tmp/good.keys"
check "--server goes with --submit FILE" --headless --server http://127.0.0.1:18089
check "--verify and --submit do not go together" --verify "$tmp/good.keys" --submit "$tmp/good.keys" --server x
check "cannot read input script $tmp/none.keys" --data "$data" --verify "$tmp/none.keys"
check "cannot write record $tmp/nowhere/r" --headless --data "$data" --record "$tmp/nowhere/r"
# The run's last frame is one a screenshot can still take.
"$bin" --headless --data "$data" --frames 10 --screenshot "10:$tmp/last.png" && test -s "$tmp/last.png" || fail=1
"$bin" --help > "$tmp/help" || fail=1
grep -q -- "--screenshot" "$tmp/help" || fail=1
"$bin" --version | grep -q '^basurix ' || fail=1
exit $fail
