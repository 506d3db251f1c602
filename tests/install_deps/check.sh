#!/usr/bin/env bash
# scripts/install-deps.sh for each purpose, on a machine where dpkg-query
# (a stand-in first on PATH) knows only nodejs, which provides npm: apt-get
# (a stand-in too) must be asked for exactly the purpose's lists less those two,
# nothing may reach standard output, and standard error must hold a line a
# step. A purpose it does not know, or none, is a usage error (status 2).
#   check.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pcdemo_install_deps.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "install-deps $*" >&2; exit 1; }

# A copy, so that its build/install-deps.log is this test's own.
cp -R "$source_dir/scripts" "$scratch/scripts"
lists=$scratch/scripts/packages
fakes=$scratch/fakes
mkdir "$fakes"
printf '#!/bin/sh\nprintf "installed\\tnodejs\\tnpm (= 9), nodejs-doc\\n"\n' >"$fakes/dpkg-query"
printf '#!/bin/sh\necho "$*" >>"%s/calls"\necho "Reading package lists..."\n' "$scratch" >"$fakes/apt-get"
printf '#!/bin/sh\n[ "$1" = -n ] && shift\nexec "$@"\n' >"$fakes/sudo"
chmod +x "$fakes"/*

packages_of() { sed 's/#.*//; s/[[:space:]]//g; /^$/d' "$@" | grep -vx -e npm -e nodejs | sort -u | tr '\n' ' '; }

# purpose(s) | the lists they name
cases=(
    "run|run.txt"
    "dos|dos.txt"
    "web|web.txt"
    "host|run.txt dos.txt test.txt"
    "test|$(cd "$lists" && ls ./*.txt | tr '\n' ' ')"
    "run web|run.txt web.txt"
)
for case in "${cases[@]}"; do
    purposes=${case%%|*}
    files=()
    for file in ${case#*|}; do files+=("$lists/$file"); done
    rm -f "$scratch/calls"
    # shellcheck disable=SC2086
    (cd "$scratch" && PATH="$fakes:$PATH" bash scripts/install-deps.sh $purposes >out.txt 2>err.txt) ||
        fail "$purposes: status $?: $(cat "$scratch/err.txt")"
    asked=$(grep ' install ' "$scratch/calls" | sed 's/.* --no-install-recommends //' | tr ' ' '\n' | sort | tr '\n' ' ')
    [ "$asked" = "$(packages_of "${files[@]}")" ] || fail "$purposes asked for '$asked'"
    [ ! -s "$scratch/out.txt" ] || fail "$purposes wrote to standard output: $(cat "$scratch/out.txt")"
    [ "$(wc -l <"$scratch/err.txt")" -eq 4 ] || fail "$purposes said more than a line a step: $(cat "$scratch/err.txt")"
    grep -q '^Reading package lists' "$scratch/scripts/../build/install-deps.log" || fail "$purposes: no log"
done

for bad in "" "nope" "run ../x" "run nope"; do
    status=0
    # shellcheck disable=SC2086
    (cd "$scratch" && PATH="$fakes:$PATH" bash scripts/install-deps.sh $bad >out.txt 2>err.txt) || status=$?
    [ "$status" -eq 2 ] || fail "'$bad' ended with status $status, not 2"
    grep -q '^usage: ' "$scratch/err.txt" || fail "'$bad' gave no usage"
    [ ! -s "$scratch/out.txt" ] || fail "'$bad' wrote to standard output"
done
echo "install-deps: every purpose asks for its lists alone, on standard error only"
