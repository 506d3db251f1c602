// The interval timer's running counts, the latch and the access order of
// reads, counter 0 as the BIOS leaves it, and the tick it raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/devices/interval_timer.h"
#include "simulated_pc_fixture.h"

namespace {

using sim::TimerCounter;

// The count a counter holds after so many microseconds, with its gate high.
struct CountCase {
    const char* name;
    uint8_t command;  // counter 0, low then high
    uint16_t count;
    uint64_t at;  // microseconds after the count was written
    uint16_t expected;
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class RunningCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(RunningCount, FollowsTheClock) {
    const CountCase& c = GetParam();
    TimerCounter counter(0);
    counter.setGate(true, 0);
    counter.writeCommand(c.command, 0);
    counter.writeData(static_cast<uint8_t>(c.count & 0xFF), 0);
    counter.writeData(static_cast<uint8_t>(c.count >> 8), 0);
    EXPECT_EQ(counter.runningCount(c.at), c.expected);
}

// 1000 us are 1,193 ticks of the input clock; 1 us is 1 tick.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunningCount,
    ::testing::Values(CountCase{"Mode0CountsDownByOne", 0x30, 5000, 1000, 5000 - 1193},
                      CountCase{"Mode0GoesOnPastZero", 0x30, 1000, 1000, 0xFFFF - 192},
                      CountCase{"Mode2ReloadsAtOne", 0x34, 1000, 1000, 1000 - 193},
                      CountCase{"Mode3CountsByTwo", 0x36, 10000, 1000, 10000 - 2 * 1193},
                      CountCase{"Mode3StartsEachHalfAgain", 0x36, 2000, 1000, 2000 - 2 * 193},
                      // 65536: 2 x 1193 below it, in 16 bits
                      CountCase{"Mode3WithCountZero", 0x36, 0, 1000, 65536 - 2 * 1193},
                      // 7: high for 4 ticks (7, 6, 4, 2), low for 3 (7, 4, 2)
                      CountCase{"Mode3OddCountFirstTick", 0x36, 7, 1, 6},
                      CountCase{"Mode3OddCountLowHalf", 0x36, 7, 5, 4},
                      CountCase{"BcdCountsInDecimal", 0x31, 0x1000, 1, 0x0999}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST(TimerLatch, HoldsTheCountUntilReadInTheAccessOrder) {
    TimerCounter counter(0);
    counter.setGate(true, 0);
    counter.writeCommand(0x30, 0);  // mode 0, low then high
    counter.writeData(0x34, 0);
    counter.writeData(0x12, 0);
    counter.writeCommand(0x00, 1000);  // latch: 1234h - 1193 = 0D8Bh
    counter.writeCommand(0x00, 2000);  // a second latch changes nothing until it is read
    EXPECT_EQ(counter.readData(3000), 0x8B);
    EXPECT_EQ(counter.readData(3000), 0x0D);
    EXPECT_EQ(counter.readData(3000), 0x39);  // running again: 1234h - 3579 = 0439h, low byte
}

TEST(TimerLatch, OneByteAccessReadsTheByteItNames) {
    TimerCounter counter(2);
    counter.setGate(true, 0);
    counter.writeCommand(0xA4, 0);  // counter 2, high byte only, mode 2
    counter.writeData(0x30, 0);     // 3000h
    counter.writeCommand(0x80, 2000);
    EXPECT_EQ(counter.readData(2000), (0x3000 - 2386) >> 8);
}

// Counter 0 as the BIOS leaves it: mode 3, count 0, read through port 40h;
// its IRQ 0 every 65,536 ticks, and at the rate a program gives it.
class SystemTick : public SimulatedPcTest {};

TEST_F(SystemTick, CounterZeroRunsInModeThreeFromZero) {
    pc_.clock().advance(1000);
    pc_.outPort(0x43, 0x00);
    const int low = pc_.inPort(0x40);
    const int high = pc_.inPort(0x40);
    EXPECT_EQ(high << 8 | low, 65536 - 2 * 1193);
}

TEST_F(SystemTick, RaisesIrq0At18Point2Hertz) {
    EXPECT_FALSE(pc_.pendingInterrupt());
    pc_.clock().advance(54925);
    EXPECT_FALSE(pc_.pendingInterrupt());
    pc_.clock().advance(1);
    EXPECT_EQ(pc_.pendingInterrupt(), 0x08);
    EXPECT_EQ(pc_.acknowledgeInterrupt(), 0x08);
    EXPECT_FALSE(pc_.pendingInterrupt());  // in service until the end of interrupt
    pc_.clock().advance(54926);
    EXPECT_FALSE(pc_.pendingInterrupt());
    pc_.endOfInterrupt();
    EXPECT_EQ(pc_.pendingInterrupt(), 0x08);
}

TEST_F(SystemTick, ReprogrammedTicksComeAtTheNewRate) {
    pc_.outPort(0x43, 0x34);  // mode 2
    pc_.outPort(0x40, 0xA9);  // 1193: a millisecond
    pc_.outPort(0x40, 0x04);
    pc_.clock().advance(999);
    EXPECT_FALSE(pc_.pendingInterrupt());
    pc_.clock().advance(1);
    EXPECT_EQ(pc_.pendingInterrupt(), 0x08);
}

// Counter 2, latched through port 43h and read through 42h, gives its
// running count, as DOSBox, SeaBIOS and Bochs do; the speaker's wave is
// the same as before.
TEST_F(SystemTick, CounterTwoReadsItsRunningCount) {
    pc_.outPort(0x61, 0x01);  // the gate open
    pc_.outPort(0x43, 0xB6);
    pc_.outPort(0x42, 0x00);
    pc_.outPort(0x42, 0x10);  // 1000h, 4096
    pc_.clock().advance(1000);
    pc_.outPort(0x43, 0x80);
    const int low = pc_.inPort(0x42);
    const int high = pc_.inPort(0x42);
    EXPECT_EQ(high << 8 | low, 4096 - 2 * 1193);
    EXPECT_EQ(pc_.speaker().timer().effectiveCount(), 4096u);
}

TEST_F(SystemTick, AHaltedProcessorWaitsForTheTick) {
    EXPECT_TRUE(pc_.waitForInterrupt());
    EXPECT_EQ(pc_.clock().now(), 54926u);
    pc_.acknowledgeInterrupt();  // in service, and never ended
    EXPECT_FALSE(pc_.waitForInterrupt());
    EXPECT_EQ(pc_.clock().now(), 54926u);
    pc_.endOfInterrupt();
    pc_.outPort(0x21, 0xFF);  // every line masked
    EXPECT_FALSE(pc_.waitForInterrupt());
    EXPECT_EQ(pc_.clock().now(), 54926u);
}

}  // namespace
