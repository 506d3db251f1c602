#!/usr/bin/env bash
# Runs a .COM program once on QEMU with SeaBIOS, headless, from a floppy
# that the loader of platform/dos/boot makes of it (no DOS), and keeps what
# it wrote to its console: the loader copies every byte to the first serial
# port. The loader's own lines come on the second port; when the program
# has ended the loader waits for a key, which this script presses through
# QEMU's monitor (after taking the screen's picture), and then ends QEMU
# through its isa-debug-exit device with the program's exit status.
# The run has its own folder, removed at the end.
# run_qemu.sh --help says how it is called.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/command_line.sh"

synopsis="run_qemu.sh [--screen FILE.ppm] [--sound FILE.wav] [--rtc-ticks FILE] [--keys SCRIPT] [--timeout SECONDS] PROGRAM.COM OUTPUT"
boot=$(cd "$(dirname "${BASH_SOURCE[0]}")/../platform/dos/boot" && pwd)

help() {
    cat <<HELP
Usage: $synopsis
Run PROGRAM.COM once on QEMU (qemu-system-i386, a 486 with 16 MB and
SeaBIOS), headless, booted from a floppy that holds the program and a loader
in place of DOS, and keep what it wrote to its console in OUTPUT, byte for
byte. A PROGRAM whose name ends in .IMG is taken as such a floppy already
made (add_com_program's BOOTABLE).

Options:
  --screen=FILE.ppm    write a picture of the screen as the program left it:
                       a PPM, or a PNG if FILE ends in .png and pnmtopng
                       (netpbm) is installed
  --sound=FILE.wav     record the sound (the PC speaker, with a Sound Blaster
                       16 playing silence throughout so that rests are kept)
                       into FILE.wav: 16-bit stereo at 44,100 Hz
  --rtc-ticks=FILE     write how many periodic interrupts of the real-time clock
                       (what the firmware's wait, int 15h function 86h,
                       counts) reached the processor, and how many were lost
                       because the one before had not yet been taken (QEMU
                       kept from its pace by a busy host): the lines
                       "rtc_ticks_counted N" and "rtc_ticks_lost N", then
                       "rtc_tick_lost_ms T" for each lost tick, T its time
                       after the first tick counted
  --keys=SCRIPT        type these keys while the program runs, through QEMU's
                       monitor (sendkey), as pcsim's --keys types them: the
                       first 100 ms after the program starts, each next one
                       100 ms later, each held 50 ms. A character is the key
                       that gives it on a US keyboard (with Shift when it
                       needs it); {Enter} {Esc} {Tab} {Backspace} {Space},
                       {Up} {Down} {Left} {Right} {Home} {End} {PgUp} {PgDn}
                       {Ins} {Del} (the keypad's, Num Lock off), {CapsLock}
                       {NumLock} {ScrollLock}, {Pause} (or {Break}), {F1}
                       to {F10}; {Ctrl+K} {Alt+K} {Shift+K} the key K with
                       the modifier held ({Ctrl+Break}: Ctrl-Break); {wait
                       MS} MS more milliseconds; {{ the character {
  --timeout=SECONDS    seconds before QEMU is stopped and the run fails, more
                       than 0 (default 60)
  -h, --help           show this help and exit

A value may also follow its option as a word of its own; "--" ends the options.

Exit status:
  0-255  the program's exit status (int 20h, or int 21h function 4Ch)
  2      a bad command line; QEMU is not started
  100    PROGRAM is missing, empty or too large for a .COM (65,280 bytes)
  101    the program called a DOS function the loader does not provide
  124    QEMU did not finish within the time limit
  125    QEMU or the floppy's build failed, or an output could not be written
Each status of the script's own comes with a line on standard error that
begins "run_qemu:".
HELP
}

# A bad command line: the reason and the synopsis, status 2.
usage() {
    printf 'run_qemu: %s\nusage: %s\n' "$1" "$synopsis" >&2
    exit 2
}

# QEMU's names (qcodes) of the keys a key script types, as pcsim's --keys
# reads it (docs/pcsim.md): each character the key that gives it on a US
# keyboard, with Shift when it needs it; the keypad's keys with Num Lock off.
declare -A plain_key=(
    ["-"]=minus ["="]=equal ["["]=bracket_left ["]"]=bracket_right [";"]=semicolon ["'"]=apostrophe
    ['`']=grave_accent ["\\"]=backslash [","]=comma ["."]=dot ["/"]=slash [" "]=spc ["*"]=kp_multiply
)
declare -A shifted_key=(
    ["!"]=1 ["@"]=2 ["#"]=3 ["$"]=4 ["%"]=5 ["^"]=6 ["&"]=7 ["("]=9 [")"]=0 ["_"]=minus ["+"]=equal
    ["{"]=bracket_left ["}"]=bracket_right [":"]=semicolon ['"']=apostrophe ["~"]=grave_accent
    ["|"]=backslash ["<"]=comma [">"]=dot ["?"]=slash
)
declare -A named_key=(
    [enter]=ret [esc]=esc [tab]=tab [backspace]=backspace [space]=spc
    [up]=kp_8 [down]=kp_2 [left]=kp_4 [right]=kp_6 [home]=kp_7 [end]=kp_1 [pgup]=kp_9 [pgdn]=kp_3
    [ins]=kp_0 [del]=kp_decimal [capslock]=caps_lock [numlock]=num_lock [scrolllock]=scroll_lock
    [pause]=pause [break]=pause
)

# The key of one character, as "qcode" or "shift-qcode"; none for a
# character no key types.
character_key() {
    local c=$1
    case $c in
        [a-z0-9]) printf '%s' "$c" ;;
        [A-Z]) printf 'shift-%s' "${c,,}" ;;
        *)
            if [ -n "${plain_key[$c]+set}" ]; then
                printf '%s' "${plain_key[$c]}"
            elif [ -n "${shifted_key[$c]+set}" ]; then
                printf 'shift-%s' "${shifted_key[$c]}"
            else
                return 1
            fi
            ;;
    esac
}

# A name inside braces, or a single character: its key.
named_key_of() {
    local name=$1 lower=${1,,}
    if [ ${#name} -eq 1 ]; then
        character_key "$name"
    elif [ -n "${named_key[$lower]+set}" ]; then
        printf '%s' "${named_key[$lower]}"
    elif [[ $lower =~ ^f([1-9]|10)$ ]]; then
        printf '%s' "$lower"
    else
        return 1
    fi
}

# The key script as lines "key QEMU-KEY" and "wait MS" in key_lines; a
# script with a key no keyboard types is a bad command line.
read_key_script() {
    local script=$1 i=0 c inside lower key modifier
    key_lines=()
    while [ $i -lt ${#script} ]; do
        c=${script:i:1}
        if [ "$c" = "{" ] && [ "${script:i+1:1}" = "{" ]; then
            key_lines+=("key shift-bracket_left")
            i=$((i + 2))
            continue
        fi
        if [ "$c" = "{" ]; then
            inside=${script:i+1}
            [[ $inside == *"}"* ]] || usage "--keys: a { without its }"
            inside=${inside%%\}*}
            i=$((i + ${#inside} + 2))
            lower=${inside,,}
            if [[ $lower == "wait "* ]]; then
                [[ ${lower#wait } =~ ^[0-9]{1,9}$ ]] || usage "--keys: {wait MS} needs milliseconds, as {wait 500}"
                key_lines+=("wait $((10#${lower#wait }))")
                continue
            fi
            modifier=""
            if [[ $inside == ?*+?* ]]; then
                case ${lower%%+*} in
                    ctrl) modifier=ctrl- ;;
                    alt) modifier=alt- ;;
                    shift) modifier=shift- ;;
                    *) usage "--keys: unknown modifier in {$inside}: Ctrl, Alt or Shift" ;;
                esac
                inside=${inside#*+}
            fi
            key=$(named_key_of "$inside") || usage "--keys: unknown key {$inside}"
            # A modifier takes the key itself, without the Shift its character needs.
            [ -z "$modifier" ] || key=$modifier${key#shift-}
            key_lines+=("key $key")
            continue
        fi
        key=$(character_key "$c") || usage "--keys: no key types the character with code $(printf '%d' "'$c")"
        key_lines+=("key $key")
        i=$((i + 1))
    done
}

take_option() {
    local value=$2
    case $1 in
        --screen)
            case $value in
                *.ppm) ;;
                *.png)
                    command -v pnmtopng >/dev/null ||
                        usage "--screen $value needs pnmtopng (netpbm); a .ppm needs nothing"
                    ;;
                *) usage "--screen needs a file name ending in .ppm or .png" ;;
            esac
            screen=$value
            ;;
        --sound) [ -n "$value" ] || usage "--sound needs a file name"; sound=$value ;;
        --rtc-ticks) [ -n "$value" ] || usage "--rtc-ticks needs a file name"; ticks=$value ;;
        --timeout) is_seconds "$value" || usage "--timeout needs a number of seconds above 0"; seconds=$value ;;
        --keys) read_key_script "$value" ;;
    esac
}

key_lines=()
screen=""
sound=""
ticks=""
seconds=60
read_command_line "--screen --sound --rtc-ticks --keys --timeout" "$@"
[ ${#operands[@]} -eq 2 ] || usage "two names expected, PROGRAM.COM and OUTPUT; ${#operands[@]} given"
program=${operands[0]}
output=${operands[1]}
[ -n "$program" ] && [ -n "$output" ] || usage "PROGRAM.COM and OUTPUT need names"

fail() {
    local status=$1
    shift
    echo "run_qemu: $*" >&2
    exit "$status"
}
[ -f "$program" ] && [ -r "$program" ] || fail 100 "$program is not there (make dos builds DEMO.COM)"
[ -s "$program" ] || fail 100 "$program is empty"
command -v qemu-system-i386 >/dev/null || fail 125 "qemu-system-i386 is not installed (make deps installs it)"

work=$(mktemp -d "${TMPDIR:-/tmp}/run_qemu.XXXXXX") || fail 125 "cannot make a folder in ${TMPDIR:-/tmp}"
end_emulator_with_the_script

# A value inside one of QEMU's option lists, where a comma is written twice.
option_value() { printf '%s' "${1//,/,,}"; }
# A word of a monitor command: quoted, with backslash and quote escaped.
monitor_word() { local word=${1//\\/\\\\}; printf '"%s"' "${word//\"/\\\"}"; }

# The real-time clock's interrupt is IRQ 8, input 0 of the second
# controller ("master 0"). The clock raises it at every tick; the firmware's
# handler lowers it when it reads the clock's register C. A tick that comes
# while the line is still up is lost: the firmware never counts it. Each
# lost tick is also given as its time after the first tick counted.
rtc_ticks() {
    [ -s "$work/trace.log" ] || { echo "run_qemu: QEMU wrote no trace of its interrupts" >&2; return 1; }
    awk '{ at = $0; sub(/^[0-9]+@/, "", at); sub(/:.*/, "", at); $0 = substr($0, index($0, ":") + 1) }
         $1 == "pic_set_irq" && $3 == 0 && $5 == 0 {
             if ($7 == 1) {
                 if (!up) { if (!counted++) first = at }
                 else lost[++lostCount] = (at - first) * 1000
             }
             up = $7 == 1
         }
         END {
             printf "rtc_ticks_counted %d\nrtc_ticks_lost %d\n", counted, lostCount
             for (i = 1; i <= lostCount; ++i) printf "rtc_tick_lost_ms %.3f\n", lost[i]
         }' "$work/trace.log"
}

# The floppy: the loader's sources assembled and linked with the program.
floppy=$work/floppy.img
case $program in
    *.IMG | *.img) cp -- "$program" "$floppy" ;;
    *)
        [ "$(stat -c %s -- "$program")" -le 65280 ] ||
            fail 100 "$program is too large for a .COM (65,280 bytes at most)"
        cp -- "$program" "$work/program.com"
        # In the run's folder, so that no name in the command holds the
        # folder's (which may hold any character).
        (cd "$work" && g++ -m32 -nostdlib -no-pie -x assembler-with-cpp -DPROGRAM_FILE='"program.com"' \
            -I "$boot" -T "$boot/floppy.ld" "$boot/floppy.S" -o floppy.img) 2>"$work/build.log" ||
            { cat "$work/build.log" >&2; fail 125 "the floppy for $program could not be built"; }
        ;;
esac

# The monitor reads its commands from a pipe that this script holds open.
mkfifo "$work/monitor"
exec 3<>"$work/monitor"

if [ -n "$sound" ]; then
    audio=(-audiodev "wav,id=sound,path=$(option_value "$work/sound.wav")" -device sb16,audiodev=sound)
else
    audio=(-audiodev none,id=sound)
fi
# Every change of the interrupt controllers' input lines, with its time,
# for --rtc-ticks.
trace=()
[ -z "$ticks" ] || trace=(-trace pic_set_irq -D "$work/trace.log" -msg timestamp=on)
timeout --kill-after=5 "$seconds" qemu-system-i386 -machine pc,pcspk-audiodev=sound -cpu 486 -m 16 \
    -display none -nic none -no-reboot \
    -drive "format=raw,file=$(option_value "$floppy"),if=floppy" -boot a \
    -chardev "file,id=console,path=$(option_value "$work/console.txt")" -serial chardev:console \
    -chardev "file,id=loader,path=$(option_value "$work/loader.txt")" -serial chardev:loader \
    -device isa-debug-exit,iobase=0xf4,iosize=0x04 "${audio[@]}" "${trace[@]}" \
    -monitor stdio <"$work/monitor" >"$work/monitor.log" 2>"$work/qemu.log" &
emulator=$!

# The key script, typed from the moment the loader starts the program (its
# line "boot: loaded ..." comes just before), in the background.
type_keys() {
    local line
    until grep -a -q '^boot: loaded ' "$work/loader.txt" 2>/dev/null; do sleep 0.02; done
    sleep 0.1
    for line in "${key_lines[@]}"; do
        case $line in
            "wait "*) sleep "$(awk -v ms="${line#wait }" 'BEGIN { printf "%.3f", ms / 1000 }')" ;;
            "key "*) echo "sendkey ${line#key } 50" >&3; sleep 0.1 ;;
        esac
    done
}
typist=""
if [ ${#key_lines[@]} -gt 0 ]; then
    type_keys &
    typist=$!
fi
stop_typing() {
    [ -z "$typist" ] || { kill "$typist" 2>/dev/null || true; wait "$typist" 2>/dev/null || true; }
    typist=""
}
trap 'stop_typing; end_emulator' EXIT
for signal in HUP INT TERM; do
    trap "stop_typing; end_emulator; trap - EXIT $signal; kill -s $signal \$\$" "$signal"
done

# The loader's last line, once it is whole: the program's exit status, or
# why it stopped. (read gives no line for bytes that no line end follows yet.)
end_line() {
    local line
    [ -f "$work/loader.txt" ] || return 1
    while IFS= read -r line; do
        line=${line%$'\r'}
        [[ $line =~ ^boot:\ (exit\ status|stopped:)\  ]] && { printf '%s\n' "$line"; return 0; }
    done <"$work/loader.txt"
    return 1
}
ended=""
while kill -0 "$emulator" 2>/dev/null; do
    ended=$(end_line) && break
    sleep 0.1
done
stop_typing
if [ -n "$ended" ]; then
    [ -z "$screen" ] || echo "screendump $(monitor_word "$work/screen.ppm")" >&3
    # The loader passes over keys that come before it waits for one, so
    # Enter is pressed again until QEMU has ended.
    while kill -0 "$emulator" 2>/dev/null; do
        echo "sendkey ret" >&3
        for _ in 1 2 3 4 5; do kill -0 "$emulator" 2>/dev/null && sleep 0.1; done
    done
fi
status=0
wait "$emulator" || status=$?
emulator=""
[ -n "$ended" ] || ended=$(end_line) || true

[ ! -f "$work/console.txt" ] || cp -- "$work/console.txt" "$output" || fail 125 "cannot write $output"
logs() { cat "$work/qemu.log" "$work/loader.txt" >&2 2>/dev/null || true; }
if [ -z "$ended" ]; then
    logs
    [ "$status" -eq 124 ] && fail 124 "$program did not finish within $seconds s"
    fail 125 "QEMU ended (status $status) before $program did"
fi
[ "$status" -ne 124 ] || fail 124 "QEMU did not end within $seconds s after $program did"

# isa-debug-exit ends QEMU with 2 x value + 1, of which the system keeps
# the lowest 8 bits: the loader's value modulo 128.
case $ended in
    "boot: exit status "*) value=${ended#boot: exit status } ;;
    *) value=127 ;;
esac
if [ "$status" -ne $(((2 * value + 1) % 256)) ]; then
    logs
    fail 125 "QEMU ended with status $status, not the $(((2 * value + 1) % 256)) of the loader's \"$ended\""
fi

if [ -n "$screen" ]; then
    [ -s "$work/screen.ppm" ] || { cat "$work/monitor.log" >&2; fail 125 "QEMU wrote no picture of the screen"; }
    case $screen in
        *.png) pnmtopng "$work/screen.ppm" >"$screen" || fail 125 "cannot write $screen" ;;
        *) cp -- "$work/screen.ppm" "$screen" || fail 125 "cannot write $screen" ;;
    esac
fi
if [ -n "$ticks" ]; then
    rtc_ticks >"$ticks" || fail 125 "cannot write $ticks"
fi
if [ -n "$sound" ]; then
    [ -s "$work/sound.wav" ] || fail 125 "QEMU recorded no sound"
    cp -- "$work/sound.wav" "$sound" || fail 125 "cannot write $sound"
fi
case $ended in
    "boot: stopped: "*) fail 101 "$program stopped: ${ended#boot: stopped: }" ;;
esac
exit "$value"
