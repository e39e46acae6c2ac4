#!/bin/sh
# Ctrl-C or SIGTERM during korvel heo: the runs stop at their next
# generation, the command ends with status 130, the run files of finished
# runs stay whole, and with --save the best finished solution is saved.
# Meanwhile a second korvel heo saving to the same file is refused.
# usage: korvel_heo_interrupt_test.sh KORVEL TESTDATA
set -eu
korvel=$1
data=$2
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$data/truth.mtp" "$data/two_starts.mtp" "$work/"
"$korvel" synth "$work/truth.mtp" > /dev/null

# Starts korvel heo in the background with the extra arguments and waits
# until run file $1 of the run folder exists.
start() {
  until_file=$1
  shift
  "$korvel" heo "$work/two_starts.mtp" --experiment 1 --runs 200 --generations 5 --jobs 1 "$@" \
    > "$work/out.txt" 2> "$work/err.txt" &
  pid=$!
  for i in $(seq 1 600); do
    [ -e "$work/proj_POP/$until_file" ] && break
    sleep 0.1
  done
  [ -e "$work/proj_POP/$until_file" ] || fail "no run finished: $(cat "$work/err.txt")"
}

stop() {
  kill "-$1" "$pid"
  status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 130 ] || fail "exit status $status after SIG$1, not 130: $(cat "$work/err.txt")"
  grep -q "stopped; finished runs kept their files" "$work/err.txt" || fail "no stop message: $(cat "$work/err.txt")"
}

start res002.pop
stop INT
count=$(ls "$work/proj_POP" | grep -c '^res[0-9][0-9][0-9]\.pop$')
[ "$count" -ge 2 ] && [ "$count" -lt 200 ] || fail "$count run files"
for f in "$work"/proj_POP/res*.pop; do
  [ "$(tail -c 2 "$f" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$f does not end with CR LF"
done
grep -q "^experiment 1 (proj.dat): chi2" "$work/out.txt" || fail "no result line: $(cat "$work/out.txt")"

# SIGTERM with --save: the best of the finished runs is saved and said so.
rm -rf "$work/proj_POP"
start res002.pop --save "$work/saved.mtp"
second=0
"$korvel" heo "$work/two_starts.mtp" --experiment 1 --runs 1 --generations 5 --save "$work/saved.mtp" \
  > /dev/null 2> "$work/second.txt" || second=$?
[ "$second" -eq 1 ] || fail "a second saver to the same file exited with $second"
grep -q "saved.mtp: another korvel heo is saving to this file" "$work/second.txt" ||
  fail "the second saver does not say why: $(cat "$work/second.txt")"
stop TERM
grep -q "saved .*saved.mtp with the best solution of the finished runs" "$work/err.txt" ||
  fail "the save is not reported: $(cat "$work/err.txt")"
"$korvel" open "$work/saved.mtp" --no-sort > /dev/null || fail "the saved project does not open"
[ ! -e "$work/.saved.mtp.lock" ] || fail "the lock file stayed behind"
echo "ok: $count runs finished"
