#!/usr/bin/env bash
# Runs DEMO.COM in DOSBox, headless (scripts/run_dosbox.sh), and checks what
# it wrote to standard output.
#
#   dosbox_check.sh cga DEMO.COM PCSIM   the output equals `PCSIM --fast`, byte for byte
#   dosbox_check.sh hercules DEMO.COM    the monochrome report: mode 7, 80 columns, the
#                                        forty throws, the refusal, no colour read-back
#
# The runner fails the check when DOSBox does not finish in time or
# DEMO.COM ends with a non-zero exit status, and when DEMO.COM is not there:
# a DOS program not built is a DOS program not checked.
#
# DOSBox's Hercules card reports the colour cursor shape (scan lines 6 to 7),
# so the monochrome report is checked line by line rather than against pcsim.
set -euo pipefail

usage() { echo "usage: $0 cga DEMO.COM PCSIM | $0 hercules DEMO.COM" >&2; exit 2; }
[ $# -ge 2 ] || usage
machine=$1
com=$2
case $machine in
    cga) [ $# -eq 3 ] || usage; pcsim=$3 ;;
    hercules) [ $# -eq 2 ] || usage ;;
    *) usage ;;
esac
runner=$(dirname "$0")/../../scripts/run_dosbox.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/dosbox_check.XXXXXX")
trap 'rm -rf "$work"' EXIT
output=$work/OUT.TXT
bash "$runner" --machine "$machine" --timeout "${DOSBOX_TIMEOUT_SECONDS:-60}" "$com" "$output"

fail() {
    echo "$machine: $*"
    echo "--- what DEMO.COM printed (cat -A):"
    cat -A "$output"
    exit 1
}

case $machine in
cga)
    "$pcsim" --fast >"$work/expected.txt"
    if ! cmp -s "$work/expected.txt" "$output"; then
        echo "--- pcsim --fast and DEMO.COM differ (od -c):"
        diff <(od -c "$work/expected.txt") <(od -c "$output") || true
        fail "the output is not what $pcsim --fast prints"
    fi
    ;;
hercules)
    cr=$'\r'
    dice=" 5 2 1 2 1 2 5 6 3 4 1 2 3 6 3 2 5 6 1 6 3 2 3 6 1 2 5 2 5 4 5 4 5 6 5 2 5 2 3 6"
    refusal="Can not display graphics on the monochrome monitor"
    grep -Eq "^Screen mode =  7  Page=.{3} Number_of_column= 80$cr\$" "$output" ||
        fail "no line reports mode 7 with 80 columns"
    grep -Fxq "$dice$cr" "$output" || fail "the forty throws are missing"
    cmp -s <(tail -c $((${#refusal} + 2)) "$output") <(printf '%s\r\n' "$refusal") ||
        fail "the output does not end with the refusal line"
    ! grep -q "Color at" "$output" || fail "a colour was read back on the monochrome display"
    ;;
esac
echo "$machine: DEMO.COM printed $(wc -c <"$output") bytes, as expected"
