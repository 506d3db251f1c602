// The speaker's synthesis: a square wave built from band-limited steps,
// and the recording that renders it as the speaker's stretches close.
#include <gtest/gtest.h>

#include <vector>

#include "outputs/sound/band_limited_speaker.h"
#include "outputs/sound/speaker_recording.h"
#include "platform/sim/devices/interval_timer.h"
#include "platform/sim/devices/speaker.h"

namespace {

// Counter 2 loaded with 0 (65,536 ticks, as the timer counts it) reaches
// the synthesis as its longest period.
TEST(BandLimitedSpeaker, ACountOfZeroIs65536TicksAndSilenceIsZero) {
    sim::IntervalTimerCounter2 timer;
    timer.writeCommand(0xB6, 0);
    timer.writeData(0, 0);
    timer.writeData(0, 0);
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

// Once a step is paid off and no edge comes, the samples are the level
// itself: silence is exact zeros, a count that makes no edges its level.
TEST(BandLimitedSpeaker, AHeldLevelIsExactOnceTheStepsArePaid) {
    tools::BandLimitedSpeaker speaker;
    speaker.sound(0, sim::ToneSegment{0, 0, 1193, pc::CountingMode::InterruptOnTerminalCount});  // the output holds
    speaker.silence(1000);
    std::vector<double> samples(100000);
    speaker.render(samples);
    const std::size_t settled = tools::BandLimitedSpeaker::KernelLength;
    for (std::size_t i = settled; i < 1000; ++i) ASSERT_EQ(samples[i], tools::BandLimitedSpeaker::Amplitude) << i;
    for (std::size_t i = 1000 + settled; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0.0) << i;
}

// Stretches 1 ms to 3 s long, at several pitches, with rests between
// them; and the samples of a whole render with every change known at once.
const std::vector<sim::ToneSegment> Stretches = {
    {20000, 1020000, 2544},      {1020000, 1021000, 40},
    {1500000, 1500010, 63380},   {1500010, 4500000, 1193, pc::CountingMode::RateGenerator},
    {4500000, 4500300, 65536},   {9000000, 9250000, 1512},
};
constexpr uint64_t RecordedUntil = 10000000;

std::vector<int16_t> OneRender() {
    tools::BandLimitedSpeaker speaker;
    for (const sim::ToneSegment& stretch : Stretches) {
        speaker.sound(tools::SampleOf(stretch.start), stretch);
        speaker.silence(tools::SampleOf(stretch.end));
    }
    std::vector<double> samples(tools::SampleOf(RecordedUntil) + tools::BandLimitedSpeaker::Latency);
    speaker.render(samples);
    std::vector<int16_t> pcm(tools::SampleOf(RecordedUntil));
    tools::ToPcm16(std::span<const double>(samples).subspan(tools::BandLimitedSpeaker::Latency), pcm);
    return pcm;
}

// Takes samples up to a capacity of its own, in blocks of any size.
class Samples final : public tools::SampleSink {
public:
    explicit Samples(int64_t capacity = INT64_MAX) : capacity_(capacity) {}
    int64_t capacity() const override { return capacity_; }
    bool write(std::span<const int16_t> block) override {
        EXPECT_LE(static_cast<int64_t>(all.size() + block.size()), capacity_);
        all.insert(all.end(), block.begin(), block.end());
        return true;
    }
    std::vector<int16_t> all;

private:
    int64_t capacity_;
};

TEST(SpeakerRecording, RendersAsTheStretchesCloseTheSamplesOfOneWholeRender) {
    Samples samples;
    tools::SpeakerRecording recording(samples);
    for (const sim::ToneSegment& stretch : Stretches) recording.add(stretch);
    EXPECT_EQ(samples.all.size(), tools::SampleOf(Stretches.back().end) - tools::BandLimitedSpeaker::Latency);
    EXPECT_TRUE(recording.finish(RecordedUntil));
    EXPECT_EQ(samples.all, OneRender());
}

// The speaker hands its stretches over as they close, the open one at the
// end, and keeps none itself.
TEST(SpeakerRecording, TakesTheSpeakersStretchesAndCutsTheOpenOneAtTheEnd) {
    sim::Speaker speaker(0x30);
    sim::SpeakerTimeline timeline(speaker);
    Samples samples;
    tools::SpeakerRecording recording(samples);
    recording.listenTo(speaker);
    speaker.writeTimerCommand(0xB6, 0);
    speaker.writeTimerData(0xA9, 0);
    speaker.writeTimerData(0x04, 0);
    speaker.writePort61(0x33, 1000);
    speaker.writePort61(0x30, 200000);
    speaker.writePort61(0x33, 300000);
    EXPECT_TRUE(recording.finish(500000));
    EXPECT_EQ(samples.all, tools::RecordSpeaker(timeline.upTo(500000), 500000));
    EXPECT_EQ(samples.all.size(), 24000u);
}

struct Length {
    const char* name;
    uint64_t end;  // of the run, in microseconds
    bool fits;
};

void PrintTo(const Length& length, std::ostream* out) { *out << length.name; }

class RecordingLengths : public ::testing::TestWithParam<Length> {};

// A sink that takes one second: the recording stops before it would pass
// it, having rendered nothing past it.
TEST_P(RecordingLengths, StopBeforeTheSinkWouldOverflow) {
    Samples samples(48000);
    tools::SpeakerRecording recording(samples);
    recording.add(sim::ToneSegment{100000, 900000, 2544});
    EXPECT_EQ(recording.finish(GetParam().end), GetParam().fits);
    EXPECT_EQ(samples.all.size(), GetParam().fits ? tools::SampleOf(GetParam().end) : 43200 - 32);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordingLengths,
                         ::testing::Values(Length{"Shorter", 999999, true}, Length{"Exactly", 1000000, true},
                                           Length{"OneSampleLonger", 1000021, false},
                                           Length{"Hours", 3600000000, false}));

TEST(SpeakerRecording, AStretchPastTheSinkStopsTheRecordingAsItCloses) {
    Samples samples(48000);
    tools::SpeakerRecording recording(samples);
    recording.add(sim::ToneSegment{100000, 2000000, 2544});
    EXPECT_TRUE(samples.all.empty());
    EXPECT_FALSE(recording.finish(3000000));
}

TEST(SampleOf, IsExactForEveryTimeOfTheClock) {
    EXPECT_EQ(tools::SampleOf(20), 0);
    EXPECT_EQ(tools::SampleOf(21), 1);
    EXPECT_EQ(tools::SampleOf(1000000), 48000);
    EXPECT_EQ(tools::SampleOf(4297443360), 206277281);
    EXPECT_EQ(tools::SampleOf(UINT64_MAX), 885443715538058477);  // (2^64 - 1) * 48,000 / 1,000,000
}

}  // namespace
