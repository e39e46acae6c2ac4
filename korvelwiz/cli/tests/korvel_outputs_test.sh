#!/bin/sh
# What korvel writes never replaces a file the project reads, never a folder,
# link, device or write-protected file; what it writes reads back; what it
# cannot take is refused with one clear message instead of being ignored.
# usage: korvel_outputs_test.sh KORVEL EXAMPLES_DIR
set -eu
korvel=$1
examples=$2
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
find "$examples" -maxdepth 1 -type f -exec cp {} "$work"/ \;

fail() { echo "FAIL: $*" >&2; exit 1; }
sum() { cksum < "$1"; }

# refused WHAT EXPECTED-TEXT COMMAND...: the command fails, says EXPECTED-TEXT
# on standard error, and every example file is as it was.
refused() {
  what=$1
  expected=$2
  shift 2
  (cd "$work" && ls -l; cksum *.dat *.asc *.spc *.mtp) > "$work/.before" 2>/dev/null || true
  if "$@" > "$work/.out" 2> "$work/.err" < /dev/null; then fail "$what: accepted: $(cat "$work/.out")"; fi
  grep -q -- "$expected" "$work/.err" || fail "$what: message: $(cat "$work/.err")"
  (cd "$work" && ls -l; cksum *.dat *.asc *.spc *.mtp) > "$work/.after" 2>/dev/null || true
  cmp -s "$work/.before" "$work/.after" || fail "$what: files changed: $(diff "$work/.before" "$work/.after")"
}

# Opening makes the result folders and korvel new copies the defaults file:
# both are done once here, so that a refusal below changes nothing at all.
"$korvel" open "$work/example.mtp" > /dev/null 2>&1 || fail "open"
"$korvel" new "$work/first.mtp" --spectra "$work/iso1.dat" --types iso --no-open 2> /dev/null || fail "new"

# A project saved over its own spectrum: by save, fit --save, heo --save and
# new --force (the fit and the runs are not even started).
refused "save over a spectrum" "iso1.dat, a spectral file of experiment" \
  "$korvel" save "$work/example.mtp" "$work/iso1.dat"
refused "fit --save over a spectrum" "the project not written" \
  "$korvel" fit "$work/example.mtp" --experiment 1 --save "$work/iso2.asc"
refused "heo --save over a spectrum" "the project not written" \
  "$korvel" heo "$work/example.mtp" --experiment 1 --runs 1 --generations 1 --save "$work/trp1.spc"
refused "new over its own spectrum" "the project not written" \
  "$korvel" new "$work/iso1.dat" --spectra "$work/iso1.dat" --types iso --force --no-open
refused "open --write over a spectrum" "the project not written" \
  "$korvel" open "$work/example.mtp" --write "$work/mem1.dat"

# A small positive setting written as 0 is refused, not saved.
for setting in "--sw 0.001" "--bc 0.0001" "--freq 1e-6"; do
  # shellcheck disable=SC2086
  refused "new $setting" "as written" "$korvel" new "$work/small.mtp" --spectra "$work/iso1.dat" --types iso $setting --no-open
  [ ! -e "$work/small.mtp" ] || fail "new $setting left a project"
done

# A project whose file holds a sweep of 0.001 G opens, but is not saved with
# the sweep written as 0.00.
sed '0,/^3384.000 100.00 9.50000 0.000/s//3384.000 0.001 9.50000 0.000/' "$work/example.mtp" > "$work/tiny.mtp"
refused "save a sweep written as 0" "(iso1.dat): the sweep 0 is not positive as written" \
  "$korvel" save "$work/tiny.mtp" "$work/tiny_saved.mtp"
[ ! -e "$work/tiny_saved.mtp" ] || fail "a project with a sweep written as 0 was saved"

# Settings korvel new cannot use are refused, not left out.
refused "new --bc -5" "--bc -5: the centre field" "$korvel" new "$work/n.mtp" --spectra "$work/iso1.dat" --types iso --bc -5
refused "new --sw -100" "--sw -100: the sweep" "$korvel" new "$work/n.mtp" --spectra "$work/iso1.dat" --types iso --sw -100
refused "new --freq -9.4" "--freq -9.4: the frequency" "$korvel" new "$work/n.mtp" --spectra "$work/iso1.dat" --types iso --freq -9.4
refused "new --bc nan" "--bc nan" "$korvel" new "$work/n.mtp" --spectra "$work/iso1.dat" --types iso --bc nan
refused "new --angle 1e300" "--angle 1e+300: the sample angle" "$korvel" new "$work/n.mtp" --spectra "$work/iso1.dat" --types iso --angle 1e300
refused "new --copies 0" "the number of copies 0 is not a whole number of at least 1" "$korvel" new "$work/n.mtp" --spectra "$work/iso1.dat" --types iso --copies 0
[ "$(wc -c < "$work/.err")" -lt 200 ] || fail "--copies 0 message: $(cat "$work/.err")"

# --force replaces a project, but not a write-protected one.
"$korvel" new "$work/n.mtp" --spectra "$work/iso1.dat" --types iso --no-open 2> /dev/null || fail "new"
chmod a-w "$work/n.mtp"
refused "new --force over a write-protected project" "write-protected" \
  "$korvel" new "$work/n.mtp" --spectra "$work/iso1.dat" --types mem --force --no-open
chmod u+w "$work/n.mtp"
"$korvel" new "$work/n.mtp" --spectra "$work/iso1.dat" --types mem --force --no-open 2> /dev/null || fail "new --force"
grep -q " mem " "$work/n.mtp" || fail "--force did not replace the project"

# Experiments are numbered from 1: --experiment 0 is refused everywhere.
for cmd in fit errors heo; do
  refused "$cmd --experiment 0" "--experiment: Value 0 not in range 1 to 200" "$korvel" "$cmd" "$work/example.mtp" --experiment 0
done

# A spectrum that is a FIFO or a link to a device is refused at once.
mkfifo "$work/pipe.dat"
ln -s /dev/zero "$work/zero.dat"
for name in pipe.dat zero.dat; do
  if timeout 20 "$korvel" info "$work/$name" > /dev/null 2> "$work/.err"; then fail "info $name accepted"; fi
  [ $? -ne 124 ] || fail "info $name hung"
  grep -q "not a regular file" "$work/.err" || fail "info $name: $(cat "$work/.err")"
  sed "s/^iso1.dat\r*$/$name/" "$work/example.mtp" > "$work/special.mtp"
  if timeout 20 "$korvel" open "$work/special.mtp" > /dev/null 2> "$work/.err"; then fail "open with $name accepted"; fi
  grep -q "not a regular file" "$work/.err" || fail "open with $name: $(cat "$work/.err")"
done
echo "ok"
