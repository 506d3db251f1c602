// The measurement of a speaker recording, fed in blocks as wav_report
// feeds it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/sound_analysis.h"
#include "analysis/swing_level.h"

namespace {

constexpr double ClockHz = 1193182.0;

// A square wave switched at whole samples, as a naive synthesis makes it.
std::vector<double> NaiveSquare(uint32_t divisor, double seconds, double level, int rate = 48000) {
    std::vector<double> samples(static_cast<std::size_t>(seconds * rate));
    const double period = divisor * rate / ClockHz;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = std::fmod(static_cast<double>(i), period) < period / 2 ? level : -level;
    }
    return samples;
}

// The measurement has teeth: a square wave switched at whole samples folds
// its upper harmonics back between the lower ones.
TEST(SoundAnalysis, FindsTheAliasesOfANaiveSquareWave) {
    const tools::SoundAnalysis analysis = tools::AnalyseSpeaker({48000, NaiveSquare(2267, 1.0, 0.3)});
    ASSERT_EQ(analysis.tones, 1);
    EXPECT_EQ(analysis.stretches[0].divisor, 2267u);
    EXPECT_GT(analysis.aliasFloorDb, -40.0);
}

// Blocks of any size give the same stretches as the whole at once.
TEST(SoundAnalysis, TheBlockSizeChangesNothing) {
    std::vector<double> samples = NaiveSquare(2544, 0.5, 0.3);
    samples.resize(samples.size() + 24000, 0.0);
    const std::vector<double> second = NaiveSquare(1272, 0.25, 0.3);
    samples.insert(samples.end(), second.begin(), second.end());
    const tools::SoundAnalysis whole = tools::AnalyseSpeaker({48000, samples});
    ASSERT_EQ(whole.tones, 2);
    ASSERT_EQ(whole.rests, 1);
    for (std::size_t block : {1u, 7u, 1000u, 65536u}) {
        std::vector<tools::Stretch> stretches;
        tools::SpeakerAnalyser analyser(48000, [&](const tools::Stretch& stretch) { stretches.push_back(stretch); });
        for (std::size_t at = 0; at < samples.size(); at += block) {
            analyser.add(std::span<const double>(samples).subspan(at, std::min(block, samples.size() - at)));
        }
        const tools::SoundAnalysis summary = analyser.finish();
        SCOPED_TRACE("blocks of " + std::to_string(block));
        ASSERT_EQ(stretches.size(), whole.stretches.size());
        EXPECT_EQ(summary.tones, whole.tones);
        EXPECT_EQ(summary.aliasFloorDb, whole.aliasFloorDb);
        for (std::size_t i = 0; i < stretches.size(); ++i) {
            EXPECT_EQ(stretches[i].startSeconds, whole.stretches[i].startSeconds);
            EXPECT_EQ(stretches[i].lengthSeconds, whole.stretches[i].lengthSeconds);
            EXPECT_EQ(stretches[i].hertz, whole.stretches[i].hertz);
        }
    }
}

// Hiss and dither below the silence threshold are a rest, however they wander.
TEST(SoundAnalysis, SoundBelowTheSilenceThresholdIsARest) {
    const double justBelow = std::pow(10.0, (tools::SwingLevel::SilenceThresholdDbfs - 1.0) / 20.0);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> dither(-justBelow, justBelow);
    std::vector<double> samples(48000);
    for (double& sample : samples) sample = dither(random);
    const std::vector<double> quietTone = NaiveSquare(2544, 1.0, justBelow);
    samples.insert(samples.end(), quietTone.begin(), quietTone.end());

    const tools::SoundAnalysis analysis = tools::AnalyseSpeaker({48000, samples});
    EXPECT_EQ(analysis.tones, 0);
    ASSERT_EQ(analysis.rests, 1);
    EXPECT_DOUBLE_EQ(analysis.stretches[0].lengthSeconds, 2.0);

    // Just above, the same tone is measured.
    const tools::SoundAnalysis loud = tools::AnalyseSpeaker({48000, NaiveSquare(2544, 1.0, justBelow * 1.3)});
    ASSERT_EQ(loud.tones, 1);
    EXPECT_EQ(loud.stretches[0].divisor, 2544u);
}

}  // namespace
