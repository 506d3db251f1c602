#!/usr/bin/env bash
# Runs DEMO.COM on QEMU with SeaBIOS (scripts/run_qemu.sh --sound), records
# what QEMU's PC speaker plays and measures it with wav_report:
#   speaker_check.sh DEMO.COM WAV_REPORT
# The melody must be sixteen tones and one rest in order, each pitch within
# 0.1 % of 1,193,182 Hz / divisor, each length within 5 % of its 1.00 s or
# 0.50 s and the whole within 3 % of 13.00 s, once the ticks that the host
# made QEMU lose are taken out (below). The loader keeps a Sound Blaster 16
# playing silence, without which QEMU's recording would hold no rest; now
# and then QEMU's mixer leaves a gap of one period (10 ms) where a note
# starts, which counts as part of the note before it.
#
# SeaBIOS's wait (int 15h function 86h) counts the ticks of the real-time
# clock's interrupt, 1,024 a second. QEMU raises each one on time, but when
# the host keeps QEMU from taking one before the next comes, the two are one
# interrupt: the firmware never counts the lost tick and waits a tick
# longer. On a busy host that made the melody up to 16 % longer, and a note
# half a second longer when QEMU started beside others. run_qemu.sh
# --rtc-ticks gives the time of each lost tick, from QEMU's trace of the
# interrupt line, and lost_ticks.awk takes them out of wav_report's lines.
# With them taken out the melody lasted 13.09 to 13.14 s whatever the load:
# the first tick of each of its 416 waits comes about a millisecond after
# the call. The last lines give the figures: melody_ms (the lost ticks taken
# out), recorded_melody_ms, rtc_ticks_lost and worst_pitch_error_percent.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 DEMO.COM WAV_REPORT" >&2; exit 2; }
com=$1
wav_report=$2
command -v qemu-system-i386 >/dev/null ||
    { echo "skipped: qemu-system-i386 is not installed (make deps installs it)"; exit 77; }
here=$(dirname "$0")

work=$(mktemp -d "${TMPDIR:-/tmp}/qemu_speaker_check.XXXXXX")
trap 'rm -rf "$work"' EXIT

record_and_check() {
    bash "$here/../../scripts/run_qemu.sh" --timeout 45 --sound "$work/sound.wav" --rtc-ticks "$work/ticks.txt" \
        "$com" "$work/report.txt"
    "$wav_report" "$work/sound.wav" >"$work/sound.txt"
    awk -f "$here/lost_ticks.awk" "$work/ticks.txt" "$work/sound.txt" >"$work/taken_out.txt"
    lost=$(awk '$1 == "rtc_ticks_lost" { print $2 }' "$work/ticks.txt")
    awk -v label=qemu -v first_note_loss=0 -v blur=1.001 -v gap_ms=25 \
        -v pitch_percent=0.1 -v length_percent=5 -v melody_percent=3 -f "$here/../dosbox/melody_check.awk" "$work/taken_out.txt"
    awk -v lost="$lost" '$1 == "tone" { if (!tones++) first = $4; end = $4 + $6 }
        END { printf "recorded_melody_ms %.1f\nrtc_ticks_lost %d\n", end - first, lost }' "$work/sound.txt"
}

# A recording that misses is made again, twice at most; a fault of
# DEMO.COM's misses every time.
for attempt in 1 2 3; do
    if record_and_check; then exit 0; fi
    echo "(recording $attempt of 3 missed; the real-time clock lost ${lost:-?} ticks)"
done
echo "--- wav_report of the last recording:"
cat "$work/sound.txt"
exit 1
