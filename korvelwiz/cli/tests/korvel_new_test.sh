#!/bin/sh
# korvel new end to end: projects made from the bundled example's spectra
# and from real spectrometer files open and fit without hand editing.
# usage: korvel_new_test.sh KORVEL EXAMPLES_DIR BRUKER_TESTDATA_DIR
set -eu
korvel=$1
examples=$2
bruker=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples"/*.dat "$examples"/*.asc "$work"/
mkdir "$work/bruker"
cp "$bruker"/*.DSC "$bruker"/*.DTA "$bruker"/*.spc "$bruker"/*.par "$work/bruker"/

fail() { echo "FAIL: $*" >&2; exit 1; }

# One position: centre and sweep from the field column, the frequency given;
# the defaults file is copied beside the spectra from the program's folder.
"$korvel" new "$work/one.mtp" --spectra "$work/mem1.dat" --types mem --freq 9.5 \
  > "$work/one.txt" 2> "$work/one.err" || fail "new: $(cat "$work/one.err")"
[ -f "$work/def_par2.mtp" ] || fail "defaults file not copied beside the spectra"
grep -q "centre field 3384.000 G and sweep 120.000 G from the field column" "$work/one.err" || fail "conditions note: $(cat "$work/one.err")"
grep -q "^3384.000 120.00 9.50000 0.000" "$work/one.mtp" || fail "spectrum line"
grep -q "mem" "$work/one.txt" || fail "table: $(cat "$work/one.txt")"
"$korvel" fit "$work/one.mtp" --save "$work/one_fit.mtp" > "$work/one_fit.txt" || fail "fit"
awk '/^experiment/ { if ($6 + 0 > $4 + 0) bad = 1; seen = 1 } END { exit bad || !seen }' "$work/one_fit.txt" ||
  fail "fit did not lower chi2: $(cat "$work/one_fit.txt")"

# Without a frequency the note says to check it; with one given, no note
# says the opposite.
"$korvel" new "$work/nofreq.mtp" --spectra "$work/iso1.dat" --types iso --no-open 2> "$work/nofreq.err"
grep -q "records no frequency; check it" "$work/nofreq.err" || fail "frequency note"
if grep -q "records no frequency" "$work/one.err"; then fail "a note contradicts --freq: $(cat "$work/one.err")"; fi

# An ESP integer .spc takes centre field, sweep and frequency from its .par.
mkdir "$work/esp"
cp "$bruker"/../esp/tempo_esp.spc "$bruker"/../esp/tempo_esp.par "$work/esp"/
"$korvel" new "$work/esp/esp.mtp" --spectra "$work/esp/tempo_esp.spc" --types iso --no-open 2> "$work/esp.err" ||
  fail "new esp: $(cat "$work/esp.err")"
grep -q "^3400.000 100.00 9.54100" "$work/esp/esp.mtp" || fail "ESP conditions: $(cat "$work/esp.err")"
grep -q "recorded with modulation 1.000 G, temperature 295.0 K" "$work/esp.err" || fail "ESP note: $(cat "$work/esp.err")"
if grep -q "records no" "$work/esp.err"; then fail "ESP said it records nothing: $(cat "$work/esp.err")"; fi

# A text file of several spectra: refused until the column is chosen, then
# one experiment per column, each column in a file of its own, in mT.
printf 'field_mT\tA\tB\tC\n' > "$work/plate.txt"
awk 'BEGIN { for (k = 0; k < 512; k++) { b = 335 + 10 * k / 511; x = (b - 340) / 0.15;
  y = -2 * x / (1 + x * x)^2; printf "%.3f\t%.6f\t%.6f\t%.6f\n", b, y, 2 * y, 3 * y } }' >> "$work/plate.txt"
if "$korvel" new "$work/plate.mtp" --spectra "$work/plate.txt" --types iso 2> "$work/plate.err"; then
  fail "a four-column file read without a column"
fi
grep -q "4 columns.*choose the column of the spectrum" "$work/plate.err" || fail "column message: $(cat "$work/plate.err")"
"$korvel" info "$work/plate.txt" --column B > "$work/plate_info.txt" || fail "info --column"
grep -q "read column 3 \"B\" as the spectrum, column 1 \"field_mT\" as the field in mT" "$work/plate_info.txt" ||
  fail "info column note: $(cat "$work/plate_info.txt")"
"$korvel" new "$work/plate.mtp" --spectra "$work/plate.txt" --column all --types iso --freq 9.5 --no-open \
  2> "$work/plate.err" || fail "new --column all: $(cat "$work/plate.err")"
[ "$(grep -c "^Spectrum characteristics" "$work/plate.mtp")" -eq 3 ] || fail "one experiment per column"
for c in A B C; do [ -f "$work/plate_$c.dat" ] || fail "column $c not written"; done
grep -q "^3400.000 100.00 9.50000" "$work/plate.mtp" || fail "mT axis: $(cat "$work/plate.err")"
if grep -q "not evenly spaced" "$work/plate.err"; then fail "three-decimal mT axis called uneven"; fi

# Parameters from the command line: on new and set, refused with the
# limits named, kept through save and open.
"$korvel" new "$work/set.mtp" --spectra "$work/mem1.dat" --types mem --freq 9.5 --set tc=1.5 --fix S --no-open \
  2> "$work/set.err" || fail "new --set: $(cat "$work/set.err")"
grep -q "^1 2 mem 0.300 1.500 " "$work/set.mtp" || fail "new --set value"
grep -q "^1 2 mem F T T T F F" "$work/set.mtp" || fail "new --fix switch"
"$korvel" set "$work/set.mtp" --vary S pa=1.2 --limits W=0.5:5 W=2.5 2> "$work/set2.err" || fail "set: $(cat "$work/set2.err")"
grep -q "^1 2 mem 0.300 1.500 2.500 1.2000 " "$work/set.mtp" || fail "set values: $(grep '^1 2 mem' "$work/set.mtp")"
grep -q "^1 2 mem T T T T F F" "$work/set.mtp" || fail "set switch"
if "$korvel" set "$work/set.mtp" pa=1.4 2> "$work/set3.err"; then fail "pa outside its limits accepted"; fi
grep -q "pa=1.4000 is outside the limits of pa (mem): 0.8500 to 1.2500" "$work/set3.err" || fail "limits message: $(cat "$work/set3.err")"
"$korvel" open "$work/set.mtp" --json > "$work/set.json" || fail "set project does not open"
grep -q '"values": \[' "$work/set.json" || fail "opened set project"

# Two positions (a .dat and an .asc, which records no axis), two components,
# two file sets, copies declared: the file declares them, opening makes them.
"$korvel" new "$work/two.mtp" --spectra "$work/mix_a.dat,$work/iso1.dat" --spectra "$work/mix_b.asc,$work/iso2.asc" \
  --types iso,iso --bc 0,3380 --sw 0,80 --freq 9.5,9.48 --copies 3 > "$work/two.txt" 2> "$work/two.err" ||
  fail "new two positions: $(cat "$work/two.err")"
grep -q "^Number of copies:" "$work/two.mtp" || fail "copies not declared"
[ "$(grep -c "^Spectrum characteristics" "$work/two.mtp")" -eq 2 ] || fail "two experiments expected"
"$korvel" open "$work/two.mtp" --json > "$work/two.json"
[ "$(grep -c '"index"' "$work/two.json")" -eq 6 ] || fail "six experiments after opening"
"$korvel" fit "$work/two.mtp" --experiment 1 > "$work/two_fit.txt" || fail "fit two"

# A hand-edited project still opens, with warnings naming file and line.
sed 's/^DSO/XYZ/; s/^\(1 2 mem [^\r]*\)/\1 7.5/' "$work/one.mtp" > "$work/edited.mtp"
"$korvel" open "$work/edited.mtp" > /dev/null 2> "$work/edited.err" || fail "edited project refused"
grep -q "^warning: .*edited.mtp:28: optimizer \"XYZ\"" "$work/edited.err" || fail "optimizer warning: $(cat "$work/edited.err")"
grep -q "^warning: .*edited.mtp:[0-9]*: 1 extra number" "$work/edited.err" || fail "extra value warning: $(cat "$work/edited.err")"

# Refusals: more than 200 experiments, unequal positions, an existing file.
if "$korvel" new "$work/big.mtp" --spectra "$work/mem1.dat" --types mem --copies 201 2> "$work/big.err"; then
  fail "201 experiments accepted"
fi
grep -q "would make 201 experiments" "$work/big.err" || fail "capacity message: $(cat "$work/big.err")"
[ ! -f "$work/big.mtp" ] || fail "refused project written"
if "$korvel" new "$work/bad.mtp" --spectra "$work/mem1.dat,$work/iso1.dat" --spectra "$work/mix_b.asc" --types mem 2> "$work/bad.err"; then
  fail "unequal positions accepted"
fi
if "$korvel" new "$work/one.mtp" --spectra "$work/mem1.dat" --types mem 2> "$work/exists.err"; then
  fail "existing project replaced"
fi
grep -q -- "--force" "$work/exists.err" || fail "exists message"

# Real spectrometer files: the conditions come from the BES3T descriptor
# and the WinEPR companion, one file set each.
"$korvel" new "$work/bruker/real.mtp" --spectra "$work/bruker/BDPA-1DFieldSweep.DTA,$work/bruker/EMX-winEPR.spc" \
  --types trp > "$work/real.txt" 2> "$work/real.err" || fail "new real: $(cat "$work/real.err")"
grep -q "frequency 9.85" "$work/real.err" || fail "BES3T frequency: $(cat "$work/real.err")"
grep -q "frequency 9.77" "$work/real.err" || fail "WinEPR frequency: $(cat "$work/real.err")"
grep -q "^3510.000 10.00 9.77500" "$work/bruker/real.mtp" || fail "recorded field and frequency kept together"
"$korvel" open "$work/bruker/real.mtp" --json > "$work/real.json"
if grep -E '"fitness": [0-9]{10,}' "$work/real.json"; then fail "a simulation failed"; fi
"$korvel" fit "$work/bruker/real.mtp" > "$work/real_fit.txt" || fail "fit real"
echo "korvel new: all checks passed"
