// The speaker as sound: the WAV that pcsim writes of the melody, measured
// as a listener's instruments would, and the synthesis behind it.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "outputs/sound/band_limited_speaker.h"
#include "analysis/sound_analysis.h"
#include "outputs/sound/speaker_recording.h"
#include "outputs/sound/wav_file.h"
#include "platform/sim/interval_timer.h"

namespace {

// Runs pcsim once for the WavMelodyTest suite, leaving its sound in a temporary folder, and
// measures that file in two ways: libsndfile gives its format and length, AnalyseSpeaker its
// stretches, which are held against the list from Melody(). The folder and the exit status are
// static and shared, so the tests that need the file assert status_ first. Run() overwrites
// stderr.txt, and Errors() therefore tells of the latest run. The last two tests start no program:
// one feeds a synthetic wave to the analysis, the other a timer count to the synthesis.
constexpr double ClockHz = 1193182.0;
// A divisor sounds at ClockHz / divisor: 2544 gives 469.02 Hz and 1272, half of it, 938.04 Hz, an
// octave higher.
constexpr uint32_t Divisors[] = {2544, 2267, 2019, 1906, 1697, 1512, 1347, 1272};

struct ExpectedStretch {
    bool rest;
    uint32_t divisor;
    double startMs;
    double lengthMs;
};

// Eight tones of 100 units up, a rest of 100, eight of 50 down.
std::vector<ExpectedStretch> Melody() {
    // start runs on from stretch to stretch: 8 x 1000, 1000 and 8 x 500 ms make 17 stretches that
    // end at 13000 ms.
    std::vector<ExpectedStretch> melody;
    double start = 0.0;
    for (uint32_t divisor : Divisors) {
        melody.push_back({false, divisor, start, 1000.0});
        start += 1000.0;
    }
    melody.push_back({true, 0, start, 1000.0});
    start += 1000.0;
    for (int i = 7; i >= 0; --i) {
        melody.push_back({false, Divisors[i], start, 500.0});
        start += 500.0;
    }
    return melody;
}

class WavMelodyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("wav_melody_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        status_ = Run("--wav " + Wav());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

    static std::string Wav() { return (folder_ / "m.wav").string(); }
    static int Run(const std::string& arguments) {
        const std::string command = std::string(PCSIM_PATH) + " --fast " + arguments + " >/dev/null 2>" +
                                    (folder_ / "stderr.txt").string();
        const int status = std::system(command.c_str());
        // system() gives a wait status, not an exit code. A shell ended by a signal becomes -1,
        // which equals no exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string Errors() {
        std::string text;
        if (std::FILE* file = std::fopen((folder_ / "stderr.txt").c_str(), "r")) {
            // c is an int so that EOF stays distinct from a byte of 0xFF.
            for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
            std::fclose(file);
        }
        return text;
    }

    static inline std::filesystem::path folder_;
    static inline int status_ = -1;
};

TEST_F(WavMelodyTest, IsThirteenSecondsOf48KilohertzSixteenBitMono) {
    ASSERT_EQ(status_, 0);
    SF_INFO info{};
    SNDFILE* sound = sf_open(Wav().c_str(), SFM_READ, &info);
    ASSERT_NE(sound, nullptr);
    sf_close(sound);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 1);
    // 1,300 units of 10 ms, each 480 samples at 48 kHz: 624,000 samples, or 13 s.
    EXPECT_EQ(info.frames, 1300 * 480);
}

TEST_F(WavMelodyTest, PlaysTheRisingScaleTheRestAndTheFallingScale) {
    ASSERT_EQ(status_, 0);
    const auto read = tools::ReadWav(Wav());
    ASSERT_TRUE(std::holds_alternative<tools::Recording>(read));
    const tools::SoundAnalysis analysis = tools::AnalyseSpeaker(std::get<tools::Recording>(read));
    const std::vector<ExpectedStretch> melody = Melody();
    // A different count ends the test here, before the loop indexes both lists.
    ASSERT_EQ(analysis.stretches.size(), melody.size());
    EXPECT_EQ(analysis.tones, 16);
    EXPECT_EQ(analysis.rests, 1);
    for (std::size_t i = 0; i < melody.size(); ++i) {
        const tools::Stretch& measured = analysis.stretches[i];
        const ExpectedStretch& expected = melody[i];
        SCOPED_TRACE("stretch " + std::to_string(i + 1));
        ASSERT_EQ(measured.rest, expected.rest);
        EXPECT_NEAR(measured.startSeconds * 1000.0, expected.startMs, 1.0);
        EXPECT_NEAR(measured.lengthSeconds * 1000.0, expected.lengthMs, 1.0);
        if (expected.rest) continue;
        EXPECT_EQ(measured.divisor, expected.divisor);
        // One count more or less moves the pitch by at least 0.18 Hz in this range, so 0.05 Hz
        // tells neighbouring divisors apart.
        EXPECT_NEAR(measured.hertz, ClockHz / expected.divisor, 0.05);
        EXPECT_LE(measured.aliasFloorDb, -60.0);
        // High for the first half of the count, rounded up.
        EXPECT_NEAR(measured.dutyCycle, static_cast<double>((expected.divisor + 1) / 2) / expected.divisor, 2e-5);
    }
}

TEST_F(WavMelodyTest, ABadPathIsAnErrorAndLeavesNoFile) {
    const std::string path = (folder_ / "missing" / "m.wav").string();
    EXPECT_EQ(Run("--wav " + path), 1);
    EXPECT_EQ(Errors(), "pcsim: cannot write the sound '" + path + "': No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
}

// The measurement has teeth: a square wave switched at whole samples folds
// its upper harmonics back between the lower ones.
TEST(SoundAnalysis, FindsTheAliasesOfANaiveSquareWave) {
    tools::Recording naive{48000, std::vector<double>(48000)};
    // About 91.2 samples: not a whole number, so edges rounded to samples wander, which causes the
    // aliases.
    const double period = 2267 * 48000.0 / ClockHz;
    for (std::size_t i = 0; i < naive.samples.size(); ++i) {
        naive.samples[i] = std::fmod(static_cast<double>(i), period) < period / 2 ? 0.3 : -0.3;
    }
    const tools::SoundAnalysis analysis = tools::AnalyseSpeaker(naive);
    ASSERT_EQ(analysis.tones, 1);
    EXPECT_GT(analysis.aliasFloorDb, -40.0);
}

// Counter 2 loaded with 0 (65,536 ticks, as the timer counts it) reaches
// the synthesis as its longest period.
TEST(BandLimitedSpeaker, ACountOfZeroIs65536TicksAndSilenceIsZero) {
    sim::IntervalTimerCounter2 timer;
    // Selects counter 2, low byte then high byte, square wave: the two writes of 0 that follow
    // make up one 16-bit count.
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
    // At 10 ms, sample 480, the first high half is on; at 40 ms, sample 1920, the low half; at 60
    // ms, sample 2880, the second period, begun at 2636.5, is high again.
    EXPECT_NEAR(at(0.010), tools::BandLimitedSpeaker::Amplitude, 1e-3);
    EXPECT_NEAR(at(0.040), -tools::BandLimitedSpeaker::Amplitude, 1e-3);
    EXPECT_NEAR(at(0.060), tools::BandLimitedSpeaker::Amplitude, 1e-3);
    EXPECT_EQ(samples.back(), 0.0);
}

}  // namespace
