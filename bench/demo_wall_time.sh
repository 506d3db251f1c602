#!/usr/bin/env bash
# Runs build/demo (delay units in real time) and reports its wall time
# against the 13.00 s that its 1,300 units of 10 ms should take. It runs
# with no display, so that no window waits for a key after the run.
set -euo pipefail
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
