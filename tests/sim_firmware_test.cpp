// What the simulated PC does with calls it does not provide, and with any
// register values at all.
#include <gtest/gtest.h>

#include <set>

#include "platform/firmware.h"
#include "platform/pc.h"
#include "simulated_pc_fixture.h"

namespace {

using FirmwareTest = SimulatedPcTest;

TEST_F(FirmwareTest, UnprovidedCallsLeaveRegistersAndAreTraced) {
    pc::Registers regs;
    regs.ax = 0x0E41;  // teletype output is not part of this machine's video firmware
    regs.bx = 0x1234;
    regs.cx = 0xFFFF;
    regs.dx = 0x8000;
    const pc::Registers before = regs;
    pc_.interrupt(0x10, regs);
    regs.ax = 0x4C00;
    pc_.interrupt(0x21, regs);
    regs.ax = 0x0E41;
    pc_.interrupt(0x16, regs);
    EXPECT_EQ(regs.bx, before.bx);
    EXPECT_EQ(regs.cx, before.cx);
    EXPECT_EQ(regs.dx, before.dx);
    const std::vector<std::string> expected = {
        "int 10h AX=0E41 BX=1234 CX=FFFF DX=8000 -> AX=0E41 BX=1234 CX=FFFF DX=8000 (not provided)",
        "int 21h AX=4C00 BX=1234 CX=FFFF DX=8000 -> AX=4C00 BX=1234 CX=FFFF DX=8000 (not provided)",
        "int 16h AX=0E41 BX=1234 CX=FFFF DX=8000 -> AX=0E41 BX=1234 CX=FFFF DX=8000 (not provided)",
    };
    EXPECT_EQ(traceLines(), expected);
    EXPECT_TRUE(console().empty());
}

TEST_F(FirmwareTest, PortsWithoutADeviceReadFloatingBus) {
    EXPECT_EQ(pc_.inPort(0x3DA), 0xFF);
    pc_.outPort(0x80, 0x12);
    const std::vector<std::string> expected = {"in  3DAh FF (no device)", "out 80h 12 (no device)"};
    EXPECT_EQ(traceLines(), expected);
}

bool SameRegisters(const pc::Registers& a, const pc::Registers& b) {
    return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx;
}

// What each video function may change, from the adapter's state after the call.
pc::Registers ExpectedVideoAnswer(const pc::Registers& in, const sim::VideoAdapter& video) {
    pc::Registers out = in;
    switch (in.ah()) {
        case pc::VideoReadCursor:
            out.setDh(video.cursor(in.bh()).row);
            out.setDl(video.cursor(in.bh()).column);
            out.setCh(video.cursorShape().start);
            out.setCl(video.cursorShape().stop);
            break;
        case pc::VideoReadPixel:
            out.setAl(video.readPixel(static_cast<int16_t>(in.cx), static_cast<int16_t>(in.dx)));
            break;
        case pc::VideoGetState:
            out.setAl(video.mode());
            out.setAh(video.columns());
            out.setBh(video.activePage());
            break;
        default:
            break;  // set mode and write pixel answer nothing; the rest are not provided
    }
    return out;
}

// Every video function with extreme registers: each answers only in the
// registers it owns, the memory size stays the configured one, and the
// adapter ends in a mode it can show. The sanitizer build checks that
// nothing reads or writes out of bounds.
TEST_F(FirmwareTest, AnyRegisterValuesAreHarmless) {
    const uint16_t extremes[] = {0x0000, 0x00FF, 0x7FFF, 0x8000, 0xFFFF};
    const std::set<int> provided = {pc::VideoSetMode, pc::VideoReadCursor, pc::VideoWritePixel, pc::VideoReadPixel,
                                    pc::VideoGetState};
    int calls = 0;
    for (int function = 0; function <= 0xFF; ++function) {
        for (uint16_t low : {uint16_t{0x00}, uint16_t{0x04}, uint16_t{0x83}, uint16_t{0xFF}}) {
            for (uint16_t value : extremes) {
                pc::Registers in;
                in.ax = static_cast<uint16_t>(function << 8 | low);
                in.bx = value;
                in.cx = value;
                in.dx = static_cast<uint16_t>(~value);
                pc::Registers regs = in;
                const sim::Answer answer = pc_.interrupt(0x10, regs);
                ASSERT_EQ(answer, provided.count(function) ? sim::Answer::Done : sim::Answer::NotProvided)
                    << "AX=" << std::hex << in.ax;
                ASSERT_TRUE(SameRegisters(regs, ExpectedVideoAnswer(in, pc_.video()))) << "AX=" << std::hex << in.ax;
                ASSERT_LE(pc_.video().mode(), 6) << "AX=" << std::hex << in.ax;

                regs = in;
                ASSERT_EQ(pc_.interrupt(0x12, regs), sim::Answer::Done);
                pc::Registers memory = in;
                memory.ax = 640;
                ASSERT_TRUE(SameRegisters(regs, memory));
                calls += 2;
            }
        }
    }
    EXPECT_EQ(static_cast<int>(traceLines("int ").size()), calls);
    EXPECT_TRUE(console().empty());
}

TEST_F(FirmwareTest, InitialModeIsReportedAsItStands) {
    sim::SimulatedPc pc(sim::Config{.initialMode = 0x87});
    pc::Registers regs;
    regs.setAh(0x0F);
    pc.interrupt(0x10, regs);
    EXPECT_EQ(regs.al(), 0x87);
}

}  // namespace
