// The trace's last wait, still open when tracing or the machine ends.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "simulated_pc_fixture.h"

namespace {

std::string LastLine(const std::string& text) {
    const std::size_t end = text.find_last_of('\n');
    const std::size_t start = text.find_last_of('\n', end - 1);
    return text.substr(start + 1, end - start - 1);
}

TEST(TraceEnd, AnOpenWaitIsWrittenWhenTheMachineEnds) {
    std::ostringstream trace;
    {
        sim::SimulatedPc pc;
        sim::CurrentPc installed(pc);
        pc.startTrace(trace);
        Tone(880, 2);
        Tone(0, 5);
    }
    EXPECT_EQ(LastLine(trace.str()), "wait 18554 us (clock 69336 us)");
}

// A test may end inside a wait: the fixture's trace stream outlives the
// machine that flushes into it (under AddressSanitizer this would be
// reported as a use after free otherwise).
TEST_F(SimulatedPcTest, MayEndInsideAWait) {
    Tone(880, 2);
    Tone(0, 5);
    EXPECT_EQ(pc_.clock().now(), 69336u);  // 71 ticks of 1/1024 s
}

}  // namespace
