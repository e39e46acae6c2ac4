#!/bin/sh
# korvel serve + korvel-heo on loopback. usage:
#   korvel_heo_link_test.sh KORVEL KORVEL_HEO TESTDATA PORTBASE [VELTAMAKER] [MPIRUN]
# The served project has two experiments of the two-component mem spectrum
# made by korvel synth, both started far from the truth. korvel-heo fetches
# both, runs two runs of each (threads, or with MPIRUN three processes, the
# worker of rank 2 failing its first run), writes the population files
# under OUT/proj_POP and delivers the best; the served project must end
# better than it started and veltamaker must read the run set.
set -eu
korvel=$1
heo=$2
data=$3
base=$4
velta=${5:-}
mpirun=${6:-}
work=$(mktemp -d)
serve_pid=
cleanup() {
  [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- serve log" >&2; cat "$work/serve.log" >&2 || true
  echo "--- korvel-heo" >&2; cat "$work/heo.log" >&2 || true
  exit 1
}

cp "$data/truth.mtp" "$data/two_starts.mtp" "$work/"
"$korvel" synth "$work/truth.mtp" > /dev/null
ports="$base,$((base + 1)),$((base + 2))"
"$korvel" serve "$work/two_starts.mtp" --save "$work/served.mtp" --listen 127.0.0.1 --ports "$ports" \
  > "$work/serve.log" 2>&1 &
serve_pid=$!
for i in $(seq 1 100); do
  grep -q "listening on" "$work/serve.log" 2>/dev/null && break
  sleep 0.1
done
grep -q "listening on" "$work/serve.log" || fail "korvel serve did not start"

if [ -n "$mpirun" ]; then
  as_root=
  [ "$(id -u)" = 0 ] && as_root="--allow-run-as-root"
  "$mpirun" $as_root --oversubscribe -np 3 "$heo" --master 127.0.0.1 --ports "$ports" --runs 2 \
    --generations 10 --out "$work/out" --fail-worker 2 > "$work/heo.log" 2>&1 || fail "mpirun korvel-heo failed"
  grep -q "Master with 2 BB workers" "$work/heo.log" || fail "not two BB workers"
  grep -q "BB worker 2 failed on experiment" "$work/heo.log" || fail "the failing worker was not reported"
  grep -q "panel 1: 2 BB" "$work/serve.log" || fail "Nbb= did not carry 2"
else
  "$heo" --master 127.0.0.1 --ports "$ports" --runs 2 --generations 10 --jobs 2 --out "$work/out" \
    > "$work/heo.log" 2>&1 || fail "korvel-heo failed"
fi

for i in 1 2; do
  grep -q "Launching optimization - parameters for $i" "$work/serve.log" || fail "experiment $i not fetched"
  grep -q "delivered experiment $i" "$work/heo.log" || fail "experiment $i not delivered"
  grep -q "experiment $i (.*) saved to" "$work/serve.log" || fail "experiment $i not taken over"
done
[ "$(grep -c "spectra for" "$work/serve.log")" -eq 8 ] || fail "four spectra messages per experiment"
for n in 001 002 003 004; do
  [ -s "$work/out/proj_POP/res$n.pop" ] || fail "missing out/proj_POP/res$n.pop"
done
[ ! -e "$work/out/proj_POP/res005.pop" ] || fail "a failed run left a file"
# The starts are at chi2 83 and 98; the truth is near 1.1.
"$korvel" open "$work/two_starts.mtp" | awk 'NR > 1 && $4 + 0 < 50 { bad = 1 } END { exit bad }' ||
  fail "the start is not far off"
"$korvel" open "$work/served.mtp" | awk 'NR > 1 { n++; if ($4 + 0 > 10) bad = 1 } END { exit bad || n != 2 }' ||
  fail "the served project did not get better: $("$korvel" open "$work/served.mtp")"
if [ -n "$velta" ]; then
  "$velta" --batch "$work/out/proj_POP/res001.pop" --ini "$work/none.ini" --no-wc > "$work/velta.txt" 2>&1 ||
    fail "veltamaker cannot read the run set: $(cat "$work/velta.txt")"
  [ -s "$work/out/proj_POP/bestF200_4.pop" ] || fail "veltamaker did not read four run files"
fi
echo "ok"
