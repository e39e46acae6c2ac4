#!/bin/sh
# korvel print end to end: page counts with pdfinfo, texts with pdftotext.
# Usage: korvel_print_test.sh KORVEL EXAMPLES TESTDATA
set -eu
korvel=$1
examples=$2
testdata=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples"/*.dat "$examples"/*.asc "$examples"/*.spc "$testdata"/three.mtp "$testdata"/five.mtp "$work"/

fail() { echo "FAIL: $*"; exit 1; }
pages() { pdfinfo "$1" | awk '/^Pages:/ {print $2}'; }

# pdftotext gives runs of blanks as one.

# One experiment alone, neither box: one page.
"$korvel" print "$work/three.mtp" --pdf "$work/one.pdf" --experiment 2 >/dev/null
[ "$(pages "$work/one.pdf")" = 1 ] || fail "--experiment alone gives $(pages "$work/one.pdf") pages"
pdfinfo "$work/one.pdf" | grep -q "^Title: *Spectra simulation" || fail "document title"
pdftotext -layout "$work/one.pdf" "$work/one.txt"
grep -q "NITROXIDE SPECTRA SIMULATION PRINTOUT - exp. 2 - printed at" "$work/one.txt" || fail "experiment header"
grep -q "Multiple experiment file : .*three.mtp" "$work/one.txt" || fail "file line"
grep -q "Hi2 : " "$work/one.txt" || fail "fitness line"
grep -q "Domain 1 of iso type" "$work/one.txt" || fail "domain caption"
grep -q "Bc = 3384.00 G, \+Sw = 100 G, \+Freq = 9.5" "$work/one.txt" || fail "conditions"
grep -q "1 mT" "$work/one.txt" || fail "scale bar text"
# The field axis of the 3334..3434 G sweep, numbered in mT.
grep -q "334 \+336 \+338 \+340 \+342" "$work/one.txt" || fail "field axis numbers"
# Switched rows carry their error with the plus-minus sign.
grep -q "tc = [0-9.]* (±[0-9]*) ns" "$work/one.txt" || fail "value with error"

# Three experiments with the settings and the component pages: 1 + 3 * 2.
"$korvel" print "$work/three.mtp" --pdf "$work/all.pdf" --settings --components >/dev/null
[ "$(pages "$work/all.pdf")" = 7 ] || fail "three experiments with both boxes give $(pages "$work/all.pdf") pages"
pdftotext -f 1 -l 1 -layout "$work/all.pdf" "$work/settings.txt"
grep -q "system constants \+- printed at" "$work/settings.txt" || fail "settings header"
grep -q "Parameters - iso : Lw \[\], tc \[ns\]" "$work/settings.txt" || fail "parameter names with empty brackets"
grep -q "Crossover : uniform with probability 0.8 (uniform probability is 0.5)" "$work/settings.txt" || fail "crossover line"
# The settings page ends with line 59.
last=$(grep -v '^[[:space:]]*$' "$work/settings.txt" | tr -d '\f' | tail -n 1)
echo "$last" | grep -q 'KBO Hybrid operator : "polarity sorter" FALSE with probability 0.1' ||
  fail "settings page ends with: $last"
pdftotext -f 3 -l 3 -layout "$work/all.pdf" "$work/components.txt"
grep -q "Domain 1 of iso type" "$work/components.txt" || fail "component page caption"
grep -q "Freq = " "$work/components.txt" || fail "component page conditions"

# Five spectra in one experiment print on one page, five conditions lines.
"$korvel" print "$work/five.mtp" --pdf "$work/five.pdf" >/dev/null
[ "$(pages "$work/five.pdf")" = 1 ] || fail "five spectra"
[ "$(pdftotext -layout "$work/five.pdf" - | grep -c 'Bc = ')" = 5 ] || fail "five conditions lines"

# Errors name the problem and leave no file behind.
if "$korvel" print "$work/three.mtp" --pdf "$work/bad.pdf" --experiment 9 2>"$work/err"; then
  fail "experiment 9 of 3 accepted"
fi
grep -q "outside 1..3" "$work/err" || fail "experiment range message: $(cat "$work/err")"
[ ! -e "$work/bad.pdf" ] && [ ! -e "$work/bad.pdf.part" ] || fail "a refused print left a file"
# korvel plot: one picture per experiment, named like the result files.
"$korvel" plot "$work/three.mtp" --out "$work/plots" --format png >/dev/null
for name in iso1_iso1 iso2_iso2 mix_a_mix_b; do
  [ "$(head -c 4 "$work/plots/$name.png" | od -An -c | tr -d ' ')" = "211PNG" ] || fail "no picture $name.png"
done
"$korvel" plot "$work/three.mtp" --out "$work/plots" --experiment 3 >/dev/null
grep -q "<svg" "$work/plots/mix_a_mix_b.svg" || fail "svg picture"
grep -q "exp. 3: mix_a.dat, mix_b.asc" "$work/plots/mix_a_mix_b.svg" || fail "svg title"
[ "$(ls "$work/plots" | wc -l)" = 4 ] || fail "pictures: $(ls "$work/plots")"
if "$korvel" plot "$work/three.mtp" --out "$work/plots" --format bmp 2>/dev/null; then fail "bmp accepted"; fi
# The paper figure as PDF with its fonts embedded, its numbers beside it,
# and the window's look on request.
"$korvel" plot "$work/three.mtp" --out "$work/paper" --experiment 3 --format pdf --size 170mm --params --g-axis \
  --unit G --data >/dev/null
pdffonts "$work/paper/mix_a_mix_b.pdf" | awk 'NR > 2 && $(NF-4) != "yes" { bad = 1 } END { exit bad }' ||
  fail "fonts not embedded: $(pdffonts "$work/paper/mix_a_mix_b.pdf")"
pdftotext "$work/paper/mix_a_mix_b.pdf" - | grep -q "Magnetic field (G)" || fail "field axis title in G"
pdftotext "$work/paper/mix_a_mix_b.pdf" - | grep -q "g_iso" || fail "parameter box"
[ -f "$work/paper/mix_a_mix_b_1.csv" ] && [ -f "$work/paper/mix_a_mix_b_2.csv" ] || fail "--data files"
"$korvel" plot "$work/three.mtp" --out "$work/screen" --experiment 3 --style screen >/dev/null
grep -q "experimental" "$work/screen/mix_a_mix_b.svg" || fail "screen style legend"
if "$korvel" plot "$work/three.mtp" --out "$work/bad" --size 5x5 2>"$work/err"; then fail "size 5x5 accepted"; fi
grep -q "between 20 and 1000 mm" "$work/err" || fail "size message: $(cat "$work/err")"
# A spectral file gone: an error naming it, and the earlier PDF kept.
"$korvel" print "$work/three.mtp" --pdf "$work/half.pdf" --no-sort >/dev/null
mv "$work/mix_b.asc" "$work/mix_b.keep"
if "$korvel" print "$work/three.mtp" --pdf "$work/half.pdf" --no-sort 2>"$work/err" >/dev/null; then
  fail "a missing spectral file printed"
fi
grep -q "mix_b.asc" "$work/err" || fail "missing file message: $(cat "$work/err")"
[ ! -e "$work/half.pdf.part" ] || fail "a failed print left its part file"
[ "$(pages "$work/half.pdf")" = 3 ] || fail "a failed print touched the earlier PDF"
mv "$work/mix_b.keep" "$work/mix_b.asc"

# The experiments keep the order of the file in every command, and every
# line that names one names its spectra: experiment 2 is iso2.asc in open,
# fit, heo and plot alike; --sort numbers them by fitness instead.
"$korvel" open "$work/three.mtp" > "$work/open.txt"
grep -Eq '^ +1 .* iso1\.dat$' "$work/open.txt" && grep -Eq '^ +2 .* iso2\.asc$' "$work/open.txt" &&
  grep -Eq '^ +3 .* mix_a\.dat, mix_b\.asc$' "$work/open.txt" || fail "open table order: $(cat "$work/open.txt")"
"$korvel" fit "$work/three.mtp" --experiment 2 --jobs 1 > "$work/fit.txt"
grep -q '^experiment 2 (iso2.asc): chi2' "$work/fit.txt" || fail "fit names: $(cat "$work/fit.txt")"
"$korvel" fit "$work/three.mtp" --experiment 2 --jobs 1 --json | grep -q '"files": "iso2.asc"' || fail "fit json"
"$korvel" heo "$work/three.mtp" --experiment 2 --runs 1 --generations 1 --jobs 1 > "$work/heo.txt"
grep -q '^experiment 2 (iso2.asc): chi2' "$work/heo.txt" || fail "heo names: $(cat "$work/heo.txt")"
"$korvel" plot "$work/three.mtp" --out "$work/order" --experiment 2 --format svg > /dev/null
grep -q "exp. 2: iso2.asc" "$work/order/iso2_iso2.svg" || fail "plot of experiment 2: $(ls "$work/order")"
"$korvel" open "$work/three.mtp" --no-sort | cmp -s - "$work/open.txt" || fail "--no-sort is file order too"
"$korvel" open "$work/three.mtp" --sort > "$work/sorted.txt"
awk 'NR > 1 { if (NR > 2 && $4 + 0 < last) bad = 1; last = $4 + 0 } END { exit bad }' "$work/sorted.txt" ||
  fail "--sort: $(cat "$work/sorted.txt")"
echo "korvel print and korvel plot: all checks passed"
