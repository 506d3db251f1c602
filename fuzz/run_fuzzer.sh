#!/usr/bin/env bash
# Builds the routine-set fuzzer with clang and runs it for SECONDS (default
# 30) from the seed corpus, with the dictionary of argument edges
# (fuzz/routine_set.dict). New inputs go to a working corpus outside the
# repository (WORK_CORPUS, default a temporary folder); findings are kept in
# build/fuzz/findings. Exits non-zero on any finding.
set -euo pipefail

usage() {
    printf 'run_fuzzer: %s\nusage: fuzz/run_fuzzer.sh [SECONDS]\n' "$1" >&2
    exit 2
}
case ${1:-} in
    -h | --help)
        echo "Usage: fuzz/run_fuzzer.sh [SECONDS]"
        echo "Build the routine-set fuzzer with clang and run it for SECONDS, a whole number"
        echo "above 0 (default 30). New inputs go to WORK_CORPUS (default a temporary"
        echo "folder); findings are kept in build/fuzz/findings."
        echo "Exit status: 0 no finding, 2 a bad command line, any other a finding or a"
        echo "failed build."
        exit 0
        ;;
esac
[ $# -le 1 ] || usage "one argument at most, SECONDS"
[[ ${1:-30} =~ ^[1-9][0-9]{0,8}$ ]] || usage "SECONDS must be a whole number above 0, not '$1'"
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=build/fuzz
findings=$build/findings

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 2)" >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
work=${WORK_CORPUS:-$scratch/corpus}
mkdir -p "$work" "$findings"

echo "fuzz: routine set for ${seconds} s, working corpus $work, findings in $findings/" >&2
status=0
"$build/routine_set_fuzzer" "$work" fuzz/corpus \
    -max_total_time="$seconds" -timeout=10 -max_len=2048 -print_final_stats=1 -dict=fuzz/routine_set.dict \
    -artifact_prefix="$findings/" >"$scratch/log" 2>&1 || status=$?
# The progress lines of every new input and the recommended dictionary are
# noise here; the rest is kept.
grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE)|# Uses: [0-9]+$' "$scratch/log" >&2 || true
[ "$status" -eq 0 ] || echo "fuzz: FINDING (status $status); reproduce with $build/routine_set_fuzzer FILE" >&2
exit "$status"
