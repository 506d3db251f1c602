# Takes the ticks of the real-time clock that the host made QEMU lose out of
# wav_report's lines (see speaker_check.sh):
#   awk -f lost_ticks.awk TICKS REPORT
# TICKS is what run_qemu.sh --rtc-ticks writes; every "rtc_tick_lost_ms T"
# is a tick of 1/1,024 s that a firmware wait ran longer, T after the first
# tick counted, which comes with the first tone. Each tone and rest line of
# REPORT from the first tone on is printed with the lost ticks before it
# taken off its start and those within it off its length; every other line
# as it is.
BEGIN { Tick = 1000 / 1024 }
FILENAME == ARGV[1] { if ($1 == "rtc_tick_lost_ms") lost[++lostCount] = $2; next }
$1 == "tone" && !started { origin = $4; started = 1 }
started && ($1 == "tone" || $1 == "rest") {
    before = within = 0
    for (i = 1; i <= lostCount; ++i) {
        at = origin + lost[i]
        if (at < $4) ++before
        else if (at < $4 + $6) ++within
    }
    $4 = sprintf("%.3f", $4 - before * Tick)
    $6 = sprintf("%.3f", $6 - within * Tick)
}
{ print }
