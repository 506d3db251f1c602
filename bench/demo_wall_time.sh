#!/usr/bin/env bash
# Runs build/demo (delay units in real time) as a user would, display or
# not, and reports how long its run took against the 13.00 s that its
# 1,300 units of 10 ms should take. The run ends where build/demo exits or,
# when its window stays up after the run, where it says so on standard
# error; the bench then ends the wait for a key itself (SIGTERM), as no one
# is there to press one.
set -euo pipefail
case ${1:-} in
    -h | --help)
        echo "Usage: bench/demo_wall_time.sh"
        echo "Run build/demo once and report its wall time against the expected 13.00 s."
        exit 0
        ;;
esac
[ $# -eq 0 ] || { printf 'demo_wall_time: no arguments are taken\nusage: bench/demo_wall_time.sh\n' >&2; exit 2; }
cd "$(dirname "$0")/.."
make --no-print-directory host >/dev/null
expected=13.00
start=$(date +%s.%N)
exec {said}< <(exec ./build/demo 2>&1 >/dev/null)
demo=$!
waiting=false
while IFS= read -r line <&"$said"; do
    if [[ $line == *"the run has ended"* ]]; then
        waiting=true
        break
    fi
done
end=$(date +%s.%N)
if $waiting; then kill -TERM "$demo"; fi
status=0
wait "$demo" || status=$?
exec {said}<&-
if ! $waiting && [[ $status -ne 0 ]]; then
    echo "build/demo failed with status $status" >&2
    exit 1
fi
awk -v s="$start" -v e="$end" -v x="$expected" 'BEGIN {
    t = e - s
    printf "build/demo wall time: %.3f s (expected %.2f s, error %+.2f%%)\n", t, x, (t - x) / x * 100
}'
