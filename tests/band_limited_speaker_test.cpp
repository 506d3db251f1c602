// The speaker's synthesis: a square wave built from band-limited steps.
#include <gtest/gtest.h>

#include <vector>

#include "outputs/sound/band_limited_speaker.h"
#include "platform/sim/interval_timer.h"

namespace {

// Counter 2 loaded with 0 (65,536 ticks, as the timer counts it) reaches
// the synthesis as its longest period.
TEST(BandLimitedSpeaker, ACountOfZeroIs65536TicksAndSilenceIsZero) {
    sim::IntervalTimerCounter2 timer;
    timer.writeCommand(0xB6);
    timer.writeData(0);
    timer.writeData(0);
    tools::BandLimitedSpeaker speaker;
    speaker.sound(0, sim::ToneSegment{0, 0, timer.effectiveCount(), timer.countingMode()});
    speaker.silence(48000);
    std::vector<double> samples(48000 + 2 * tools::BandLimitedSpeaker::KernelLength);
    speaker.render(samples);
    // 18.2 Hz: high for 32768 ticks (1318.2 samples), then low.
    const auto at = [&](double seconds) { return samples[static_cast<std::size_t>(seconds * 48000) + 32]; };
    EXPECT_NEAR(at(0.010), tools::BandLimitedSpeaker::Amplitude, 1e-3);
    EXPECT_NEAR(at(0.040), -tools::BandLimitedSpeaker::Amplitude, 1e-3);
    EXPECT_NEAR(at(0.060), tools::BandLimitedSpeaker::Amplitude, 1e-3);
    EXPECT_EQ(samples.back(), 0.0);
}

}  // namespace
