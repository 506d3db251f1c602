#!/usr/bin/env bash
# Runs PC_FACTS.COM (pc_facts.S) on QEMU with SeaBIOS (scripts/run_qemu.sh)
# and on pcsim, and checks that both PCs answer each of its questions as
# the IBM PC/AT does: a "1" for each, then CR LF, and status 0.
#   pc_facts_check.sh PC_FACTS.COM PCSIM
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 PC_FACTS.COM PCSIM" >&2; exit 2; }
com=$1
pcsim=$2
command -v qemu-system-i386 >/dev/null ||
    { echo "skipped: qemu-system-i386 is not installed (make deps installs it)"; exit 77; }
runner=$(dirname "$0")/../../scripts/run_qemu.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/qemu_pc_facts.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf '11111111111\r\n' >"$work/expected.txt"
bash "$runner" --timeout 60 "$com" "$work/qemu.txt"
"$pcsim" --fast "$com" >"$work/pcsim.txt"

status=0
for pc in qemu pcsim; do
    if ! cmp -s "$work/expected.txt" "$work/$pc.txt"; then
        echo "--- $pc answered otherwise (a 0 for each question answered otherwise, see pc_facts.S):"
        cat -A "$work/$pc.txt"
        status=1
    fi
done
[ $status -eq 0 ] && echo "QEMU with SeaBIOS and pcsim answer the 11 questions of pc_facts.S as an AT does"
exit $status
