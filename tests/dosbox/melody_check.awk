# Checks wav_report's lines for a recording of DEMO.COM's melody (see
# speaker_check.sh); prints the figures, or what is wrong and exits 1.
#   awk -v cycles=CYCLES -f melody_check.awk REPORT
# The tolerances are DOSBox's unless given (-v name=value): label (the
# messages' first word), first_note_loss (ms), blur (a pitch ratio),
# gap_ms (a rest shorter than this is a gap in the note before it),
# pitch_percent, length_percent and melody_percent.
BEGIN {
    # The divisors DEMO.COM programs into counter 2, lowest note first.
    split("2544 2267 2019 1906 1697 1512 1347 1272", d, " ")
    if (label == "") label = "cycles=" cycles
    FirstNoteLoss = first_note_loss != "" ? first_note_loss : 30  # ms: DOSBox starts its speaker this late into a run
    Blur = blur != "" ? blur : 1.045            # pitch ratio: the most that DOSBox's mixer has been seen to blur
    GapMs = gap_ms != "" ? gap_ms : 0
    PitchPercent = pitch_percent != "" ? pitch_percent : 1
    LengthPercent = length_percent != "" ? length_percent : 2
    MelodyPercent = melody_percent != "" ? melody_percent : 1
}
function check(ok, what) { if (!ok) { problems = problems "\n  " what } }
$1 != "tone" && $1 != "rest" { next }
{ ++all; kinds[all] = $1; startAt[all] = $4; lengthOf[all] = $6; hzOf[all] = $8 }
function ratio(a, b) { return a > b ? a / b : b / a }
function within(value, expected, percent) {
    return value >= expected * (1 - percent / 100) && value <= expected * (1 + percent / 100)
}
END {
    # The silence before the speaker starts and after the program has
    # ended is not part of the melody.
    first = kinds[1] == "rest" ? 2 : 1
    last = kinds[all] == "rest" ? all - 1 : all
    # When the host keeps DOSBox from its pace, DOSBox's mixer stretches or
    # squeezes what it has for a while, 2 to 4 % off pitch, which wav_report
    # sees as tones of their own inside a note. The scale's nearest notes lie
    # 5.9 % apart, so pieces with no rest between them and within Blur of
    # the note's longest piece so far are that note; the note sounds the
    # pitch of its longest piece.
    for (j = first; j <= last; ++j) {
        # A rest shorter than GapMs is a gap in the note before it (QEMU's
        # mixer can leave out one period, 10 ms, of a voice started again).
        if (n > 0 && kinds[j] == "rest" && lengthOf[j] < GapMs && kind[n] == "tone") {
            ends[n] = startAt[j] + lengthOf[j]
            lengths[n] = ends[n] - starts[n]
            gaps = gaps " " n
            continue
        }
        if (!(n > 0 && kinds[j] == "tone" && kind[n] == "tone" && ratio(hzOf[j], hz[n]) <= Blur)) {
            ++n; kind[n] = kinds[j]; starts[n] = startAt[j]; longest[n] = 0; pieces[n] = 0
        }
        ++pieces[n]
        ends[n] = startAt[j] + lengthOf[j]
        lengths[n] = ends[n] - starts[n]
        if (lengthOf[j] > longest[n]) { longest[n] = lengthOf[j]; hz[n] = hzOf[j] }
    }
    for (i = 1; i <= n; ++i) if (pieces[i] > 1) blurred = blurred " " i
    check(n == 17, "expected 16 tones and 1 rest, found " n " stretches")
    worst = 0
    for (i = 1; i <= n && i <= 17; ++i) {
        want_rest = i == 9
        check((kind[i] == "rest") == want_rest, "stretch " i " is a " kind[i])
        expected = i <= 9 ? 1000 : 500
        if (i == 1) expected -= FirstNoteLoss
        check(within(lengths[i], expected, LengthPercent),
              sprintf("stretch %d lasts %.1f ms, expected %.0f ms within %g %%",
                      i, lengths[i], expected, LengthPercent))
        if (want_rest) continue
        divisor = i < 9 ? d[i] : d[18 - i]
        pitch = 1193182 / divisor
        error = 100 * (hz[i] - pitch) / pitch
        if (error < 0) error = -error
        if (error > worst) worst = error
        check(error <= PitchPercent,
              sprintf("stretch %d sounds %.2f Hz, expected %.2f Hz within %g %%", i, hz[i], pitch, PitchPercent))
    }
    melody = n > 0 ? ends[n] - starts[1] : 0
    expected = 13000 - FirstNoteLoss
    check(within(melody, expected, MelodyPercent),
          sprintf("the melody lasts %.1f ms, expected %.0f ms within %g %%", melody, expected, MelodyPercent))
    if (problems != "") { printf "%s:%s\n", label, problems; exit 1 }
    printf "%s: 16 tones and the rest in order%s%s\n", label,
           blurred == "" ? "" : "; blurred notes" blurred, gaps == "" ? "" : "; gaps in notes" gaps
    printf "melody_ms %.1f\nworst_pitch_error_percent %.3f\n", melody, worst
}
