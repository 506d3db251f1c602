#!/usr/bin/env bash
# Builds args.c with bcc (dev86's C compiler and its DOS C run time) into a
# .COM and runs it under pcsim with a command tail:
#
#   bcc_program.sh PCSIM
#
# Its report and its status must be what the program prints and returns.
# Skipped (77) where bcc is not installed.
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 PCSIM" >&2; exit 2; }
pcsim=$1
command -v bcc >/dev/null || { echo "skipped: bcc is not installed (Debian's package bcc)"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/bcc_program.XXXXXX")
trap 'rm -rf "$work"' EXIT
bcc -Md -o "$work/ARGS.COM" "$(dirname "$0")/args.c"

status=0
"$pcsim" --fast --trace "$work/trace.txt" "$work/ARGS.COM" hello world > "$work/report.txt" || status=$?
printf '2 words\r\n[hello]\r\n[world]\r\nmalloc gave a block\r\n' > "$work/expected.txt"
if ! cmp -s "$work/report.txt" "$work/expected.txt"; then
    echo "the report differs:"; od -c "$work/report.txt" | head -20; exit 1
fi
[ "$status" -eq 42 ] || { echo "exit status $status, expected 42"; tail -3 "$work/trace.txt"; exit 1; }
echo "bcc's ARGS.COM: report and status 42 as expected"
