#!/usr/bin/env bash
# scripts/build_step.sh, the way make's targets say their configure and
# build steps: quietly a line and a log, the log's end (less CMake's
# progress lines) and the status when the step fails; loudly (V=1) all of it.
#   check.sh SOURCE_DIR
set -euo pipefail
step=$1/scripts/build_step.sh
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pcdemo_build_step.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "build_step: $*" >&2; exit 1; }
log=$scratch/logs/step.log
chatty='echo "[ 50%] Building CXX object a.o"; echo "-- Configuring done"; echo "a.cpp:1: error: no" >&2'

run() {  # LOUD EXIT_STATUS: the step's status
    local status=0
    bash "$step" "make: doing it" "$log" "$1" bash -c "$chatty; exit $2" >"$scratch/out" 2>"$scratch/err" || status=$?
    echo "$status"
}

[ "$(run "" 0)" = 0 ] || fail "a quiet step that succeeds failed"
[ ! -s "$scratch/out" ] || fail "a quiet step wrote to standard output"
[ "$(cat "$scratch/err")" = "make: doing it (log: $log)" ] || fail "a quiet step said: $(cat "$scratch/err")"
[ "$(wc -l <"$log")" -eq 3 ] || fail "the log does not hold the step's three lines"

[ "$(run "" 3)" = 3 ] || fail "a quiet step that fails did not pass its status on"
grep -qxF "make: doing it failed (status 3); the end of $log, less the progress lines:" "$scratch/err" || fail "no failure line"
grep -qxF "a.cpp:1: error: no" "$scratch/err" || fail "a failing step did not show its error"
! grep -q '^\[ 50%\]' "$scratch/err" || fail "a failing step showed the progress lines"

[ "$(run 1 0)" = 0 ] || fail "a loud step that succeeds failed"
[ "$(cat "$scratch/out")" = "$(printf '[ 50%%] Building CXX object a.o\n-- Configuring done')" ] || fail "a loud step hid its output"
[ "$(cat "$scratch/err")" = "$(printf 'make: doing it\na.cpp:1: error: no')" ] || fail "a loud step said: $(cat "$scratch/err")"
echo "build_step: quiet and loud, as make's targets use it"
