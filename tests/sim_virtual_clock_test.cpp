// The virtual clock's wait listener: what follows the run (a live window)
// hears each wait as it begins, while the clock still reads the time
// before it.
#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
