// The scale melody: seventeen tones and their timeline on the speaker.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "simulated_pc_fixture.h"

namespace {

const unsigned Divisors[] = {2544, 2267, 2019, 1906, 1697, 1512, 1347, 1272};

using MelodyTest = SimulatedPcTest;

TEST_F(MelodyTest, ProgramsSixteenDivisorsInScaleOrder) {
    ScaleMelody();
    std::vector<unsigned> divisors;
    const auto lines = traceLines("out 42h ");
    ASSERT_EQ(lines.size(), 32u);
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        const unsigned low = std::stoul(lines[i].substr(8), nullptr, 16);
        const unsigned high = std::stoul(lines[i + 1].substr(8), nullptr, 16);
        divisors.push_back(high << 8 | low);
    }
    std::vector<unsigned> expected(std::begin(Divisors), std::end(Divisors));
    expected.insert(expected.end(), std::rbegin(Divisors), std::rend(Divisors));
    EXPECT_EQ(divisors, expected);

    const auto waits = traceLines("wait ");
    ASSERT_EQ(waits.size(), 416u);  // 32 calls a second
    EXPECT_EQ(waits[8 * 32 + 31], "wait 31250 us (clock 9000000 us)");  // the rest's last
    EXPECT_EQ(waits.back(), "wait 31250 us (clock 13000000 us)");
}

TEST_F(MelodyTest, TimelineIsSixteenTonesWithOneRest) {
    ScaleMelody();
    EXPECT_EQ(pc_.clock().now(), 13000000u);
    const auto timeline = pc_.speakerTimeline();
    ASSERT_EQ(timeline.size(), 16u);
    uint64_t expectedStart = 0;
    for (std::size_t i = 0; i < timeline.size(); ++i) {
        const bool rising = i < 8;
        const unsigned divisor = rising ? Divisors[i] : Divisors[15 - i];
        const uint64_t length = rising ? 1000000 : 500000;
        if (i == 8) expectedStart += 1000000;  // the rest
        EXPECT_EQ(timeline[i].start, expectedStart) << "tone " << i;
        EXPECT_EQ(timeline[i].length(), length) << "tone " << i;
        EXPECT_EQ(timeline[i].count, divisor) << "tone " << i;
        EXPECT_DOUBLE_EQ(timeline[i].hertz(), 1193182.0 / divisor);
        expectedStart += length;
    }
    EXPECT_EQ(pc_.speaker().readPort61(), 0x30);
}

TEST_F(MelodyTest, WritesNothingToTheConsole) {
    ScaleMelody();
    EXPECT_TRUE(console().empty());
    EXPECT_TRUE(traceLines("int 10h").empty());
    EXPECT_TRUE(traceLines("int 21h").empty());
}

}  // namespace
