// pcsim --wav: the WAV of the melody, measured as a listener's instruments
// would.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/sound_analysis.h"
#include "melody_expectations.h"
#include "platform/pc.h"
#include "program_run.h"

namespace {

using testing_support::RunPcsim;
using testing_support::ScratchFolder;
using namespace std::string_literals;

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

// The firmware's longest wait, CX:DX = FFFF:FFFFh microseconds (71.6
// minutes), times whole in SI, then the end of the program.
std::string LongestWaits(char times) {
    return "\xBE"s + times + "\x00"s  // mov si, times
           "\xB4\x86"s                // again: mov ah, 86h
           "\xB9\xFF\xFF"s            // mov cx, FFFFh
           "\xBA\xFF\xFF"s            // mov dx, FFFFh
           "\xCD\x15"s                // int 15h
           "\x4E"s                    // dec si
           "\x75\xF3"s                // jnz again
           "\xCD\x20"s;               // int 20h
}

void WriteProgram(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

long PeakKilobytes(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

// The largest peak of a child, less this process's own: a child's peak
// counts the copy of this process it began as, before it ran pcsim.
long ChildKilobytesPastOurOwn() { return PeakKilobytes(RUSAGE_CHILDREN) - PeakKilobytes(RUSAGE_SELF); }

// 71.6 minutes of silence: 412 MB of samples, which the recording writes
// as it renders them rather than holding them (it once took 2 GB).
TEST(PcsimWav, AnHourLongRunIsWrittenWhole) {
    ScratchFolder folder;
    WriteProgram(folder / "P.COM", LongestWaits(1));
    const auto run = RunPcsim({"--fast", "--wav", "long.wav", "P.COM"}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_LT(ChildKilobytesPastOurOwn(), 200 * 1024);
    SF_INFO info{};
    SNDFILE* sound = sf_open((folder / "long.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    constexpr sf_count_t Frames = 206277281;  // to the wait's end, 4,297,443,360 us
    EXPECT_EQ(info.frames, Frames);
    std::vector<short> last(1000, 1);
    sf_seek(sound, Frames - 1000, SEEK_SET);
    EXPECT_EQ(sf_read_short(sound, last.data(), 1000), 1000);
    sf_close(sound);
    EXPECT_EQ(last, std::vector<short>(1000, 0));
    EXPECT_EQ(std::filesystem::file_size(folder / "long.wav"), 44 + 2 * Frames);
}

// Eleven of those waits are 13.1 hours: past what a WAV's 32-bit lengths
// hold. The run goes on, and the sound is refused once it is known.
TEST(PcsimWav, ASoundLongerThanAWavHoldsIsRefusedAndLeavesNoFile) {
    ScratchFolder folder;
    WriteProgram(folder / "P.COM", LongestWaits(11));
    const auto run = RunPcsim({"--fast", "--wav", "long.wav", "P.COM"}, folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "pcsim: writing the sound 'long.wav' failed: the run's sound is longer than a WAV file holds "
              "(12 h 25 min 39 s at 48000 Hz)\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"P.COM"});
}

}  // namespace
