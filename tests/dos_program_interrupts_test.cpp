// Small programs on the processor against the PC's interrupt path: int n
// through the vector table, a changed vector and a handler that chains to
// the firmware's, the timer's tick with int 1Ch and the data area's count,
// the interrupt flag, hlt, and keys from the key script through IRQ 1.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/program_run.h"
#include "cpu/run_end.h"
#include "platform/sim/console_sink.h"
#include "platform/sim/devices/key_script.h"
#include "platform/sim/simulated_pc.h"

namespace {

using namespace std::string_literals;

constexpr uint32_t ProgramBase = 0x10000;  // segment 1000h
// The clock when the timer's third tick comes: 3 x 65,536 ticks of
// 1,193,182 Hz, at the next whole microsecond.
constexpr uint64_t ThirdTick = 164777;
constexpr uint64_t FirstTick = 54926;

struct InterruptCase {
    const char* name;
    std::string code;  // at 1000:0100
    std::string keys;  // a key script, or none
    int status;
    std::optional<std::pair<uint32_t, uint8_t>> byte;  // a byte of memory at the end, at a linear address
    uint64_t clockAtLeast = 0;
};

void PrintTo(const InterruptCase& c, std::ostream* out) { *out << c.name; }

class Interrupts : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(Interrupts, AnswerAsOnAPc) {
    const InterruptCase& c = GetParam();
    sim::SimulatedPc pc(sim::Config{.instructionTime = sim::InstructionTime{}});  // as pcsim runs programs
    std::optional<sim::KeyScript> keys;
    if (!c.keys.empty()) {
        keys.emplace(std::get<std::vector<sim::TimedScanCode>>(sim::ParseKeyScript(c.keys)));
        pc.addKeySource(*keys);
    }
    const dos::RunEnd end = dos::RunComProgram(pc, dos::ComImage{{c.code.begin(), c.code.end()}});
    EXPECT_EQ(end.problem, "");
    EXPECT_EQ(end.status, c.status);
    if (c.byte) {
        EXPECT_EQ(pc.memory().bytes()[c.byte->first], c.byte->second);
    }
    EXPECT_GE(pc.clock().now(), c.clockAtLeast);
    EXPECT_LT(pc.clock().now(), c.clockAtLeast + 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Interrupts,
    ::testing::Values(
        // Vector 80h set at 0000:0200 to a handler at 116h (mov al, 42h;
        // iret); int 80h; exit with AL.
        InterruptCase{"IntNGoesThroughTheVectorTable",
                      "\x31\xC0\x8E\xC0\x26\xC7\x06\x00\x02\x16\x01\x26\x8C\x0E\x02\x02"
                      "\xCD\x80\xB4\x4C\xCD\x21\xB0\x42\xCF"s,
                      "", 0x42},
        // int 21h 35h and 25h put a handler of int 10h at 120h, which
        // counts at 134h and jumps on to the old vector; int 10h function
        // 0Fh then answers mode 3, the start mode, which the program exits with.
        InterruptCase{"AHandlerThatChainsReachesTheFirmware",
                      "\xB8\x10\x35\xCD\x21\x89\x1E\x30\x01\x8C\x06\x32\x01\xBA\x20\x01\xB8\x10\x25\xCD\x21"
                      "\xB4\x0F\xCD\x10\xB4\x4C\xCD\x21\x90\x90\x90"
                      "\x2E\xFE\x06\x34\x01\x2E\xFF\x2E\x30\x01\x90\x90\x90\x90\x90\x90"
                      "\x00\x00\x00\x00\x00"s,
                      "", 3, std::pair<uint32_t, uint8_t>{ProgramBase + 0x134, 1}},
        // int 1Ch at 120h counts at 130h; hlt until it has counted 3; exit
        // with the low byte of the ticks at 0040:006Ch.
        InterruptCase{"TheTimersTickCountsAndCallsInt1Ch",
                      "\xB8\x1C\x25\xBA\x20\x01\xCD\x21\xF4\x83\x3E\x30\x01\x03\x72\xF8"
                      "\x31\xC0\x8E\xC0\x26\xA0\x6C\x04\xB4\x4C\xCD\x21\x90\x90\x90\x90"
                      "\x2E\xFF\x06\x30\x01\xCF\x90\x90\x90\x90\x90\x90\x90\x90\x90\x90\x00\x00"s,
                      "", 3, std::pair<uint32_t, uint8_t>{ProgramBase + 0x130, 3}, ThirdTick},
        // cli; 20,000 passes of loop (71 ms); the ticks then (0); sti; nop;
        // the ticks now (1): exit with both, 01h.
        InterruptCase{"AHeldBackTickComesAfterSti",
                      "\xFA\xB9\x20\x4E\xE2\xFE\x31\xC0\x8E\xC0\x26\x8A\x1E\x6C\x04\xFB\x90"
                      "\x26\xA0\x6C\x04\xC0\xE3\x04\x08\xD8\xB4\x4C\xCD\x21"s,
                      "", 0x01, std::nullopt, 71239},
        // hlt; exit with AL = 0: the first tick wakes it.
        InterruptCase{"HltWaitsForTheNextInterrupt", "\xF4\xB4\x4C\xCD\x21"s, "", 0, std::nullopt, FirstTick},
        // int 16h 00h twice; exit with the second key's character.
        InterruptCase{"KeysComeFromTheScript", "\xCD\x16\xB4\x00\xCD\x16\xB4\x4C\xCD\x21"s, "ab", 'b', std::nullopt,
                      200000},
        // int 16h 01h: the zero flag says whether a key waits (exit 1: none).
        InterruptCase{"NoKeyYetSetsTheZeroFlag", "\xB4\x01\xCD\x16\xB0\x01\x74\x02\xB0\x02\xB4\x4C\xCD\x21"s, "x", 1},
        // The same after two hlts, past the key's 100 ms (exit 2: a key).
        InterruptCase{"AKeyTypedClearsTheZeroFlag",
                      "\xF4\xF4\xB4\x01\xCD\x16\xB0\x01\x74\x02\xB0\x02\xB4\x4C\xCD\x21"s, "x", 2, std::nullopt,
                      100000}),
    [](const ::testing::TestParamInfo<InterruptCase>& info) { return std::string(info.param.name); });

// A program that prints, waits for a key from the script, writes characters
// with an attribute and ends with the key: the text shows on the screen the
// PC started with, the same on every run.
TEST(TextProgram, PrintsWaitsForAKeyAndDrawsWithAttributes) {
    // mov dx,11Dh; mov ah,9; int 21h; xor ah,ah; int 16h; push ax;
    // mov ax,0958h; mov bx,001Eh; mov cx,3; int 10h; pop ax; mov ah,4Ch;
    // int 21h; "Hi$"
    const std::string code =
        "\xBA\x1D\x01\xB4\x09\xCD\x21\x30\xE4\xCD\x16\x50\xB8\x58\x09\xBB\x1E\x00\xB9\x03\x00\xCD\x10"
        "\x58\xB4\x4C\xCD\x21\x90Hi$"s;
    for (int run = 0; run < 2; ++run) {
        sim::SimulatedPc pc(sim::Config{.instructionTime = sim::InstructionTime{}});
        sim::CollectingSink console;
        pc.setConsole(console);
        sim::KeyScript keys(std::get<std::vector<sim::TimedScanCode>>(sim::ParseKeyScript("{wait 400}q")));
        pc.addKeySource(keys);
        const dos::RunEnd end = dos::RunComProgram(pc, dos::ComImage{{code.begin(), code.end()}});
        EXPECT_EQ(end.status, 'q');
        EXPECT_EQ(console.bytes(), "Hi");
        const sim::VideoAdapter& video = pc.video();
        const std::string cells = {static_cast<char>(video.textCell(0, 0, 0, 0)),
                                   static_cast<char>(video.textCell(0, 0, 1, 0)),
                                   static_cast<char>(video.textCell(0, 0, 2, 0)),
                                   static_cast<char>(video.textCell(0, 0, 4, 0)),
                                   static_cast<char>(video.textCell(0, 0, 5, 0))};
        EXPECT_EQ(cells, "HiXX ");
        EXPECT_EQ(video.textCell(0, 0, 0, 1), 0x07);
        EXPECT_EQ(video.textCell(0, 0, 3, 1), 0x1E);
        EXPECT_EQ(video.cursor(0).column, 2);
        EXPECT_EQ(pc.clock().now() / 1000, 500u);  // the key at 500 ms
    }
}

// A game's loop, as everyday games are built: pace by int 1Ah's tick, take
// a random place from counter 0 (port 40h), write a star with its attribute
// straight into B800h, look for a key with int 16h 01h, end on Esc. Keys
// from the script end it the same way on every run.
TEST(GameLoop, RunsAtTheTicksRateAndEndsOnItsExitKey) {
    const std::string code =
        "\xB8\x00\xB8\x8E\xC0"          // mov ax, B800h; mov es, ax
        "\x30\xE4\xCD\x1A\x89\xD3"      // again: xor ah, ah; int 1Ah; mov bx, dx
        "\x30\xE4\xCD\x1A\x39\xDA\x74\xF8"  // wait: the same until DX changes
        "\xE4\x40\x30\xE4\xD1\xE0\x89\xC7"  // in al, 40h; xor ah, ah; shl ax, 1; mov di, ax
        "\x26\xC7\x05\x2A\x1E"          // mov word es:[di], 1E2Ah
        "\xB4\x01\xCD\x16\x74\xDF"      // mov ah, 1; int 16h; jz again
        "\x30\xE4\xCD\x16\x3C\x1B\x75\xD7"  // xor ah, ah; int 16h; cmp al, 1Bh; jne again
        "\xB8\x00\x4C\xCD\x21"s;        // mov ax, 4C00h; int 21h
    std::vector<std::vector<uint8_t>> screens;
    for (int run = 0; run < 2; ++run) {
        sim::SimulatedPc pc(sim::Config{.instructionTime = sim::InstructionTime{}});
        sim::KeyScript keys(std::get<std::vector<sim::TimedScanCode>>(sim::ParseKeyScript("ab{Esc}")));
        pc.addKeySource(keys);
        const dos::RunEnd end = dos::RunComProgram(pc, dos::ComImage{{code.begin(), code.end()}});
        EXPECT_EQ(end.status, 0) << end.problem;
        EXPECT_GE(pc.clock().now(), 300000u);  // Esc goes down at 300 ms
        EXPECT_LT(pc.clock().now(), 360000u);  // and is seen by the next tick
        const auto& memory = pc.video().memory();
        screens.emplace_back(memory.begin(), memory.end());
        int stars = 0;
        for (std::size_t i = 0; i + 1 < memory.size(); i += 2) stars += memory[i] == '*' && memory[i + 1] == 0x1E;
        EXPECT_GE(stars, 4);  // one a tick
    }
    EXPECT_EQ(screens[0], screens[1]);
}

// The trace shows the hardware interrupts only when the machine is asked to.
TEST(InterruptTrace, ShowsHardwareInterruptsOnlyWhenAsked) {
    const std::string halt = "\xF4\xB4\x4C\xCD\x21"s;
    for (const bool asked : {false, true}) {
        sim::SimulatedPc pc(sim::Config{.traceHardwareInterrupts = asked});
        std::ostringstream trace;
        pc.startTrace(trace);
        dos::RunComProgram(pc, dos::ComImage{{halt.begin(), halt.end()}});
        pc.stopTrace();
        EXPECT_EQ(trace.str(), asked ? "irq int 08h (clock 54926 us)\n" : "") << asked;
    }
}

}  // namespace
