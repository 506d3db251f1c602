// pcsim --wav: the WAV of the melody, measured as a listener's instruments
// would.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <filesystem>
#include <string>

#include "analysis/sound_analysis.h"
#include "melody_expectations.h"
#include "platform/pc.h"
#include "program_run.h"

namespace {

using testing_support::RunPcsim;
using testing_support::ScratchFolder;

constexpr double ClockHz = 1193182.0;
constexpr double MsPerUnit = pc::MicrosecondsPerDelayUnit / 1000.0;

class PcsimWavTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScratchFolder;
        status_ = RunPcsim({"--fast", "--wav", "m.wav"}, *folder_).status;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static std::string Wav() { return *folder_ / "m.wav"; }

    static inline ScratchFolder* folder_ = nullptr;
    static inline int status_ = -1;
};

TEST_F(PcsimWavTest, IsThirteenSecondsOf48KilohertzSixteenBitMono) {
    ASSERT_EQ(status_, 0);
    SF_INFO info{};
    SNDFILE* sound = sf_open(Wav().c_str(), SFM_READ, &info);
    ASSERT_NE(sound, nullptr);
    sf_close(sound);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.frames, static_cast<sf_count_t>(melody::TotalUnits * MsPerUnit * 48));
}

TEST_F(PcsimWavTest, PlaysTheRisingScaleTheRestAndTheFallingScale) {
    ASSERT_EQ(status_, 0);
    const auto read = tools::ReadRecording(Wav());
    ASSERT_TRUE(std::holds_alternative<tools::Recording>(read));
    const tools::SoundAnalysis analysis = tools::AnalyseSpeaker(std::get<tools::Recording>(read));
    const std::vector<melody::Stretch> expected = melody::Expected();
    ASSERT_EQ(analysis.stretches.size(), expected.size());
    EXPECT_EQ(analysis.tones, 16);
    EXPECT_EQ(analysis.rests, 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const tools::Stretch& measured = analysis.stretches[i];
        const melody::Stretch& stretch = expected[i];
        SCOPED_TRACE("stretch " + std::to_string(i + 1));
        ASSERT_EQ(measured.rest, stretch.rest);
        EXPECT_NEAR(measured.startSeconds * 1000.0, stretch.startUnit * MsPerUnit, 1.0);
        EXPECT_NEAR(measured.lengthSeconds * 1000.0, stretch.units * MsPerUnit, 1.0);
        if (stretch.rest) continue;
        EXPECT_EQ(measured.divisor, stretch.divisor);
        EXPECT_NEAR(measured.hertz, ClockHz / stretch.divisor, 0.05);
        EXPECT_LE(measured.aliasFloorDb, -60.0);
        // High for the first half of the count, rounded up.
        EXPECT_NEAR(measured.dutyCycle, static_cast<double>((stretch.divisor + 1) / 2) / stretch.divisor, 2e-5);
    }
}

TEST(PcsimWav, ABadPathIsAnErrorAndLeavesNoFile) {
    ScratchFolder folder;
    const auto run = RunPcsim({"--fast", "--wav", "missing/m.wav"}, folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pcsim: cannot write the sound 'missing/m.wav': No such file or directory\n");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(folder.names().empty());
}

}  // namespace
