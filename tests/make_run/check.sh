#!/usr/bin/env bash
# `make run` as a new user types it on a fresh machine: in a fresh copy of
# the checkout (what git tracks, and new files it does not ignore), with no
# display at all, and with every package missing. For the last, dpkg-query,
# apt-get and sudo are stand-ins found first on PATH: dpkg-query knows no
# installed package, and apt-get notes what it is asked and prints on both
# streams as apt-get does, installing nothing (the packages are here
# already). make run must ask for run's packages alone
# (scripts/packages/run.txt), keep the installer's output in
# build/install-deps.log, build what it needs (pcsim too: the README's next
# command), print the report alone on standard output, play the 13-second
# melody (to no sound device, if there is none) and end with status 0,
# saying on standard error each step in a line and that there is no window.
#   check.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pcdemo_make_run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*" >&2; exit 1; }

copy=$scratch/pcdemo
mkdir "$copy"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
        (cd "$source_dir" && xargs -0 cp --parents -t "$copy" 2>/dev/null || true)
else
    tar -C "$source_dir" --exclude=./build -cf - . | tar -C "$copy" -xf -
fi

fakes=$scratch/fakes
mkdir "$fakes"
cat >"$fakes/dpkg-query" <<'FAKE'
#!/bin/sh
exit 0
FAKE
cat >"$fakes/apt-get" <<FAKE
#!/bin/sh
echo "\$*" >>"$scratch/apt-get-calls"
echo "apt-get on standard output: Reading package lists..."
echo "apt-get on standard error: W: a warning" >&2
FAKE
cat >"$fakes/sudo" <<'FAKE'
#!/bin/sh
[ "$1" = -n ] && shift
exec "$@"
FAKE
chmod +x "$fakes"/*

# No display, and the stand-ins first: nothing else of the environment changes.
status=0
(cd "$copy" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$fakes:$PATH" make run >"$scratch/out.txt" 2>"$scratch/err.txt") ||
    status=$?
if [ "$status" -ne 0 ]; then
    echo "make run ended with status $status; its standard error:" >&2
    tail -n 30 "$scratch/err.txt" >&2
    exit 1
fi

"$copy/build/pcsim" --fast >"$scratch/expected.txt" || fail "make run did not build a working build/pcsim"
cmp "$scratch/expected.txt" "$scratch/out.txt" || fail "standard output is not the report alone"

expected_packages=$(sed 's/#.*//; s/[[:space:]]//g; /^$/d' "$copy/scripts/packages/run.txt" | sort | tr '\n' ' ')
asked=$(grep ' install ' "$scratch/apt-get-calls" | sed 's/.* --no-install-recommends //' | tr ' ' '\n' | sort | tr '\n' ' ')
[ "$asked" = "$expected_packages" ] || fail "make run asked apt-get for '$asked', not run's packages '$expected_packages'"
grep -q 'apt-get on standard output' "$copy/build/install-deps.log" || fail "build/install-deps.log lacks apt-get's output"
! grep -q 'apt-get on standard' "$scratch/err.txt" || fail "apt-get's own lines reached standard error"

# A line a step, and nothing else but the missing window and sound.
steps=("install-deps: run needs" "install-deps: updating the package lists" "install-deps: installing"
       "install-deps: done" "make run: configuring" "make run: building" "make run: running")
for step in "${steps[@]}"; do
    grep -q "^$step" "$scratch/err.txt" || fail "make run did not say '$step'"
done
others=$(grep -v -e '^install-deps: ' -e '^make run: ' -e '^demo: no window (' -e '^demo: no sound (' "$scratch/err.txt" || true)
[ -z "$others" ] || fail "make run said more on standard error than its steps:
$others"
