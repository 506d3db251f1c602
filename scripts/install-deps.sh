#!/usr/bin/env bash
# Installs the Debian packages one purpose needs, if any are missing: as
# root with apt-get, else through sudo; otherwise names them.
#
#   scripts/install-deps.sh PURPOSE...
#
# A purpose is a list of its own, scripts/packages/PURPOSE.txt (one package a
# line, # comments): run (make run), dos (make dos, DOSBox, QEMU), test
# (what the tests add), web (the web page). Two purposes name several lists:
# host is run, dos and test (make host builds all of those), and test is
# every list (make test). Standard output stays empty: a line a step goes to
# standard error, and apt-get's own output to build/install-deps.log.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=$here/packages
log=$(dirname "$here")/build/install-deps.log

say() { echo "install-deps: $*" >&2; }

usage() {
    local names
    names=$(cd "$lists" && ls ./*.txt | sed 's|^\./||; s|\.txt$||' | tr '\n' ' ')
    echo "usage: $0 PURPOSE... (purposes: ${names}host)" >&2
    exit 2
}

# The list files of one purpose.
lists_of() {
    case $1 in
        test) ls "$lists"/*.txt ;;
        host) printf '%s\n' "$lists/run.txt" "$lists/dos.txt" "$lists/test.txt" ;;
        *) echo "$lists/$1.txt" ;;
    esac
}

[ $# -gt 0 ] || usage
for purpose in "$@"; do
    case $purpose in
        test | host) ;;
        *) [[ $purpose =~ ^[a-z0-9_-]+$ && -f $lists/$purpose.txt ]] || { say "no such purpose: '$purpose'"; usage; } ;;
    esac
done
wanted=()
for purpose in "$@"; do
    mapfile -t files < <(lists_of "$purpose")
    for file in "${files[@]}"; do
        mapfile -t -O "${#wanted[@]}" wanted < <(sed 's/#.*//; s/[[:space:]]//g; /^$/d' "$file")
    done
done
mapfile -t wanted < <(printf '%s\n' "${wanted[@]}" | sort -u)

# Installed, or provided by an installed package (as npm is by a Node.js
# that bundles it).
declare -A present=()
while read -r name; do present[$name]=1; done < <(
    dpkg-query -W -f='${db:Status-Status}\t${Package}\t${Provides}\n' 2>/dev/null |
        awk -F '\t' '$1 == "installed" {
            print $2
            gsub(/\([^)]*\)/, "", $3); n = split($3, provided, /[, ]+/)
            for (i = 1; i <= n; i++) if (provided[i] != "") print provided[i]
        }')
missing=()
for package in "${wanted[@]}"; do
    [ -n "${present[$package]:-}" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

say "$* needs ${#missing[@]} more: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    as_root=(sudo)
else
    say "install them as root: apt-get install ${missing[*]}"
    exit 1
fi

mkdir -p "$(dirname "$log")"
: >"$log"
# One step: its line, its output in the log; on failure the log's end.
step() {
    local what=$1 status=0
    shift
    say "$what (log: ${log#"$PWD"/})"
    "$@" >>"$log" 2>&1 </dev/null || status=$?
    if [ "$status" -ne 0 ]; then
        say "$what failed with status $status; the end of $log:"
        tail -n 20 "$log" >&2
        exit 1
    fi
}
export DEBIAN_FRONTEND=noninteractive
# Waits for another apt-get or dpkg rather than failing on its lock.
wait_for_lock=(-o DPkg::Lock::Timeout=600)
step "updating the package lists" "${as_root[@]}" apt-get "${wait_for_lock[@]}" update
step "installing ${missing[*]}" "${as_root[@]}" apt-get "${wait_for_lock[@]}" install -y --no-install-recommends "${missing[@]}"
say "done"
