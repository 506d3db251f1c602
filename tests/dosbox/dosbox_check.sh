#!/usr/bin/env bash
# Runs DEMO.COM in DOSBox, headless, and checks what it wrote to standard
# output (redirected to a file inside DOSBox).
#
#   dosbox_check.sh cga DEMO.COM PCSIM   the output equals `PCSIM --fast`, byte for byte
#   dosbox_check.sh hercules DEMO.COM    the monochrome report: mode 7, 80 columns, the
#                                        forty throws, the refusal, no colour read-back
#
# Both also check that DEMO.COM ends with exit status 0. Each run has its own
# folder and configuration file, no sound, and a time limit that fails the
# check instead of hanging. A DEMO.COM that is not
# there fails the check: a DOS program not built is a DOS program not checked.
#
# DOSBox's Hercules card reports the colour cursor shape (scan lines 6 to 7),
# so the monochrome report is checked line by line rather than against pcsim.
set -euo pipefail

usage() { echo "usage: $0 cga DEMO.COM PCSIM | $0 hercules DEMO.COM" >&2; exit 2; }
[ $# -ge 2 ] || usage
machine=$1
com=$2
case $machine in
    cga) [ $# -eq 3 ] || usage; pcsim=$3 ;;
    hercules) [ $# -eq 2 ] || usage ;;
    *) usage ;;
esac
seconds=${DOSBOX_TIMEOUT_SECONDS:-60}

if [ ! -f "$com" ]; then
    echo "$com is not built: run make dos (make test builds it first)"
    exit 1
fi
if ! command -v dosbox >/dev/null; then
    echo "dosbox is not installed (make deps installs it)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$com" "$work/DEMO.COM"

# cycles=max: the melody's delay loops are 3.6 million passes in all.
cat > "$work/dosbox.conf" <<CONF
[sdl]
fullscreen=false
[dosbox]
machine=$machine
[cpu]
cycles=max
[mixer]
nosound=true
[autoexec]
mount c "$work"
c:
DEMO.COM > OUT.TXT
if errorlevel 1 goto failed
exit
:failed
echo DEMO.COM ended with a non-zero exit status> STATUS.TXT
exit
CONF

status=0
HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout --kill-after=5 "$seconds" dosbox -conf "$work/dosbox.conf" >"$work/dosbox.log" 2>&1 </dev/null || status=$?
if [ "$status" -ne 0 ]; then
    [ "$status" -eq 124 ] && echo "DOSBox did not finish within $seconds s" || echo "DOSBox failed with status $status"
    cat "$work/dosbox.log"
    exit 1
fi
output=$work/OUT.TXT
if [ ! -f "$output" ]; then
    echo "DEMO.COM left no output file"
    cat "$work/dosbox.log"
    exit 1
fi

if [ -f "$work/STATUS.TXT" ]; then
    cat "$work/STATUS.TXT"
    exit 1
fi

fail() {
    echo "$machine: $*"
    echo "--- what DEMO.COM printed (cat -A):"
    cat -A "$output"
    exit 1
}

case $machine in
cga)
    "$pcsim" --fast >"$work/expected.txt"
    if ! cmp -s "$work/expected.txt" "$output"; then
        echo "--- pcsim --fast and DEMO.COM differ (od -c):"
        diff <(od -c "$work/expected.txt") <(od -c "$output") || true
        fail "the output is not what build/pcsim --fast prints"
    fi
    ;;
hercules)
    cr=$'\r'
    dice=" 5 2 1 2 1 2 5 6 3 4 1 2 3 6 3 2 5 6 1 6 3 2 3 6 1 2 5 2 5 4 5 4 5 6 5 2 5 2 3 6"
    refusal="Can not display graphics on the monochrome monitor"
    grep -Eq "^Screen mode =  7  Page=.{3} Number_of_column= 80$cr\$" "$output" ||
        fail "no line reports mode 7 with 80 columns"
    grep -Fxq "$dice$cr" "$output" || fail "the forty throws are missing"
    cmp -s <(tail -c $((${#refusal} + 2)) "$output") <(printf '%s\r\n' "$refusal") ||
        fail "the output does not end with the refusal line"
    ! grep -q "Color at" "$output" || fail "a colour was read back on the monochrome display"
    ;;
esac
echo "$machine: DEMO.COM printed $(wc -c <"$output") bytes, as expected"
