#!/usr/bin/env bash
# Runs DEMO.COM on QEMU with SeaBIOS (scripts/run_qemu.sh --screen) and
# compares the screen it leaves with pcsim's picture at the diagonal's 200
# points:
#   screen_check.sh DEMO.COM PCSIM DIAGONAL_POINTS
# Both pictures are 640 x 400 (QEMU's VGA doubles the 320 x 200 mode, pcsim
# draws it at scale 2). diagonal_check.awk says what is compared: the
# colours after matching the two palettes, and not where the two fonts
# may differ.
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 DEMO.COM PCSIM DIAGONAL_POINTS" >&2; exit 2; }
com=$1
pcsim=$2
points=$3
command -v qemu-system-i386 >/dev/null ||
    { echo "skipped: qemu-system-i386 is not installed (make deps installs it)"; exit 77; }
here=$(dirname "$0")

work=$(mktemp -d "${TMPDIR:-/tmp}/qemu_screen_check.XXXXXX")
trap 'rm -rf "$work"' EXIT
bash "$here/../../scripts/run_qemu.sh" --timeout 60 --screen "$work/qemu.ppm" "$com" "$work/report.txt"
"$pcsim" --fast --screen "$work/pcsim.png" >"$work/pcsim.txt"
"$points" "$work/pcsim.png" >"$work/pcsim.points"
"$points" "$work/qemu.ppm" >"$work/qemu.points"
awk -f "$here/diagonal_check.awk" "$work/pcsim.txt" "$work/pcsim.points" "$work/qemu.points"
