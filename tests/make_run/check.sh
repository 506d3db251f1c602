#!/usr/bin/env bash
# `make run` as a new user types it: in a fresh copy of the checkout (what
# git tracks, and new files it does not ignore), with no display at all. It
# must build what it needs, print the report alone on standard output, play
# the 13-second melody (to no sound device, if there is none) and end with
# status 0, saying on standard error that there is no window.
#   check.sh SOURCE_DIR PCSIM
set -euo pipefail
source_dir=$1
pcsim=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pcdemo_make_run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

copy=$scratch/pcdemo
mkdir "$copy"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
        (cd "$source_dir" && xargs -0 cp --parents -t "$copy" 2>/dev/null || true)
else
    tar -C "$source_dir" --exclude=./build -cf - . | tar -C "$copy" -xf -
fi

# No display is what this checks: nothing else of the environment changes.
status=0
(cd "$copy" && env -u DISPLAY -u WAYLAND_DISPLAY make run >"$scratch/out.txt" 2>"$scratch/err.txt") || status=$?
if [ "$status" -ne 0 ]; then
    echo "make run ended with status $status; its standard error:" >&2
    tail -n 30 "$scratch/err.txt" >&2
    exit 1
fi
"$pcsim" --fast >"$scratch/expected.txt"
cmp "$scratch/expected.txt" "$scratch/out.txt" || { echo "standard output is not the report alone" >&2; exit 1; }
for step in "make run: configuring" "make run: building" "make run: running"; do
    grep -q "^$step" "$scratch/err.txt" || { echo "make run did not say '$step'" >&2; exit 1; }
done
