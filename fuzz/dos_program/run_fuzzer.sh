#!/usr/bin/env bash
# Builds the DOS program fuzzer with clang and runs it for SECONDS (default
# 20), seeded with the DOS build's programs when they are there. New inputs
# go to a working corpus outside the repository (WORK_CORPUS, default a
# temporary folder); findings are kept in build/fuzz-dos/findings. Exits
# non-zero on any finding.
set -euo pipefail

usage() {
    printf 'run_fuzzer: %s\nusage: fuzz/dos_program/run_fuzzer.sh [SECONDS]\n' "$1" >&2
    exit 2
}
case ${1:-} in
    -h | --help)
        echo "Usage: fuzz/dos_program/run_fuzzer.sh [SECONDS]"
        echo "Build the DOS program fuzzer with clang and run it for SECONDS, a whole number"
        echo "above 0 (default 20). New inputs go to WORK_CORPUS (default a temporary"
        echo "folder); findings are kept in build/fuzz-dos/findings."
        echo "Exit status: 0 no finding, 2 a bad command line, any other a finding or a"
        echo "failed build."
        exit 0
        ;;
esac
[ $# -le 1 ] || usage "one argument at most, SECONDS"
[[ ${1:-20} =~ ^[1-9][0-9]{0,8}$ ]] || usage "SECONDS must be a whole number above 0, not '$1'"
cd "$(dirname "$0")/../.."
seconds=${1:-20}
build=build/fuzz-dos
findings=$build/findings

cmake -S fuzz/dos_program -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 2)" >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
work=${WORK_CORPUS:-$scratch/corpus}
mkdir -p "$work" "$findings" "$scratch/seeds"
cp build/dos/*.COM "$scratch/seeds/" 2>/dev/null || true

echo "fuzz: DOS programs for ${seconds} s, working corpus $work, findings in $findings/" >&2
status=0
# The programs' own output (standard error, for handle 2) is closed away;
# sanitizer reports still come through.
"$build/dos_program_fuzzer" "$work" "$scratch/seeds" \
    -max_total_time="$seconds" -timeout=20 -max_len=4096 -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$findings/" >"$scratch/log" 2>&1 || status=$?
grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE)' "$scratch/log" >&2 || true
[ "$status" -eq 0 ] || echo "fuzz: FINDING (status $status); reproduce with $build/dos_program_fuzzer FILE" >&2
exit "$status"
