#!/bin/sh
# korvel export end to end on a copy of the bundled example: the numbers
# match the result files, the components sum to the simulation, the
# header names the columns, and bad requests are refused.
# Usage: korvel_export_test.sh KORVEL EXAMPLES_DIR
set -eu
korvel=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples"/truth.mtp "$examples"/*.dat "$examples"/*.asc "$examples"/*.spc "$work"/

fail() { echo "FAIL: $*" >&2; exit 1; }

"$korvel" open "$work/truth.mtp" --results "$work/res" > /dev/null
"$korvel" export "$work/truth.mtp" --out "$work/csv" > "$work/list.txt"
# One file per spectrum: nine spectra in eight experiments.
[ "$(wc -l < "$work/list.txt")" -eq 9 ] || fail "files: $(cat "$work/list.txt")"
[ -f "$work/csv/mix_a_mix_b_1.csv" ] && [ -f "$work/csv/mix_a_mix_b_2.csv" ] || fail "two-spectrum names"

header=$(grep -v '^#' "$work/csv/memlle_memlle_1.csv" | head -n 1 | tr -d '\r')
[ "$header" = "field_G,field_mT,experiment,simulation,residual,component_1_mem,component_2_lle" ] ||
  fail "column line: $header"
grep -q '^# project: .*truth.mtp' "$work/csv/memlle_memlle_1.csv" || fail "project line"
grep -q '^# spectrum: 1 of 1, file memlle.asc' "$work/csv/memlle_memlle_1.csv" || fail "spectrum line"
[ "$(grep -vc '^#' "$work/csv/memlle_memlle_1.csv")" -eq 1025 ] || fail "1024 rows and a column line"
head -c 200 "$work/csv/memlle_memlle_1.csv" | od -c | grep -q '\\r  \\n' || fail "CR LF line ends"

# Round trip against the result file of each experiment: field, experiment,
# simulation and components agree to the result file's four decimals; the
# residual is experiment - simulation and the components sum to the
# simulation to the export's six decimals.
for result in "$work"/res/*.dat; do
  base=$(basename "$result" .dat)
  W=1
  while [ -f "$work/csv/${base}_$W.csv" ]; do
    tr -d '\r' < "$result" > "$work/result.txt"
    grep -v '^#' "$work/csv/${base}_$W.csv" | tail -n +2 | tr -d '\r' > "$work/export.txt"
    paste -d ';' "$work/result.txt" "$work/export.txt" | awk -F';' -v W="$W" -v name="${base}_$W" '
      {
        n = split($0, a, ";")
        # The export line comes last; it has 5 columns and the components.
        split(a[n], e, ",")
        comps = length(e) - 5
        per = 3 + comps
        off = (W - 1) * per
        field = a[off + 1] + 0; expv = a[off + 2] + 0; sim = a[off + 3] + 0
        if (abs(e[1] - field) > 0.0006) bad("field G", e[1], field)
        if (abs(e[2] * 10 - field) > 0.0006) bad("field mT", e[2], field)
        if (abs(e[3] - expv) > 0.00006) bad("experiment", e[3], expv)
        if (abs(e[4] - sim) > 0.00006) bad("simulation", e[4], sim)
        if (abs(e[5] - (e[3] - e[4])) > 0.0000015) bad("residual", e[5], e[3] - e[4])
        sum = 0
        for (k = 1; k <= comps; k++) {
          if (abs(e[5 + k] - a[off + 3 + k]) > 0.00006) bad("component " k, e[5 + k], a[off + 3 + k])
          sum += e[5 + k]
        }
        if (abs(sum - e[4]) > 0.000004 * comps) bad("sum of components", sum, e[4])
      }
      function abs(x) { return x < 0 ? -x : x }
      function bad(what, x, y) { printf "%s line %d: %s %s vs %s\n", name, NR, what, x, y; failed = 1; exit 1 }
      END { if (NR != 1024) { printf "%s: %d lines\n", name, NR; exit 1 } }' || fail "round trip of ${base}_$W"
    W=$((W + 1))
  done
done

# Tab-separated text, one experiment.
"$korvel" export "$work/truth.mtp" --experiment 1 --format txt --out "$work/txt" > "$work/one.txt"
[ "$(wc -l < "$work/one.txt")" -ge 1 ] || fail "one experiment"
first=$(cat "$work/one.txt" | head -n 1)
case "$first" in *.txt) ;; *) fail "txt name: $first" ;; esac
grep -v '^#' "$first" | sed -n 2p | grep -q "$(printf '\t')" || fail "tab separated"

# Refusals: an experiment out of range, an unknown format; nothing written.
if "$korvel" export "$work/truth.mtp" --experiment 9 --out "$work/bad" 2> "$work/err"; then fail "experiment 9 accepted"; fi
grep -q "outside 1..8" "$work/err" || fail "range message: $(cat "$work/err")"
if "$korvel" export "$work/truth.mtp" --format xls --out "$work/bad" 2> /dev/null; then fail "xls accepted"; fi
[ ! -e "$work/bad" ] || [ -z "$(ls "$work/bad")" ] || fail "a refused export wrote files"
echo "korvel export: all checks passed"
