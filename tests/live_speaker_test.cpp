// The live speaker: the feed that turns the simulation's speaker changes
// into device samples, and SDL's disk driver standing in for a sound card.
// The simulation runs on the virtual clock, so nothing waits in real time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "demo/demo.h"
#include "outputs/live/live_speaker.h"
#include "platform/sim/simulated_pc.h"
#include "outputs/sound/speaker_recording.h"
#include "program_run.h"

namespace {

constexpr std::size_t MelodySamples = 1300 * tools::SamplesPerUnit;
// Where the melody's first sample lies in the device's stream.
constexpr std::size_t MelodyStart = tools::LiveFeed::DefaultLead + tools::BandLimitedSpeaker::Latency;

// A simulated PC that runs the demonstration at once, with its speaker heard.
class MelodyRun {
public:
    MelodyRun() : pc_(sim::Config{.keepSpeakerTimeline = true}) {}

    void run() {
        sim::CollectingSink console;
        pc_.setConsole(console);
        sim::CurrentPc installed(pc_);
        RunDemonstration();
    }

    sim::SimulatedPc pc_;
};

// The device stream holds the lead in silence, then exactly the recording.
void ExpectRecordingAfterLead(const std::vector<int16_t>& stream, const std::vector<int16_t>& recording) {
    ASSERT_GE(stream.size(), MelodyStart + recording.size());
    for (std::size_t i = 0; i < tools::LiveFeed::DefaultLead; ++i) ASSERT_EQ(stream[i], 0) << i;
    // The same synthesis, with times offset by the lead.
    for (std::size_t i = 0; i < recording.size(); ++i) {
        ASSERT_LE(std::abs(stream[MelodyStart + i] - recording[i]), 1) << "sample " << i;
    }
}

// What a device receives from a feed that heard the whole run.
std::vector<int16_t> FeedStream(std::size_t block) {
    MelodyRun melody;
    tools::LiveFeed feed;
    melody.pc_.speaker().setChangeListener(
        [&](uint64_t unit, bool sounding, const sim::ToneSegment& segment) { feed.change(unit, sounding, segment); });
    melody.run();
    std::vector<int16_t> stream(MelodyStart + MelodySamples + 1000);
    for (std::size_t at = 0; at < stream.size(); at += block) {
        feed.render(std::span<int16_t>(stream).subspan(at, std::min(block, stream.size() - at)));
    }
    EXPECT_EQ(*feed.sampleOf(13000000), static_cast<int64_t>(tools::LiveFeed::DefaultLead + MelodySamples));
    return stream;
}

std::size_t FirstSound(const std::vector<int16_t>& stream) {
    std::size_t i = 0;
    while (i < stream.size() && stream[i] == 0) ++i;
    return i;
}

TEST(LiveFeed, PlaysTheMelodyAsTheRecordingHasIt) {
    MelodyRun melody;
    melody.run();
    // Blocks of an odd size, as a device may ask for them.
    ExpectRecordingAfterLead(FeedStream(333), tools::RecordSpeaker(melody.pc_.speakerTimeline(), 13000000));
}

TEST(LiveFeed, AChangeThatComesLateStartsAtOnce) {
    tools::LiveFeed feed(0);
    sim::ToneSegment tone{0, 0, 1193};  // 1 kHz, a square wave
    feed.change(0, true, tone);
    std::vector<int16_t> block(4800);
    feed.render(block);
    feed.change(5, false, tone);  // due at sample 2400, which has been played
    feed.render(block);
    const std::size_t settled = tools::BandLimitedSpeaker::KernelLength;
    for (std::size_t i = settled; i < block.size(); ++i) ASSERT_EQ(block[i], 0) << i;
    EXPECT_NE(block[0], 0);
}

// SDL's own variables name the driver: what these tests check is that a
// driver the user names is taken as named, even a stand-in one (SDL's disk
// driver, which writes what the device receives to a file), and that one
// that cannot be opened gives the reason.
class AudioDriverTheUserNames : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = folder_ / "device.raw";
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
        ::setenv("SDL_DISKAUDIODELAY", "0", 1);  // as fast as the samples come
    }
    void TearDown() override {
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
        ::unsetenv("SDL_DISKAUDIODELAY");
    }

    std::vector<int16_t> written() const {
        std::ifstream in(file_, std::ios::binary);
        std::vector<int16_t> samples(std::filesystem::file_size(file_) / sizeof(int16_t));
        in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(int16_t)));
        return samples;
    }

    testing_support::ScratchFolder folder_;
    std::filesystem::path file_;
};

TEST_F(AudioDriverTheUserNames, IsTakenEvenAStandInAndReceivesTheWholeMelody) {
    MelodyRun melody;
    {
        std::string reason;
        auto live = tools::LiveSpeaker::open(reason);
        ASSERT_TRUE(live) << reason;
        live->listenTo(melody.pc_.speaker());
        melody.run();  // every change is queued before the device plays
        live->start();
        live->finish(melody.pc_.clock().now());
    }
    // While paused, SDL hands the device whole buffers of silence.
    const std::vector<int16_t> stream = written();
    const std::vector<int16_t> expected = FeedStream(tools::LiveSpeaker::BufferSamples);
    const std::size_t paused = FirstSound(stream) - FirstSound(expected);
    ASSERT_EQ(paused % tools::LiveSpeaker::BufferSamples, 0u);
    const std::size_t needed = tools::LiveFeed::DefaultLead + MelodySamples + tools::LiveSpeaker::BufferSamples;
    ASSERT_GE(stream.size(), paused + needed);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + static_cast<long>(needed), stream.begin() + static_cast<long>(paused)));
}

TEST(LiveSpeaker, ADriverTheUserNamesThatCannotOpenGivesTheReasonAndPrintsNothing) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ::testing::internal::CaptureStderr();
    std::string reason;
    const auto live = tools::LiveSpeaker::open(reason);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(live);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(printed, "");
}

}  // namespace
