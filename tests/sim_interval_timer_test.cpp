// Timer counter 2: command byte, count loading, its output in each counting
// mode as the gate drives it, and the speaker timeline.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/devices/speaker.h"

namespace {

using pc::CountingMode;
using sim::IntervalTimerCounter2;
using sim::Speaker;
using sim::SpeakerTimeline;

TEST(IntervalTimer, LowThenHighLoadsTheCount) {
    IntervalTimerCounter2 timer;
    timer.writeCommand(0xB6, 0);
    timer.writeData(0xF0, 0);
    EXPECT_FALSE(timer.loaded());
    timer.writeData(0x09, 0);
    EXPECT_TRUE(timer.loaded());
    EXPECT_EQ(timer.effectiveCount(), 2544u);
    EXPECT_EQ(timer.countingMode(), CountingMode::SquareWave);
}

TEST(IntervalTimer, CountZeroMeans65536) {
    IntervalTimerCounter2 timer;
    timer.writeCommand(0xB6, 0);
    timer.writeData(0, 0);
    timer.writeData(0, 0);
    EXPECT_EQ(timer.effectiveCount(), 65536u);
}

TEST(IntervalTimer, SingleByteAccessModesAndBcd) {
    IntervalTimerCounter2 timer;
    timer.writeCommand(0x96, 0);  // counter 2, low byte only
    timer.writeData(0x34, 0);
    EXPECT_EQ(timer.effectiveCount(), 0x34u);
    timer.writeCommand(0xA6, 0);  // high byte only
    timer.writeData(0x12, 0);
    EXPECT_EQ(timer.effectiveCount(), 0x1200u);
    timer.writeCommand(0xB7, 0);  // BCD
    timer.writeData(0x00, 0);
    timer.writeData(0x25, 0);
    EXPECT_EQ(timer.effectiveCount(), 2500u);
}

TEST(IntervalTimer, CommandsForOtherCountersAreIgnored) {
    IntervalTimerCounter2 timer;
    timer.writeCommand(0xB6, 0);
    timer.writeData(0x10, 0);
    timer.writeData(0x00, 0);
    timer.writeCommand(0x36, 0);  // counter 0
    timer.writeCommand(0x80, 0);  // counter 2 latch
    EXPECT_TRUE(timer.loaded());
    EXPECT_EQ(timer.effectiveCount(), 16u);
}

// The command's mode field has eight values for six modes.
TEST(IntervalTimer, ModeFieldsSixAndSevenAreModesTwoAndThree) {
    const std::vector<std::pair<uint8_t, CountingMode>> commands = {
        {0xB0, CountingMode::InterruptOnTerminalCount}, {0xB2, CountingMode::HardwareOneShot},
        {0xB4, CountingMode::RateGenerator},            {0xB6, CountingMode::SquareWave},
        {0xB8, CountingMode::SoftwareStrobe},           {0xBA, CountingMode::HardwareStrobe},
        {0xBC, CountingMode::RateGenerator},            {0xBE, CountingMode::SquareWave},
    };
    for (const auto& [command, mode] : commands) {
        IntervalTimerCounter2 timer;
        timer.writeCommand(command, 0);
        EXPECT_EQ(timer.countingMode(), mode) << int{command};
    }
}

TEST(IntervalTimer, TheDemonstrationsCommandIsBuiltFromItsFields) {
    EXPECT_EQ(pc::TimerCounter2SquareWave, 0xB6);
    EXPECT_EQ(pc::TimerCounterOf(0xB6), 2);
    EXPECT_EQ(pc::TimerAccessOf(0xB6), pc::TimerAccess::LowThenHigh);
    EXPECT_FALSE(pc::TimerBcdOf(0xB6));
}

// The input clock's ticks in so many microseconds, rounded down: 1,193,182
// a second, exact up to the clock's limit of 2^53 us.
TEST(IntervalTimer, TicksAreCountedExactlyAtAnyTime) {
    EXPECT_EQ(sim::TimerTicksIn(0), 0u);
    EXPECT_EQ(sim::TimerTicksIn(83), 99u);
    EXPECT_EQ(sim::TimerTicksIn(84), 100u);
    EXPECT_EQ(sim::TimerTicksIn(1000000), 1193182u);
    EXPECT_EQ(sim::TimerTicksIn(9007199254740992), 10747228021170366u);
}

// A counter programmed at time 0 with its gate as given there, and its
// output at later times (in microseconds; a tick is 0.838 us).
struct OutputCase {
    const char* name;
    uint8_t command;
    uint16_t count;
    bool gateAtLoad;
    std::optional<uint64_t> gateRisesAt;
    std::vector<std::pair<uint64_t, bool>> outputs;
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

class CounterOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(CounterOutput, FollowsTheModeFromWhenTheCountBegan) {
    const OutputCase& c = GetParam();
    IntervalTimerCounter2 timer;
    timer.setGate(c.gateAtLoad, 0);
    timer.writeCommand(c.command, 0);
    timer.writeData(static_cast<uint8_t>(c.count & 0xFF), 0);
    timer.writeData(static_cast<uint8_t>(c.count >> 8), 0);
    for (const auto& [time, high] : c.outputs) {
        if (c.gateRisesAt && time >= *c.gateRisesAt) timer.setGate(true, *c.gateRisesAt);
        EXPECT_EQ(timer.output(time), high) << "at " << time << " us";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CounterOutput,
    ::testing::Values(
        // Mode 0: low from the command; high at tick 100 (84 us) and after.
        OutputCase{"Mode0RisesAtTerminalCount", 0xB0, 100, true, {},
                   {{0, false}, {83, false}, {84, true}, {1000000, true}}},
        OutputCase{"Mode0CountsOnlyOnceTheGateRises", 0xB0, 100, false, 1000,
                   {{500, false}, {1000, false}, {1083, false}, {1084, true}}},
        // Mode 2 with 10: low for tick 9 of every 10 (at 8 us and 16 us).
        OutputCase{"Mode2IsLowForTheLastTickOfEachCount", 0xB4, 10, true, {},
                   {{0, true}, {7, true}, {8, false}, {9, true}, {16, false}, {17, true}}},
        OutputCase{"Mode6IsMode2", 0xBC, 10, true, {}, {{7, true}, {8, false}, {9, true}}},
        // Mode 3 with 5: high for ticks 0-2, low for 3 and 4.
        OutputCase{"Mode3IsHighForTheFirstHalfRoundedUp", 0xB6, 5, true, {},
                   {{0, true}, {2, true}, {3, false}, {4, false}, {5, true}}},
        OutputCase{"Mode7IsMode3", 0xBE, 5, true, {}, {{2, true}, {3, false}, {5, true}}},
        OutputCase{"Mode3WithTheGateLowIsHighAndStartsAtTheRise", 0xB6, 5, false, 100,
                   {{50, true}, {99, true}, {102, true}, {103, false}, {105, true}, {107, false}}},
        // BCD 0010h is ten ticks, as in mode 2 above.
        OutputCase{"BcdCount", 0xB5, 0x0010, true, {}, {{7, true}, {8, false}, {9, true}}},
        // Mode 4: low for tick 10 alone.
        OutputCase{"Mode4StrobesOnce", 0xB8, 10, true, {}, {{8, true}, {9, false}, {10, true}, {100000, true}}},
        // Modes 1 and 5 wait for the gate's rise, here at 100 us.
        OutputCase{"Mode1IsLowForTheCountAfterTheGateRises", 0xB2, 10, false, 100,
                   {{50, true}, {100, false}, {108, false}, {109, true}}},
        OutputCase{"Mode5StrobesOnceAfterTheGateRises", 0xBA, 10, false, 100,
                   {{50, true}, {108, true}, {109, false}, {110, true}}}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

// Counter 2 at 0.1 ms a half period (mode 3, 239 ticks: high for 120, low
// for 119), as the speaker hears it.
IntervalTimerCounter2 SquareWaveOf239() {
    IntervalTimerCounter2 timer;
    timer.setGate(true, 0);
    timer.writeCommand(0xB6, 0);
    timer.writeData(239, 0);
    timer.writeData(0, 0);
    return timer;
}

TEST(IntervalTimer, GateLowHoldsTheSquareWavesOutputHigh) {
    IntervalTimerCounter2 timer = SquareWaveOf239();
    EXPECT_FALSE(timer.output(150));  // tick 178: the low half
    timer.setGate(false, 150);
    EXPECT_TRUE(timer.output(150));
    EXPECT_TRUE(timer.output(5000000));
    timer.setGate(true, 5000000);  // starts the count again, high
    EXPECT_TRUE(timer.output(5000100));  // tick 119
    EXPECT_FALSE(timer.output(5000101));  // tick 120
}

TEST(IntervalTimer, AGateLowHoldsMode0sCountWhereItWas) {
    IntervalTimerCounter2 timer;
    timer.setGate(true, 0);
    timer.writeCommand(0xB0, 0);
    timer.writeData(100, 0);
    timer.writeData(0, 0);
    timer.setGate(false, 40);  // 47 ticks counted
    EXPECT_FALSE(timer.output(900));
    timer.setGate(true, 1040);  // 53 to go: 44.4 us
    EXPECT_FALSE(timer.output(1084));
    EXPECT_TRUE(timer.output(1085));
}

TEST(IntervalTimer, Mode0sCommandAndFirstByteTakeTheOutputLow) {
    IntervalTimerCounter2 timer = SquareWaveOf239();
    EXPECT_TRUE(timer.output(10));
    timer.writeCommand(0xB0, 0);
    EXPECT_FALSE(timer.output(10));  // no count yet
    timer.writeData(10, 10);
    timer.writeData(0, 10);
    EXPECT_TRUE(timer.output(20));  // tick 11 of 10
    timer.writeData(10, 30);  // the first byte of a new count stops the counter
    EXPECT_FALSE(timer.output(100));
    timer.writeData(0, 100);
    EXPECT_FALSE(timer.output(108));
    EXPECT_TRUE(timer.output(109));
}

// A new count starts counting when written, from the high half.
TEST(IntervalTimer, ANewCountStartsAtOnce) {
    IntervalTimerCounter2 timer = SquareWaveOf239();
    EXPECT_FALSE(timer.output(150));
    timer.writeData(239, 150);
    timer.writeData(0, 150);
    EXPECT_TRUE(timer.output(150));
    EXPECT_TRUE(timer.output(250));  // tick 119
    EXPECT_FALSE(timer.output(251));
}

TEST(Speaker, SoundsOnlyWithGateAndDataAndACount) {
    Speaker speaker(0x30);
    SpeakerTimeline kept(speaker);
    speaker.writePort61(0x33, 0);  // no count loaded yet
    EXPECT_FALSE(speaker.sounding());
    speaker.writeTimerCommand(0xB6, 1);
    speaker.writeTimerData(0xA9, 2);
    speaker.writeTimerData(0x04, 3);  // 1193 ticks: about 1000 Hz
    EXPECT_TRUE(speaker.sounding());
    speaker.writePort61(0x31, 10);  // data bit off
    speaker.writePort61(0x33, 20);
    speaker.writePort61(0x30, 25);

    const auto timeline = kept.upTo(30);
    ASSERT_EQ(timeline.size(), 2u);
    EXPECT_EQ(timeline[0].start, 3u);
    EXPECT_EQ(timeline[0].end, 10u);
    EXPECT_EQ(timeline[1].start, 20u);
    EXPECT_EQ(timeline[1].end, 25u);
    EXPECT_DOUBLE_EQ(timeline[1].hertz(), 1193182.0 / 1193);
}

TEST(Speaker, ANewCountStartsANewStretchAndOpenOnesAreCutAtNow) {
    Speaker speaker(0x30);
    SpeakerTimeline kept(speaker);
    speaker.writeTimerCommand(0xB6, 0);
    speaker.writeTimerData(0x00, 0);
    speaker.writeTimerData(0x10, 0);
    speaker.writePort61(0x03, 0);
    speaker.writeTimerData(0x00, 4);
    speaker.writeTimerData(0x20, 4);
    const auto timeline = kept.upTo(9);
    ASSERT_EQ(timeline.size(), 2u);
    EXPECT_EQ(timeline[0].count, 0x1000u);
    EXPECT_EQ(timeline[0].length(), 4u);
    EXPECT_EQ(timeline[1].count, 0x2000u);
    EXPECT_EQ(timeline[1].length(), 5u);
}

}  // namespace
