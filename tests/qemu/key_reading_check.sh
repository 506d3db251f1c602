#!/usr/bin/env bash
# Runs KEYS.COM (key_reading.S) on QEMU with SeaBIOS (scripts/run_qemu.sh)
# and on pcsim, the same key script typed into each (QEMU's monitor's
# sendkey, pcsim's --keys), and checks that both answer each way of reading
# the keys as the IBM PC/AT's firmware does: the lines below, and status 0.
#   key_reading_check.sh KEYS.COM PCSIM
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 KEYS.COM PCSIM" >&2; exit 2; }
com=$1
pcsim=$2
command -v qemu-system-i386 >/dev/null ||
    { echo "skipped: qemu-system-i386 is not installed (make deps installs it)"; exit 77; }
runner=$(dirname "$0")/../../scripts/run_qemu.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/qemu_keys.XXXXXX")
trap 'rm -rf "$work"' EXIT
keys='aB{F1}xy{Enter}{Ctrl+A}{Alt+X}{Esc}{Up}{CapsLock}q'
printf '%s\r\n' "peek 1E61 1E61" "read 1E61" "dos 42 00 3B" "bda 2D78 1579 0028 0028" \
    "keys 1C0D 1E01 2D00 011B" "ext 4800 4800" "caps 1051 40 40" >"$work/expected.txt"
bash "$runner" --keys "$keys" --timeout 60 "$com" "$work/qemu.txt"
"$pcsim" --fast --keys "$keys" "$com" >"$work/pcsim.txt"

status=0
for pc in qemu pcsim; do
    if ! cmp -s "$work/expected.txt" "$work/$pc.txt"; then
        echo "--- $pc answered otherwise (expected, then $pc's; key_reading.S says what each line is):"
        cat -A "$work/expected.txt"
        cat -A "$work/$pc.txt"
        status=1
    fi
done
[ $status -eq 0 ] && echo "QEMU with SeaBIOS and pcsim read the typed keys alike, as an AT does"
exit $status
