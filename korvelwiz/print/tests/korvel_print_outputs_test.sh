#!/bin/sh
# What korvel print and korvel plot write: never over a file the project
# reads, never through a link or over a device, pipe, folder or
# write-protected file, one clear message for a folder that cannot be
# written, and one picture file for every experiment drawn.
# Usage: korvel_print_outputs_test.sh KORVEL EXAMPLES TESTDATA
set -eu
korvel=$1
examples=$2
testdata=$3
base=$(mktemp -d)
trap 'chmod -R u+w "$base"; rm -rf "$base"' EXIT
# The project's folder, and beside it the notes of the checks.
work=$base/project
mkdir "$work"
cp "$examples"/*.dat "$examples"/*.asc "$examples"/*.spc "$testdata"/three.mtp "$work"/

fail() { echo "FAIL: $*"; exit 1; }

# refused WHAT EXPECTED-TEXT COMMAND...: fails with EXPECTED-TEXT and leaves
# the folder exactly as it was (no temporary file either).
refused() {
  what=$1
  expected=$2
  shift 2
  (cd "$work" && ls -la; cksum *.dat *.asc *.mtp) > "$base/before" 2>/dev/null || true
  if "$@" > "$base/out" 2> "$base/err"; then fail "$what: accepted"; fi
  grep -q -- "$expected" "$base/err" || fail "$what: message: $(cat "$base/err")"
  (cd "$work" && ls -la; cksum *.dat *.asc *.mtp) > "$base/after" 2>/dev/null || true
  cmp -s "$base/before" "$base/after" ||
    fail "$what: the folder changed: $(diff "$base/before" "$base/after")"
  rm -f "$base/before" "$base/after" "$base/out"
}

# Opening makes the result folders: once here, so that a refusal below
# changes nothing at all.
"$korvel" open "$work/three.mtp" > /dev/null 2>&1 || fail "open"

# The printout over the project or one of its spectra.
refused "print over the project" "the printout not written: it would replace" \
  "$korvel" print "$work/three.mtp" --pdf "$work/three.mtp" --experiment 1
refused "print over a spectrum" "iso1.dat, a spectral file of experiment" \
  "$korvel" print "$work/three.mtp" --pdf "$work/iso1.dat" --experiment 1

# A link planted where a fixed temporary name would be is never written
# through; the output itself is written.
echo keep > "$work/victim.txt"
ln -s "$work/victim.txt" "$work/out.pdf.part"
"$korvel" print "$work/three.mtp" --pdf "$work/out.pdf" --experiment 1 > /dev/null || fail "print beside a planted link"
[ "$(cat "$work/victim.txt")" = keep ] || fail "written through the planted link"
head -c 4 "$work/out.pdf" | grep -q "%PDF" || fail "no PDF written"
rm "$work/out.pdf.part"

# Outputs that are no regular files, or are write-protected.
mkfifo "$work/pipe.pdf"
refused "print over a pipe" "pipe.pdf: is a pipe (FIFO), not a regular file" \
  "$korvel" print "$work/three.mtp" --pdf "$work/pipe.pdf" --experiment 1
[ -p "$work/pipe.pdf" ] || fail "the pipe was replaced"
ln -s /dev/null "$work/null.pdf"
refused "print over a link to a device" "null.pdf: is a symbolic link" \
  "$korvel" print "$work/three.mtp" --pdf "$work/null.pdf" --experiment 1
mkdir "$work/folder.pdf"
refused "print over a folder" "folder.pdf: cannot replace a folder" \
  "$korvel" print "$work/three.mtp" --pdf "$work/folder.pdf" --experiment 1
chmod a-w "$work/out.pdf"
refused "print over a write-protected PDF" "out.pdf: is write-protected" \
  "$korvel" print "$work/three.mtp" --pdf "$work/out.pdf" --experiment 1
chmod u+w "$work/out.pdf"
# A picture is named after the spectra: here it would fall on the project.
cp "$work/three.mtp" "$work/iso1_iso1.png"
refused "plot over the project" "the picture of experiment 1 not written: it would replace" \
  "$korvel" plot "$work/iso1_iso1.png" --out "$work" --experiment 1 --no-sort --format png

# Experiments are numbered from 1.
refused "print --experiment 0" "--experiment: Value 0 not in range 1 to 200" \
  "$korvel" print "$work/three.mtp" --pdf "$work/zero.pdf" --experiment 0
refused "plot --experiment 0" "--experiment: Value 0 not in range 1 to 200" \
  "$korvel" plot "$work/three.mtp" --out "$work/plots" --experiment 0

# A folder that cannot be written: one message before anything is drawn.
# Permissions do not hold back root, so as root the check runs as nobody.
as_user=""
if [ "$(id -u)" = 0 ]; then
  # (nobody must be able to reach the programs: not so in a build under /root)
  if command -v setpriv > /dev/null &&
      setpriv --reuid=65534 --regid=65534 --clear-groups "$korvel" --help > /dev/null 2>&1; then
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
  else
    as_user=none
  fi
fi
if [ "$as_user" != none ]; then
  mkdir "$work/locked"
  chmod -R a+rX "$base"
  chmod a-w "$work/locked"
  # shellcheck disable=SC2086
  if HOME="$work" XDG_RUNTIME_DIR="$work" $as_user "$korvel" print "$work/three.mtp" --pdf "$work/locked/r.pdf" \
      --experiment 1 > /dev/null 2> "$base/locked.err"; then
    fail "printed into a read-only folder"
  fi
  grep -q "r.pdf: cannot create a file in $work/locked (Permission denied)" "$base/locked.err" ||
    fail "read-only folder message: $(cat "$base/locked.err")"
  if grep -q -i "painter\|No such file" "$base/locked.err"; then fail "painter warnings: $(cat "$base/locked.err")"; fi
  [ -z "$(ls -A "$work/locked")" ] || fail "files left in the read-only folder"
else
  echo "note: running as root, and nobody cannot run korvel here: the read-only folder is not checked"
fi

# Copies share their spectra: every experiment still gets a picture of its
# own, and the paths named are the files written.
"$korvel" new "$work/copies.mtp" --spectra "$work/iso1.dat,$work/iso2.asc" --types iso --copies 3 --no-open 2> /dev/null ||
  fail "new with copies"
"$korvel" plot "$work/copies.mtp" --out "$base/copies" --format svg > "$base/copies.txt" || fail "plot copies"
[ "$(wc -l < "$base/copies.txt")" = 6 ] || fail "plot named: $(cat "$base/copies.txt")"
[ "$(sort -u "$base/copies.txt" | wc -l)" = 6 ] || fail "plot named a path twice: $(cat "$base/copies.txt")"
while read -r path; do [ -f "$path" ] || fail "named but not written: $path"; done < "$base/copies.txt"
[ "$(ls "$base/copies" | wc -l)" = 6 ] || fail "pictures: $(ls "$base/copies")"
echo "ok"
