// Tone: the port conversation with the timer and port 61h, and the waits.
#include <gtest/gtest.h>

#include <cstdio>

#include "simulated_pc_fixture.h"

namespace {

std::string Byte(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// The lines one sounding tone, the first of the run, writes to the trace,
// port 61h reading port61 at time 0.
std::vector<std::string> ToneLines(unsigned divisor, unsigned port61, unsigned units) {
    std::vector<std::string> lines = {
        "out 43h B6",
        "out 42h " + Byte(divisor),
        "out 42h " + Byte(divisor >> 8),
        "in  61h " + Byte(port61),
        "out 61h " + Byte(port61 | 3),
    };
    for (const std::string& line : DelayLines(units)) lines.push_back(line);
    lines.push_back("out 61h " + Byte(port61));
    return lines;
}

using ToneTest = SimulatedPcTest;

// Port 61h reads 20h at time 0: bits 0-3 clear, the refresh toggle low,
// counter 2's output high while its gate is closed.
TEST_F(ToneTest, OneToneProgramsTheTimerAndGatesTheSpeaker) {
    Tone(523, 100);
    EXPECT_EQ(traceLines(), ToneLines(2544, 0x20, 100));
    const auto timeline = pc_.speakerTimeline();
    ASSERT_EQ(timeline.size(), 1u);
    EXPECT_EQ(timeline[0].start, 0u);
    EXPECT_EQ(timeline[0].end, 1000000u);
    EXPECT_EQ(timeline[0].count, 2544u);
    // At 1 s: the gate closed again, and the refresh toggle high (request 66,287).
    EXPECT_EQ(pc_.speaker().readPort61(pc_.clock().now()), 0x30);
}

struct DivisorCase {
    Word frequency;
    unsigned divisor;
};

class ToneDivisor : public ToneTest, public ::testing::WithParamInterface<DivisorCase> {};

TEST_P(ToneDivisor, IsTheQuotientOfTheProgramsDividend) {
    Tone(GetParam().frequency, 1);
    EXPECT_EQ(traceLines(), ToneLines(GetParam().divisor, 0x20, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToneDivisor,
    ::testing::Values(DivisorCase{10, 63380}, DivisorCase{-5, 63380},
                      DivisorCase{static_cast<Word>(40000), 63380}, DivisorCase{1, 63380},
                      DivisorCase{21, 63380}, DivisorCase{22, 60500}, DivisorCase{523, 2544},
                      DivisorCase{587, 2267}, DivisorCase{659, 2019}, DivisorCase{698, 1906},
                      DivisorCase{784, 1697}, DivisorCase{880, 1512}, DivisorCase{988, 1347},
                      DivisorCase{1046, 1272}, DivisorCase{32767, 40}));

TEST_F(ToneTest, DurationZeroDoesNothingAtAll) {
    Tone(440, 0);
    Tone(0, 0);
    Tone(-1, 0);
    EXPECT_TRUE(traceLines().empty());
    EXPECT_EQ(pc_.clock().now(), 0u);
}

TEST_F(ToneTest, FrequencyZeroOnlyWaits) {
    Tone(0, 100);
    EXPECT_EQ(traceLines(), DelayLines(100));
    EXPECT_TRUE(pc_.speakerTimeline().empty());
}

TEST_F(ToneTest, WaitsInWholeTicksOfTheRealTimeClock) {
    Tone(0, 100);
    const auto lines = traceLines();
    ASSERT_EQ(lines.size(), 64u);  // 1,024 ticks: 32 calls of 32
    EXPECT_EQ(lines.front(), "int 15h AX=8600 BX=0000 CX=0000 DX=79FF -> AX=8600 BX=0000 CX=0000 DX=79FF");
    EXPECT_EQ(lines[1], "wait 31250 us (clock 31250 us)");
    EXPECT_EQ(lines.back(), "wait 31250 us (clock 1000000 us)");
}

TEST_F(ToneTest, DurationIsCountedUnsignedAndKeepsTimeToATick) {
    Tone(0, -1);
    // 65,535 units are 671,078.4 ticks: 671,078 of them.
    EXPECT_EQ(pc_.clock().now(), 655349610u);
    const auto waits = traceLines("int 15h");
    ASSERT_EQ(waits.size(), 20972u);  // 20,971 calls of 32 ticks, then 6
    EXPECT_EQ(waits.front(), DelayLines(100)[0]);
    EXPECT_EQ(waits.back(), "int 15h AX=8600 BX=0000 CX=0000 DX=16DF -> AX=8600 BX=0000 CX=0000 DX=16DF");
}

class ToneWithoutFirmwareWait : public SimulatedPcTest {
protected:
    ToneWithoutFirmwareWait() : SimulatedPcTest(sim::Config{.firmwareWait = false}) {}
};

TEST_F(ToneWithoutFirmwareWait, CountsDownEveryUnitWhenTheFirmwareRefuses) {
    Tone(0, 250);
    EXPECT_EQ(traceLines(), (std::vector<std::string>{
                                "int 15h AX=8600 BX=0000 CX=0000 DX=79FF -> AX=8600 BX=0000 CX=0000 DX=79FF "
                                "(refused: carry set)",
                                "count-down 250 units (clock 2500000 us)",
                            }));
    EXPECT_EQ(pc_.clock().now(), 2500000u);
}

class ToneWithSpeakerBitsSet : public SimulatedPcTest {
protected:
    ToneWithSpeakerBitsSet() : SimulatedPcTest(sim::Config{.port61AtStart = 0x33}) {}
};

// The gate open from the start: counter 2 counts from its load at time 0,
// and its output is high at the read (tick 0) and after the tone, at
// 19,532 us (tick 23,305: 625 into a period of 1,512), with the refresh
// toggle low (request 1,294).
TEST_F(ToneWithSpeakerBitsSet, PutsBackWhatItFound) {
    Tone(880, 2);
    EXPECT_EQ(traceLines(), ToneLines(1512, 0x23, 2));
    EXPECT_EQ(pc_.speaker().readPort61(pc_.clock().now()), 0x23);
}

}  // namespace
