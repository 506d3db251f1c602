#!/usr/bin/env bash
# Runs build/demo (delay units in real time) and reports its wall time
# against the 13.00 s that its 1,300 units of 10 ms should take. It runs
# with no display, so that no window waits for a key after the run.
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
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ./build/demo >/dev/null
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v x="$expected" 'BEGIN {
    t = e - s
    printf "build/demo wall time: %.3f s (expected %.2f s, error %+.2f%%)\n", t, x, (t - x) / x * 100
}'
