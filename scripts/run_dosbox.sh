#!/usr/bin/env bash
# Runs a .COM program once in DOSBox, headless, and keeps what it wrote to
# standard output (redirected to a file inside DOSBox, CR LF line ends kept).
# The run has its own folder and configuration file, removed at the end.
# run_dosbox.sh --help says how it is called.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/command_line.sh"

synopsis="run_dosbox.sh [--machine TYPE] [--cycles CYCLES] [--core CORE] [--sound FILE.raw] [--timeout SECONDS] PROGRAM.COM OUTPUT"

# The machine types DOSBox 0.74 knows (dosbox(1), -machine).
machines="hercules cga tandy pcjr ega vgaonly svga_s3 svga_et3000 svga_et4000 svga_paradise vesa_nolfb vesa_oldvbe"

help() {
    cat <<HELP
Usage: $synopsis
Run PROGRAM.COM once in DOSBox 0.74, headless, and keep what it wrote to
standard output in OUTPUT (CR LF line ends kept).

Options:
  --machine=TYPE       DOSBox's machine type (default cga), one of
                       $(fold -s -w 56 <<<"${machines// /, }" | sed 's/ $//; 1!s/^/                       /')
  --cycles=CYCLES      DOSBox's [cpu] cycles: auto (the default, as DOSBox's
                       own), max, or a whole number of cycles a millisecond
  --core=CORE          DOSBox's [cpu] core: auto (the default, as DOSBox's
                       own), dynamic, normal or simple
  --sound=FILE.raw     sound on, and everything the mixer plays (the PC speaker
                       at 44,100 Hz) recorded into FILE.raw: headerless 16-bit
                       signed little-endian stereo, left equal to right;
                       without it the mixer is off
  --timeout=SECONDS    seconds before DOSBox is stopped and the run fails, more
                       than 0 (default 60)
  -h, --help           show this help and exit

A value may also follow its option as a word of its own; "--" ends the options.

Exit status:
  0-255  the program's exit status (int 20h, or int 21h function 4Ch); a
         status other than 0 also comes with a line on standard error
  2      a bad command line; DOSBox is not started
  100    PROGRAM is missing, empty or too large for a .COM (65,280 bytes)
  124    DOSBox did not finish within the time limit
  125    DOSBox failed or left no output, or an output could not be written
Each status of the script's own comes with a line on standard error that
begins "run_dosbox:". OUTPUT holds what the program wrote, whatever its
status, as far as it got.
HELP
}

# A bad command line: the reason and the synopsis, status 2.
usage() {
    printf 'run_dosbox: %s\nusage: %s\n' "$1" "$synopsis" >&2
    exit 2
}

is_machine() { [[ " $machines " == *" $1 "* ]]; }
is_cycles() { [[ $1 == auto || $1 == max || $1 =~ ^[1-9][0-9]{0,8}$ ]]; }
is_core() { [[ $1 == auto || $1 == dynamic || $1 == normal || $1 == simple ]]; }

take_option() {
    local value=$2
    case $1 in
        --machine) is_machine "$value" || usage "--machine needs one of ${machines// /, }"; machine=$value ;;
        --cycles) is_cycles "$value" || usage "--cycles needs auto, max or a whole number"; cycles=$value ;;
        --core) is_core "$value" || usage "--core needs auto, dynamic, normal or simple"; core=$value ;;
        --sound) [ -n "$value" ] || usage "--sound needs a file name"; sound=$value ;;
        --timeout) is_seconds "$value" || usage "--timeout needs a number of seconds above 0"; seconds=$value ;;
    esac
}

machine=cga
cycles=auto
core=auto
sound=""
seconds=60
read_command_line "--machine --cycles --core --sound --timeout" "$@"
[ ${#operands[@]} -eq 2 ] || usage "two names expected, PROGRAM.COM and OUTPUT; ${#operands[@]} given"
program=${operands[0]}
output=${operands[1]}
[ -n "$program" ] && [ -n "$output" ] || usage "PROGRAM.COM and OUTPUT need names"

fail() {
    local status=$1
    shift
    echo "run_dosbox: $*" >&2
    exit "$status"
}
[ -f "$program" ] && [ -r "$program" ] || fail 100 "$program is not built: run make dos (make test builds it first)"
[ -s "$program" ] || fail 100 "$program is empty"
[ "$(stat -c %s -- "$program")" -le 65280 ] || fail 100 "$program is too large for a .COM (65,280 bytes at most)"
command -v dosbox >/dev/null || fail 125 "dosbox is not installed (make deps installs it)"

work=$(mktemp -d "${TMPDIR:-/tmp}/run_dosbox.XXXXXX") || fail 125 "cannot make a folder in ${TMPDIR:-/tmp}"
end_emulator_with_the_script
cp -- "$program" "$work/PROGRAM.COM"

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

# DOSBox runs in the run's folder and names it "." only, so that the folder's
# name may hold any character.
cat >"$work/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=$machine
captures=.
[cpu]
cycles=$cycles
core=$core
[mixer]
$mixer
[speaker]
pcspeaker=true
pcrate=44100
[autoexec]
mount c .
c:
RUN.BAT
CONF

# RUN.BAT runs the program and writes its exit status to STATUS.TXT: DOS's
# batch language knows a status only through "if errorlevel N" (at least
# N), so the highest N that holds is found from 255 down. A batch file
# started without "call" never returns, so RUN.BAT ends DOSBox itself.
{
    printf 'PROGRAM.COM > OUT.TXT\r\n'
    for ((n = 255; n >= 1; --n)); do printf 'if errorlevel %d goto s%d\r\n' "$n" "$n"; done
    printf 'echo 0> STATUS.TXT\r\ngoto end\r\n'
    for ((n = 1; n <= 255; ++n)); do printf ':s%d\r\necho %d> STATUS.TXT\r\ngoto end\r\n' "$n" "$n"; done
    printf ':end\r\n%s\r\nexit\r\n' "$pause"
} >"$work/RUN.BAT"

status=0
(cd "$work" && exec env HOME=. SDL_VIDEODRIVER=dummy "${audio[@]}" \
    timeout --kill-after=5 "$seconds" dosbox -conf dosbox.conf >dosbox.log 2>&1 </dev/null) &
emulator=$!
wait "$emulator" || status=$?
emulator=""

# What the program wrote is kept whatever came of the run.
[ ! -f "$work/OUT.TXT" ] || cp -- "$work/OUT.TXT" "$output" || fail 125 "cannot write $output"
[ -z "$sound" ] || [ ! -s "$work/SOUND.RAW" ] || cp -- "$work/SOUND.RAW" "$sound" || fail 125 "cannot write $sound"
value=$(tr -d '\r\n' 2>/dev/null <"$work/STATUS.TXT") || value=""
if [ "$status" -eq 124 ]; then
    [ -n "$value" ] && fail 124 "DOSBox did not end within $seconds s after $program did"
    fail 124 "$program did not finish within $seconds s"
fi
if [ "$status" -ne 0 ]; then
    cat "$work/dosbox.log" >&2
    fail 125 "DOSBox failed with status $status"
fi
[ -f "$work/OUT.TXT" ] && [[ $value =~ ^[0-9]+$ ]] ||
    { cat "$work/dosbox.log" >&2; fail 125 "DOSBox ended before $program did"; }
[ -z "$sound" ] || [ -s "$work/SOUND.RAW" ] || fail 125 "DOSBox recorded no sound"
[ "$value" -eq 0 ] || echo "run_dosbox: $program ended with exit status $value" >&2
exit "$value"
