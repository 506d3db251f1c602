#!/usr/bin/env bash
# Runs DEMO.COM on QEMU with SeaBIOS (scripts/run_qemu.sh) and checks the
# report it wrote to its console against what pcsim prints:
#   report_check.sh DEMO.COM PCSIM
# SeaBIOS answers two of the report's questions otherwise than the
# simulated PC: the cursor's shape after the mode set (SeaBIOS reports
# 0000h in mode 4) and the memory size (639 KB: it keeps the top
# kilobyte for its extended data area). Those two lines of pcsim's report
# are replaced by SeaBIOS's answers; then the two must be the same, byte
# for byte. The runner fails the check when QEMU does not finish in time
# or DEMO.COM does not end with status 0.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 DEMO.COM PCSIM" >&2; exit 2; }
com=$1
pcsim=$2
command -v qemu-system-i386 >/dev/null ||
    { echo "skipped: qemu-system-i386 is not installed (make deps installs it)"; exit 77; }
runner=$(dirname "$0")/../../scripts/run_qemu.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/qemu_report_check.XXXXXX")
trap 'rm -rf "$work"' EXIT
bash "$runner" --timeout 60 "$com" "$work/report.txt"

"$pcsim" --fast >"$work/pcsim.txt"
cr=$'\r'
pcsim_cursor="Cursor at row= 0 column= 0 start=  6 stop=  7"
seabios_cursor="Cursor at row= 0 column= 0 start=  0 stop=  0"
awk -v cr="$cr" -v pcsim_cursor="$pcsim_cursor" -v seabios_cursor="$seabios_cursor" '
    $0 == pcsim_cursor cr { print seabios_cursor cr; ++cursor; next }
    $0 == "Memory =  640KB" cr { print "Memory =  639KB" cr; ++memory; next }
    { print }
    END {
        if (cursor != 1 || memory != 1) { print "pcsim no longer prints the two lines named here" > "/dev/stderr"; exit 1 }
    }
' "$work/pcsim.txt" >"$work/expected.txt"

if ! cmp -s "$work/expected.txt" "$work/report.txt"; then
    echo "--- pcsim --fast, with SeaBIOS's two answers, and DEMO.COM on QEMU differ (od -c):"
    diff <(od -c "$work/expected.txt") <(od -c "$work/report.txt") || true
    echo "--- what DEMO.COM printed (cat -A):"
    cat -A "$work/report.txt"
    exit 1
fi
echo "DEMO.COM printed $(wc -c <"$work/report.txt") bytes on QEMU:" \
    "pcsim's but for the cursor's shape and the memory size"
