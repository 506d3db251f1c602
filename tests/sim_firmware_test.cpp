// What the simulated PC does with calls it does not provide, and with any
// register values at all.
#include <gtest/gtest.h>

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

// Every video function with extreme registers: nothing crashes, and the
// sanitizer build checks that nothing reads or writes out of bounds.
TEST_F(FirmwareTest, AnyRegisterValuesAreHarmless) {
    const uint16_t extremes[] = {0x0000, 0x00FF, 0x7FFF, 0x8000, 0xFFFF};
    for (int function = 0; function <= 0xFF; ++function) {
        for (uint16_t low : {uint16_t{0x00}, uint16_t{0x04}, uint16_t{0x83}, uint16_t{0xFF}}) {
            for (uint16_t value : extremes) {
                pc::Registers regs;
                regs.ax = static_cast<uint16_t>(function << 8 | low);
                regs.bx = value;
                regs.cx = value;
                regs.dx = static_cast<uint16_t>(~value);
                pc_.interrupt(0x10, regs);
                pc_.interrupt(0x12, regs);
            }
        }
    }
    SUCCEED();
}

TEST_F(FirmwareTest, InitialModeIsReportedAsItStands) {
    sim::SimulatedPc pc(sim::Config{.initialMode = 0x87});
    pc::Registers regs;
    regs.setAh(0x0F);
    pc.interrupt(0x10, regs);
    EXPECT_EQ(regs.al(), 0x87);
}

}  // namespace
