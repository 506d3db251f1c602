#!/usr/bin/env bash
# One step of a make target: a line on standard error, the step's whole
# output in LOG (its end shown, less CMake's progress lines, if it fails);
# with LOUD not empty (make V=1 or VERBOSE=1), all of it as it comes.
#
#   scripts/build_step.sh WHAT LOG LOUD COMMAND...
set -uo pipefail
what=$1 log=$2 loud=$3
shift 3
if [ -n "$loud" ]; then
    echo "$what" >&2
    exec "$@"
fi
mkdir -p "$(dirname "$log")"
echo "$what (log: $log)" >&2
status=0
"$@" >"$log" 2>&1 </dev/null || status=$?
if [ "$status" -ne 0 ]; then
    echo "$what failed (status $status); the end of $log, less the progress lines:" >&2
    grep -v -E '^\[ *[0-9]+%\] ' "$log" | tail -n 60 >&2
    exit "$status"
fi
