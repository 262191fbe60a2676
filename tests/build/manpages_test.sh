#!/bin/sh
# Checks the manual pages against the programs they describe:
#  - every command of the plug-in's metadata is named in a COMMANDS entry of qel-containers(1);
#  - every option that `qc-sim --help` lists is named in an OPTIONS entry of qc-sim(1);
#  - every page's .TH line carries the date of the latest entry of cmake/debian/changelog
#    (YYYY-MM-DD);
#  - the pages format without a warning of man-db (`man --warnings`), as Debian checks them.
# Exit status 77 (skipped) when all but the last could be checked because man is not installed.
#
#   manpages_test.sh QEL_CONTAINERS QC_SIM MAN_DIR      (MAN_DIR holds qel-containers.1, qc-sim.1, qc-sim-shell.1)
set -u
qc=$1 sim=$2 dir=$3
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# The text of section $2 of page $1, with roff's escaped minus made plain, the request lines of
# entries only (".B", ".BR", ".BI", ".TP" and continuation lines start with ".").
entries() {
  sed -n "/^\.SH $2\$/,/^\.SH /p" "$1" | grep '^\.[A-Z]' | sed 's/\\-/-/g; s/\\f[BIRP]//g; s/\\%//g'
}

commands=$("$qc" SendMetadata | grep -o '"Namespace":"qc","Name":"[^"]*"' | sed 's/.*"Name":"//; s/"$//' |
  grep -vx '\*')
[ -n "$commands" ] || fail "no commands in the metadata of $qc"
documented=$(entries "$dir/qel-containers.1" COMMANDS)
for command in $commands; do
  printf '%s\n' "$documented" | grep -Eq "^\.[A-Z]+ (.* )?\"?$command\"?( |,|\$)" ||
    fail "qel-containers(1) has no COMMANDS entry for '$command'"
done

options=$("$sim" --help | grep -o '^  --[a-z-]*' | sed 's/^ *//')
[ -n "$options" ] || fail "no options in the help of $sim"
documented=$(entries "$dir/qc-sim.1" OPTIONS)
for option in $options; do
  printf '%s\n' "$documented" | grep -Eq "^\.[A-Z]+ \"?$option\"?( |,|\$)" ||
    fail "qc-sim(1) has no OPTIONS entry for '$option'"
done

# The day, month and year of the first trailer line (" -- NAME <MAIL>  Wed, 16 Dec 2026 ..."),
# as the entry writes them.
changelog=$(dirname "$0")/../../cmake/debian/changelog
released=$(sed -n 's/^ -- .*>  [A-Z][a-z][a-z], \([0-9]* [A-Z][a-z][a-z] [0-9]*\) .*/\1/p' "$changelog" | head -n 1)
day=
[ -n "$released" ] && day=$(LC_ALL=C date -u -d "$released" +%F 2>/dev/null)
[ -n "$day" ] || fail "no date in the latest entry of $changelog"
for page in "$dir/qel-containers.1" "$dir/qc-sim.1" "$dir/qc-sim-shell.1"; do
  th=$(sed -n '1{/^\.TH /p}' "$page")
  case $th in
  *" 1 \"$day\" "*) ;;
  *) fail "$page: the .TH line does not carry the changelog's date $day: $th" ;;
  esac
done

if ! command -v man >/dev/null 2>&1; then
  [ "$failures" -eq 0 ] || exit 1
  echo "man is not installed: the formatting warnings were not checked" >&2
  exit 77
fi
for page in "$dir/qel-containers.1" "$dir/qc-sim.1" "$dir/qc-sim-shell.1"; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
[ "$failures" -eq 0 ]
