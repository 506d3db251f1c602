// The scale melody: seventeen tones and their timeline on the speaker.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "melody_expectations.h"
#include "simulated_pc_fixture.h"

namespace {

using MelodyTest = SimulatedPcTest;

// Divisors are recovered from the port trace: each reaches port 42h as two writes, low byte first,
// so sixteen tones leave 32 lines. The count is asserted first because the loop takes lines in
// pairs and reads i + 1.
TEST_F(MelodyTest, ProgramsSixteenDivisorsInScaleOrder) {
    ScaleMelody();
    std::vector<uint32_t> divisors;
    const auto lines = traceLines("out 42h ");
    ASSERT_EQ(lines.size(), 32u);
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        const unsigned low = std::stoul(lines[i].substr(8), nullptr, 16);
        const unsigned high = std::stoul(lines[i + 1].substr(8), nullptr, 16);
        // Lines ending in E8 and 05 would give 05h << 8 | E8h = 1512.
        divisors.push_back(high << 8 | low);
    }
    std::vector<uint32_t> expected;
    for (const melody::Stretch& tone : melody::ExpectedTones()) expected.push_back(tone.divisor);
    EXPECT_EQ(divisors, expected);

    const auto waits = traceLines("wait ");
    ASSERT_EQ(waits.size(), 416u);  // 32 calls a second
    // Index 287 is the 288th wait, and 288 * 31250 us = 9,000,000 us: the clock shown is the one
    // after the wait.
    EXPECT_EQ(waits[8 * 32 + 31], "wait 31250 us (clock 9000000 us)");  // the rest's last
    EXPECT_EQ(waits.back(), "wait 31250 us (clock 13000000 us)");
}

TEST_F(MelodyTest, TimelineIsSixteenTonesWithOneRest) {
    ScaleMelody();
    // The equality is exact, so anything besides the delays that moved the clock would fail here.
    EXPECT_EQ(pc_.clock().now(), melody::TotalUnits * pc::MicrosecondsPerDelayUnit);
    const auto timeline = pc_.speakerTimeline();
    const auto expected = melody::ExpectedTones();
    ASSERT_EQ(timeline.size(), expected.size());
    for (std::size_t i = 0; i < timeline.size(); ++i) {
        EXPECT_EQ(timeline[i].start, expected[i].startUnit * pc::MicrosecondsPerDelayUnit) << "tone " << i;
        EXPECT_EQ(timeline[i].length(), expected[i].units * pc::MicrosecondsPerDelayUnit) << "tone " << i;
        EXPECT_EQ(timeline[i].count, expected[i].divisor) << "tone " << i;
        // Pitch follows from the timer's 1,193,182 Hz input divided by the divisor; 1512, for
        // example, would sound at about 789.1 Hz.
        EXPECT_DOUBLE_EQ(timeline[i].hertz(), 1193182.0 / expected[i].divisor);
    }
    // At 13 s: bits 0-3 put back clear, the refresh toggle low (request
    // 861,742), counter 2's output high with its gate closed.
    EXPECT_EQ(pc_.speaker().readPort61(pc_.clock().now()), 0x20);
}

TEST_F(MelodyTest, WritesNothingToTheConsole) {
    ScaleMelody();
    EXPECT_TRUE(console().empty());
    // An empty console alone would miss calls that print nothing, such as a mode change.
    EXPECT_TRUE(traceLines("int 10h").empty());
    EXPECT_TRUE(traceLines("int 21h").empty());
}

}  // namespace
