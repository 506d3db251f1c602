// Port 61h as an AT answers it: bits 0-3 as written, bit 4 the refresh
// toggle, bit 5 timer counter 2's output, all from the virtual clock; and a
// real .COM that watches bit 5 across the firmware's waits.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cpu/program_run.h"
#include "platform/ports.h"
#include "platform/sim/simulated_pc.h"

namespace {

using namespace std::string_literals;

// Counter 2 in mode 3 with a count of 0 (65,536 ticks, 18.2 Hz: high and
// low for 27.5 ms each), its gate opened and the speaker data bit clear.
void SquareWaveAt18Hz(sim::SimulatedPc& pc) {
    pc.outPort(pc::TimerCommandPort, 0xB6);
    pc.outPort(pc::TimerCounter2Port, 0x00);
    pc.outPort(pc::TimerCounter2Port, 0x00);
    pc.outPort(pc::SystemControlPortB, 0x01);
}

TEST(Port61, Bit5IsTimer2sOutputAfterEachWaitOf5Ms) {
    sim::SimulatedPc pc;
    SquareWaveAt18Hz(pc);
    std::vector<int> bits;
    for (int read = 0; read < 24; ++read) {
        pc.clock().advance(5000);
        bits.push_back((pc.inPort(pc::SystemControlPortB) & pc::Counter2OutputBit) != 0);
    }
    // At 5 ms to 120 ms: ticks 5,965 to 143,181.
    EXPECT_EQ(bits, (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1}));
}

// The refresh toggle changes every 18 ticks of the timer's clock
// (15.0855 us) from the start, up to the clock's limit.
TEST(Port61, Bit4IsTheRefreshToggle) {
    const std::vector<std::pair<uint64_t, bool>> toggle = {
        {0, false},       // tick 0
        {15, false},      // tick 17
        {16, true},       // tick 19
        {30, true},       // tick 35
        {31, false},      // tick 36
        {1000000, true},  // tick 1,193,182: request 66,287
        {13000000, false},
        {9007199254740967, false},  // 2^53 - 25 us: tick 10,747,228,021,170,336
        {9007199254740992, true},   // the clock's limit
    };
    const sim::Speaker speaker(0x00);
    for (const auto& [time, high] : toggle) {
        EXPECT_EQ((speaker.readPort61(time) & pc::RefreshToggleBit) != 0, high) << "at " << time << " us";
    }
}

// At time 0, with no count loaded, the refresh toggle is low and the
// timer's output high.
TEST(Port61, Bits0To3ReadBackAndWritesToBits4To7ChangeNothing) {
    const std::vector<std::pair<uint8_t, uint8_t>> writtenAndRead = {
        {0x00, 0x20}, {0x0F, 0x2F}, {0xF0, 0x20}, {0x35, 0x25}, {0xCA, 0x2A}, {0xFF, 0x2F},
    };
    for (const auto& [written, read] : writtenAndRead) {
        sim::SimulatedPc pc;
        pc.outPort(pc::SystemControlPortB, written);
        EXPECT_EQ(pc.inPort(pc::SystemControlPortB), read) << "after writing " << int{written};
    }
}

TEST(Port61, StartsWithTheFirmwaresBits0To3) {
    sim::SimulatedPc plain;
    EXPECT_EQ(plain.inPort(pc::SystemControlPortB), 0x20);
    sim::SimulatedPc gated(sim::Config{.port61AtStart = 0x33});
    EXPECT_EQ(gated.inPort(pc::SystemControlPortB), 0x23);
}

// Counter 2 at 18.2 Hz with its gate open, then 24 rounds of the
// firmware's wait for 5,000 us (six ticks of the real-time clock: 5.86 ms)
// and a read of port 61h.
const std::string PollsBit5 =
    "\xB0\xB6"s      // mov al, 0B6h
    "\xE6\x43"s      // out 43h, al
    "\x30\xC0"s      // xor al, al
    "\xE6\x42"s      // out 42h, al
    "\xE6\x42"s      // out 42h, al
    "\xB0\x01"s      // mov al, 1: gate open, speaker data off
    "\xE6\x61"s      // out 61h, al
    "\xBE\x18\x00"s  // mov si, 24
    "\xB4\x86"s      // again: mov ah, 86h
    "\x31\xC9"s      // xor cx, cx
    "\xBA\x88\x13"s  // mov dx, 5000
    "\xCD\x15"s      // int 15h
    "\xE4\x61"s      // in al, 61h
    "\x4E"s          // dec si
    "\x75\xF2"s      // jnz again
    "\xCD\x20"s;     // int 20h

TEST(Port61, AProgramSeesBit5FollowTheClockAcrossTheFirmwaresWaits) {
    sim::SimulatedPc pc;
    std::ostringstream trace;
    pc.startTrace(trace);
    const dos::RunEnd end = dos::RunComProgram(pc, dos::ComImage{{PollsBit5.begin(), PollsBit5.end()}});
    pc.stopTrace();
    EXPECT_EQ(end.status, 0) << end.problem;
    std::vector<std::string> reads;
    std::istringstream lines(trace.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("in  61h ", 0) == 0) reads.push_back(line.substr(8));
    }
    // At 5,860 us to 140,625 us: bit 0 as written, bit 4 the refresh
    // toggle, bit 5 high for 27.5 ms, low for 27.5 ms.
    EXPECT_EQ(reads,
              (std::vector<std::string>{"21", "21", "31", "31", "01", "01", "01", "11", "11", "21", "21", "21",
                                        "31", "31", "01", "01", "01", "11", "31", "21", "21", "21", "31", "11"}));
}

}  // namespace
