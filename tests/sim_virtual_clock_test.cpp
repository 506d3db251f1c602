// The virtual clock's wait listener: what follows the run (a live window)
// hears each wait as it begins, while the clock still reads the time
// before it. And its limit: a wait past it stops the clock there and ends
// the run, whatever its length.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/firmware.h"
#include "platform/sim/simulated_pc.h"
#include "platform/sim/virtual_clock.h"

namespace {

TEST(VirtualClockWaitListener, HearsEachWaitBeforeTimeMovesOn) {
    sim::VirtualClock clock(sim::Pacing::None);
    std::vector<uint64_t> heard;
    clock.setWaitListener([&] { heard.push_back(clock.now()); });
    const uint64_t beforeFirst = clock.now();
    clock.advance(10000);
    const uint64_t beforeSecond = clock.now();
    clock.advance(10000);
    EXPECT_LT(beforeFirst, beforeSecond);
    EXPECT_EQ(heard, (std::vector<uint64_t>{beforeFirst, beforeSecond}));

    clock.setWaitListener(nullptr);
    clock.advance(10000);
    EXPECT_EQ(heard.size(), 2u);
}

using sim::VirtualClock;

constexpr uint64_t Limit = VirtualClock::Limit;

struct Advance {
    const char* name;
    uint64_t before;  // where the clock stands first
    uint64_t by;
    uint64_t after;
    bool limitReached;
};

void PrintTo(const Advance& advance, std::ostream* out) { *out << advance.name; }

class ClockAdvances : public ::testing::TestWithParam<Advance> {};

TEST_P(ClockAdvances, StopAtTheLimitAndSayWhenTheyPassIt) {
    const Advance& advance = GetParam();
    VirtualClock clock(sim::Pacing::None);
    clock.advance(advance.before);
    if (advance.limitReached) {
        EXPECT_THROW(clock.advance(advance.by), sim::ClockLimitReached);
    } else {
        EXPECT_NO_THROW(clock.advance(advance.by));
    }
    EXPECT_EQ(clock.now(), advance.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockAdvances,
    ::testing::Values(Advance{"Ordinary", 1000, 31250, 32250, false},
                      Advance{"UpToTheLimitExactly", Limit - 5, 5, Limit, false},
                      Advance{"OneMicrosecondPast", Limit - 5, 6, Limit, true},
                      Advance{"NothingAtTheLimit", Limit, 0, Limit, false},
                      Advance{"AnyMoreAtTheLimit", Limit, 1, Limit, true},
                      Advance{"TheLargestAdvanceFromNearTheLimit", Limit - 1, UINT64_MAX, Limit, true},
                      Advance{"TheLargestAdvanceFromTheStart", 0, UINT64_MAX, Limit, true}));

TEST(ClockLimit, IsNamedInMicroseconds) {
    EXPECT_EQ(Limit, 9007199254740992u);  // 2^53: about 285 years
    EXPECT_STREQ(sim::ClockLimitReached().what(),
                 "the simulated PC's clock reached its limit (9007199254740992 us)");
}

// The firmware's wait that passes the limit is traced as far as it went.
TEST(ClockLimit, TheLastWaitEndsAtTheLimitInTheTrace) {
    sim::SimulatedPc pc;
    std::ostringstream trace;
    pc.clock().advance(Limit - 1000);
    pc.startTrace(trace);
    pc::Registers regs;
    regs.ax = 0x8600;
    regs.cx = 0xFFFF;
    regs.dx = 0xFFFF;
    EXPECT_THROW(pc.interrupt(pc::SystemServicesInterruptNumber, regs), sim::ClockLimitReached);
    pc.stopTrace();
    EXPECT_EQ(trace.str(),
              "int 15h AX=8600 BX=0000 CX=FFFF DX=FFFF -> AX=8600 BX=0000 CX=FFFF DX=FFFF\n"
              "wait 1000 us (clock 9007199254740992 us)\n");
    EXPECT_EQ(pc.clock().now(), Limit);
}

}  // namespace
