#!/bin/sh
# Ctrl-C during korvel heo: the runs stop at their next generation, the
# command ends with status 130, and the run files of finished runs stay
# whole. usage: korvel_heo_interrupt_test.sh KORVEL TESTDATA
set -eu
korvel=$1
data=$2
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$data/truth.mtp" "$data/two_starts.mtp" "$work/"
"$korvel" synth "$work/truth.mtp" > /dev/null
"$korvel" heo "$work/two_starts.mtp" --experiment 1 --runs 500 --generations 5 --jobs 1 \
  > "$work/out.txt" 2> "$work/err.txt" &
pid=$!
for i in $(seq 1 600); do
  [ -e "$work/proj_POP/res002.pop" ] && break
  sleep 0.1
done
[ -e "$work/proj_POP/res002.pop" ] || fail "no run finished"
kill -INT "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 130 ] || fail "exit status $status, not 130: $(cat "$work/err.txt")"
grep -q "stopped; finished runs kept their files" "$work/err.txt" || fail "no stop message: $(cat "$work/err.txt")"
count=$(ls "$work/proj_POP" | grep -c '^res[0-9][0-9][0-9]\.pop$')
[ "$count" -ge 2 ] && [ "$count" -lt 500 ] || fail "$count run files"
for f in "$work"/proj_POP/res*.pop; do
  [ "$(tail -c 2 "$f" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$f does not end with CR LF"
done
grep -q "^experiment 1 (proj.dat): chi2" "$work/out.txt" || fail "no result line: $(cat "$work/out.txt")"
echo "ok: $count runs finished"
