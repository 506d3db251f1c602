#!/usr/bin/env bash
# Runs a .COM program once in DOSBox, headless, and keeps what it wrote to
# standard output (redirected to a file inside DOSBox, CR LF line ends kept).
#
#   run_dosbox.sh [--machine TYPE] [--cycles CYCLES] [--sound FILE.raw]
#                 [--timeout SECONDS] PROGRAM.COM OUTPUT
#
#   --machine   DOSBox's machine type: cga (default), hercules, vgaonly, ...
#   --cycles    DOSBox's [cpu] cycles: auto (default, as DOSBox's own), max, or a number
#   --sound     sound on, and everything the mixer plays (the PC speaker at
#               44,100 Hz) recorded into FILE.raw: headerless 16-bit signed
#               little-endian stereo at 44,100 Hz, left equal to right.
#               Without it the mixer is off.
#   --timeout   seconds before DOSBox is stopped and the run fails (default 60)
#
# The run has its own folder and configuration file, removed at the end.
# Exit status 0 only when DOSBox ended by itself in time and the program
# ended with exit status 0; 1 otherwise, with the reason and DOSBox's log on
# standard error; 2 for a wrong command line.
set -euo pipefail

usage() {
    echo "usage: $0 [--machine TYPE] [--cycles CYCLES] [--sound FILE.raw] [--timeout SECONDS] PROGRAM.COM OUTPUT" >&2
    exit 2
}
machine=cga
cycles=auto
sound=""
seconds=60
while [ $# -gt 0 ]; do
    case $1 in
        --machine) [ $# -ge 2 ] || usage; machine=$2; shift 2 ;;
        --cycles) [ $# -ge 2 ] || usage; cycles=$2; shift 2 ;;
        --sound) [ $# -ge 2 ] || usage; sound=$2; shift 2 ;;
        --timeout) [ $# -ge 2 ] || usage; seconds=$2; shift 2 ;;
        --) shift; break ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -eq 2 ] || usage
program=$1
output=$2

fail() { echo "run_dosbox: $*" >&2; exit 1; }
[ -f "$program" ] || fail "$program is not built: run make dos (make test builds it first)"
command -v dosbox >/dev/null || fail "dosbox is not installed (make deps installs it)"

work=$(mktemp -d "${TMPDIR:-/tmp}/run_dosbox.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/PROGRAM.COM"

# SDL 1.2's disk driver writes every sample DOSBox mixes to a file. Its
# default pacing of 150 ms per buffer makes DOSBox squeeze the sound; 23 ms
# (about one 1,024-sample buffer at 44,100 Hz) keeps the lengths right.
# DOSBox writes the last ~40 ms it mixed only if it keeps running after the
# program: LINGER.COM waits a quarter of a second through the firmware
# (mov ah,86h; mov cx,3; mov dx,0D090h; int 15h; ret).
pause=""
if [ -n "$sound" ]; then
    audio=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/SOUND.RAW" SDL_DISKAUDIODELAY=23)
    mixer=$'nosound=false\nrate=44100'
    printf '\xb4\x86\xb9\x03\x00\xba\x90\xd0\xcd\x15\xc3' >"$work/LINGER.COM"
    pause=LINGER.COM
else
    audio=(SDL_AUDIODRIVER=dummy)
    mixer=nosound=true
fi

cat >"$work/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=$machine
captures=$work
[cpu]
cycles=$cycles
[mixer]
$mixer
[speaker]
pcspeaker=true
pcrate=44100
[autoexec]
mount c "$work"
c:
PROGRAM.COM > OUT.TXT
if errorlevel 1 goto failed
$pause
exit
:failed
echo exit status not 0> STATUS.TXT
exit
CONF

status=0
env HOME="$work" SDL_VIDEODRIVER=dummy "${audio[@]}" \
    timeout --kill-after=5 "$seconds" dosbox -conf "$work/dosbox.conf" >"$work/dosbox.log" 2>&1 </dev/null ||
    status=$?
if [ "$status" -ne 0 ]; then
    cat "$work/dosbox.log" >&2
    [ "$status" -eq 124 ] && fail "DOSBox did not finish within $seconds s"
    fail "DOSBox failed with status $status"
fi
[ -f "$work/OUT.TXT" ] || { cat "$work/dosbox.log" >&2; fail "$program left no output file"; }
[ ! -f "$work/STATUS.TXT" ] || fail "$program ended with a non-zero exit status"
cp "$work/OUT.TXT" "$output"
if [ -n "$sound" ]; then
    [ -s "$work/SOUND.RAW" ] || fail "DOSBox recorded no sound"
    cp "$work/SOUND.RAW" "$sound"
fi
