#!/usr/bin/env bash
# Runs DEMO.COM in DOSBox with sound on, records what DOSBox's PC speaker
# plays (scripts/run_dosbox.sh --sound) and measures it with wav_report:
#
#   speaker_check.sh CYCLES DEMO.COM WAV_REPORT
#
# The melody must be sixteen tones and one rest in order: C5 up to C6 held
# 1.00 s each, a rest of 1.00 s, C6 down to C5 at 0.50 s each; each pitch
# within 1 % of 1,193,182 Hz / divisor, each length within 2 %, the whole
# within 1 % of 13.00 s. DOSBox starts its speaker's output about 30 ms into
# the first note of a run (seen in every recording, 29 to 32 ms): that first
# note alone is expected 30 ms short, and the whole melody with it.
# The last lines give the figures: melody_ms and worst_pitch_error_percent.
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 CYCLES DEMO.COM WAV_REPORT" >&2; exit 2; }
cycles=$1
com=$2
wav_report=$3
runner=$(dirname "$0")/../../scripts/run_dosbox.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/speaker_check.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One recording of DEMO.COM, measured and checked.
record_and_check() {
    bash "$runner" --cycles "$cycles" --sound "$work/speaker.raw" --timeout "${DOSBOX_TIMEOUT_SECONDS:-60}" \
        "$com" "$work/OUT.TXT"

    # The disk driver's file is headerless 16-bit signed little-endian stereo
    # at 44,100 Hz. DOSBox holds a silent speaker at its low level rather than
    # at zero, so a first-order high-pass at 20 Hz lets that held level fall
    # to rest (within about 6 ms) while the tones' swings, 469 Hz and up, keep
    # their shape.
    "$wav_report" --raw 44100 --high-pass 20 "$work/speaker.raw" >"$work/report.txt"

    awk -v cycles="$cycles" -f "$(dirname "$0")/melody_check.awk" "$work/report.txt"
}

# DOSBox's recording keeps DEMO.COM's pitch and time only while the host
# lets DOSBox keep its pace (at cycles=max it takes a whole processor): on a
# host busy with other work its mixer stretches its sound, or drops whole
# 23 ms buffers. A recording that misses is made again, twice at most; a
# fault of DEMO.COM's misses every time.
for attempt in 1 2 3; do
    if record_and_check; then exit 0; fi
    echo "(recording $attempt of 3 missed)"
done
echo "--- wav_report of the last recording:"
cat "$work/report.txt"
exit 1
