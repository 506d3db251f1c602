// Timer counter 2: command byte, count loading and the speaker timeline.
#include <gtest/gtest.h>

#include "platform/sim/speaker.h"

namespace {

using sim::IntervalTimerCounter2;
using sim::Speaker;
using sim::SpeakerTimeline;

TEST(IntervalTimer, LowThenHighLoadsTheCount) {
    IntervalTimerCounter2 timer;
    timer.writeCommand(0xB6);
    timer.writeData(0xF0);
    EXPECT_FALSE(timer.loaded());
    timer.writeData(0x09);
    EXPECT_TRUE(timer.loaded());
    EXPECT_EQ(timer.effectiveCount(), 2544u);
    EXPECT_EQ(timer.countingMode(), 3);
}

TEST(IntervalTimer, CountZeroMeans65536) {
    IntervalTimerCounter2 timer;
    timer.writeCommand(0xB6);
    timer.writeData(0);
    timer.writeData(0);
    EXPECT_EQ(timer.effectiveCount(), 65536u);
}

TEST(IntervalTimer, SingleByteAccessModesAndBcd) {
    IntervalTimerCounter2 timer;
    timer.writeCommand(0x96);  // counter 2, low byte only
    timer.writeData(0x34);
    EXPECT_EQ(timer.effectiveCount(), 0x34u);
    timer.writeCommand(0xA6);  // high byte only
    timer.writeData(0x12);
    EXPECT_EQ(timer.effectiveCount(), 0x1200u);
    timer.writeCommand(0xB7);  // BCD
    timer.writeData(0x00);
    timer.writeData(0x25);
    EXPECT_EQ(timer.effectiveCount(), 2500u);
}

TEST(IntervalTimer, CommandsForOtherCountersAreIgnored) {
    IntervalTimerCounter2 timer;
    timer.writeCommand(0xB6);
    timer.writeData(0x10);
    timer.writeData(0x00);
    timer.writeCommand(0x36);  // counter 0
    timer.writeCommand(0x80);  // counter 2 latch
    EXPECT_TRUE(timer.loaded());
    EXPECT_EQ(timer.effectiveCount(), 16u);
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
