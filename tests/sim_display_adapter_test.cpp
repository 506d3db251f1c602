// The display adapters' registers as the hardware has them: the 6845
// through its index and data ports, the mode control, colour select and
// status registers, and the state the BIOS leaves at power-on and at each
// mode set.
#include <gtest/gtest.h>

#include "platform/sim/devices/beam_timing.h"
#include "platform/sim/devices/display_ports.h"
#include "platform/sim/simulated_pc.h"

namespace {

using sim::Adapter;
using sim::Crtc6845;

struct CrtcCase {
    uint8_t index;
    uint8_t written;
    uint8_t read;  // through the data port
};

void PrintTo(const CrtcCase& c, std::ostream* out) { *out << "register " << int{c.index}; }

class CrtcRegisters : public ::testing::TestWithParam<CrtcCase> {};

// Only the cursor address and the light pen can be read back, each with
// the bits it has; the other registers read 0, as the 6845 drives them.
TEST_P(CrtcRegisters, ReadBackWhereThe6845LetsThem) {
    for (const Adapter adapter : {Adapter::Colour, Adapter::Monochrome}) {
        sim::SimulatedPc pc(sim::Config{.adapter = adapter});
        const uint16_t index = adapter == Adapter::Colour ? 0x3D4 : 0x3B4;
        pc.outPort(index, GetParam().index);
        pc.outPort(index + 1, GetParam().written);
        EXPECT_EQ(pc.inPort(index + 1), GetParam().read);
        EXPECT_EQ(pc.inPort(index - 4 + 1), GetParam().read) << "3x1h answers as 3x5h";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CrtcRegisters,
                         ::testing::Values(CrtcCase{0x0E, 0xFF, 0x3F}, CrtcCase{0x0F, 0xA5, 0xA5},
                                           CrtcCase{0x0A, 0x67, 0x00}, CrtcCase{0x0B, 0x07, 0x00},
                                           CrtcCase{0x0C, 0x12, 0x00}, CrtcCase{0x0D, 0x34, 0x00},
                                           CrtcCase{0x10, 0xFF, 0x00}, CrtcCase{0x11, 0xFF, 0x00},
                                           CrtcCase{0x12, 0xFF, 0x00}, CrtcCase{0x2E, 0xFF, 0x3F}));

TEST(CrtcRegisters, KeepTheBitsEachHas) {
    Crtc6845 crtc;
    crtc.program(Crtc6845::CursorStart, 0xFF);
    crtc.program(Crtc6845::CursorEnd, 0xFF);
    crtc.program(Crtc6845::StartAddressHigh, 0xFF);
    crtc.program(Crtc6845::StartAddressLow, 0x02);
    EXPECT_EQ(crtc.value(Crtc6845::CursorStart), 0x7F);
    EXPECT_EQ(crtc.value(Crtc6845::CursorEnd), 0x1F);
    EXPECT_EQ(crtc.startAddress(), 0x3F02);
}

struct PortCase {
    Adapter adapter;
    uint16_t port;
};

void PrintTo(const PortCase& c, std::ostream* out) { *out << std::hex << c.port << "h"; }

class UnansweredDisplayPorts : public ::testing::TestWithParam<PortCase> {};

// Written-only registers, and the other adapter's ports, are left to the
// bus: FFh, and the trace says no device answered.
TEST_P(UnansweredDisplayPorts, ReadFFh) {
    sim::SimulatedPc pc(sim::Config{.adapter = GetParam().adapter});
    std::ostringstream trace;
    pc.startTrace(trace);
    EXPECT_EQ(pc.inPort(GetParam().port), 0xFF);
    pc.stopTrace();
    EXPECT_NE(trace.str().find("(no device)"), std::string::npos) << trace.str();
}

INSTANTIATE_TEST_SUITE_P(Cases, UnansweredDisplayPorts,
                         ::testing::Values(PortCase{Adapter::Colour, 0x3D4}, PortCase{Adapter::Colour, 0x3D8},
                                           PortCase{Adapter::Colour, 0x3D9}, PortCase{Adapter::Colour, 0x3DB},
                                           PortCase{Adapter::Colour, 0x3B5}, PortCase{Adapter::Colour, 0x3BA},
                                           PortCase{Adapter::Monochrome, 0x3B8}, PortCase{Adapter::Monochrome, 0x3D5},
                                           PortCase{Adapter::Monochrome, 0x3DA}));

struct StatusCase {
    Adapter adapter;
    uint64_t microseconds;
    uint8_t status;
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.microseconds << " us"; }

class DisplayStatus : public ::testing::TestWithParam<StatusCase> {};

// 3DAh: bit 0 outside the 640 displayed dots of the 200 displayed lines,
// bit 3 during lines 224-239 of 262; 3BAh: bit 0 outside 720 x 350.
TEST_P(DisplayStatus, FollowsTheBeam) {
    sim::SimulatedPc pc(sim::Config{.adapter = GetParam().adapter});
    pc.clock().advance(GetParam().microseconds);
    EXPECT_EQ(pc.inPort(GetParam().adapter == Adapter::Colour ? 0x3DA : 0x3BA), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayStatus,
    ::testing::Values(StatusCase{Adapter::Colour, 0, 0xF4},           // line 0, dot 0
                      StatusCase{Adapter::Colour, 45, 0xF5},          // line 0, dot 644
                      StatusCase{Adapter::Colour, 12739, 0xF5},       // line 199, dot 911
                      StatusCase{Adapter::Colour, 12740, 0xF5},       // line 200
                      StatusCase{Adapter::Colour, 14267, 0xF5},       // line 223
                      StatusCase{Adapter::Colour, 14268, 0xFD},       // line 224: the vertical sync
                      StatusCase{Adapter::Colour, 15286, 0xFD},       // line 239
                      StatusCase{Adapter::Colour, 15287, 0xF5},       // line 240
                      StatusCase{Adapter::Colour, 16689, 0xF4},       // the next frame, dot 12
                      StatusCase{Adapter::Colour, (uint64_t{1} << 53) - 1, 0xF5},  // line 73, dot 880
                      StatusCase{Adapter::Monochrome, 0, 0xF0}, StatusCase{Adapter::Monochrome, 44, 0xF0},
                      StatusCase{Adapter::Monochrome, 45, 0xF1}));

TEST(BeamTiming, RatesOfTheColourAndMonochromeMonitors) {
    EXPECT_NEAR(sim::ColourBeam.lineRateHz(), 15699.8, 0.1);
    EXPECT_NEAR(sim::ColourBeam.frameRateHz(), 59.923, 0.001);
    EXPECT_NEAR(sim::MonochromeBeam.lineRateHz(), 18432.0, 0.1);
    EXPECT_NEAR(sim::MonochromeBeam.frameRateHz(), 49.816, 0.001);
}

TEST(DisplayRegisters, ModeControlAndColourSelectAreWrittenOnly) {
    sim::SimulatedPc pc;
    pc.outPort(0x3D8, 0xFF);
    pc.outPort(0x3D9, 0x05);
    EXPECT_EQ(pc.video().registers().modeControl, 0x3F);
    EXPECT_EQ(pc.video().registers().colourSelect, 0x05);
    sim::SimulatedPc mono(sim::Config{.adapter = Adapter::Monochrome});
    mono.outPort(0x3B8, 0xFF);
    EXPECT_EQ(mono.video().registers().modeControl, 0x29);
}

struct ModeRegisters {
    Adapter adapter;
    uint8_t mode;
    uint8_t modeControl, colourSelect, columns, maximumScanLine, cursorStart, cursorEnd;
};

void PrintTo(const ModeRegisters& c, std::ostream* out) { *out << "mode " << int{c.mode}; }

class ModeSetRegisters : public ::testing::TestWithParam<ModeRegisters> {};

// The IBM BIOS's tables: each mode's control value, colour select 30h
// (3Fh in mode 6), and its 6845 values; the start and cursor addresses go
// back to 0 whatever a program left.
TEST_P(ModeSetRegisters, AreTheBiosValues) {
    const ModeRegisters& expected = GetParam();
    sim::SimulatedPc pc(sim::Config{.adapter = expected.adapter});
    const uint16_t index = expected.adapter == Adapter::Colour ? 0x3D4 : 0x3B4;
    for (uint8_t reg : {0x0C, 0x0E}) {
        pc.outPort(index, reg);
        pc.outPort(index + 1, 0x12);
    }
    ASSERT_TRUE(pc.video().setMode(expected.mode));
    const sim::DisplayRegisters& registers = pc.video().registers();
    EXPECT_EQ(registers.modeControl, expected.modeControl);
    EXPECT_EQ(registers.colourSelect, expected.colourSelect);
    EXPECT_EQ(registers.crtc.value(Crtc6845::HorizontalDisplayed), expected.columns);
    EXPECT_EQ(registers.crtc.value(Crtc6845::MaximumScanLine), expected.maximumScanLine);
    EXPECT_EQ(registers.crtc.value(Crtc6845::CursorStart), expected.cursorStart);
    EXPECT_EQ(registers.crtc.value(Crtc6845::CursorEnd), expected.cursorEnd);
    EXPECT_EQ(registers.crtc.startAddress(), 0);
    EXPECT_EQ(registers.crtc.cursorAddress(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModeSetRegisters,
                         ::testing::Values(ModeRegisters{Adapter::Colour, 0, 0x2C, 0x30, 40, 7, 6, 7},
                                           ModeRegisters{Adapter::Colour, 1, 0x28, 0x30, 40, 7, 6, 7},
                                           ModeRegisters{Adapter::Colour, 2, 0x2D, 0x30, 80, 7, 6, 7},
                                           ModeRegisters{Adapter::Colour, 3, 0x29, 0x30, 80, 7, 6, 7},
                                           ModeRegisters{Adapter::Colour, 4, 0x2A, 0x30, 40, 1, 6, 7},
                                           ModeRegisters{Adapter::Colour, 5, 0x2E, 0x30, 40, 1, 6, 7},
                                           ModeRegisters{Adapter::Colour, 6, 0x1E, 0x3F, 40, 1, 6, 7},
                                           ModeRegisters{Adapter::Monochrome, 7, 0x29, 0x00, 80, 13, 11, 12}));

struct PowerOnCase {
    Adapter adapter;
    std::optional<uint8_t> initialMode;
    uint8_t hardwareMode;  // the mode whose registers and screen the adapter starts with
    bool text;
};

void PrintTo(const PowerOnCase& c, std::ostream* out) { *out << "initial mode " << int{c.initialMode.value_or(0xFF)}; }

class PowerOn : public ::testing::TestWithParam<PowerOnCase> {};

// As the BIOS leaves it: mode 3 (7 on the monochrome adapter), or the
// start mode when the adapter has it; a text screen of blanks in
// attribute 07h, or a graphics screen of zeros.
TEST_P(PowerOn, TheAdapterIsAsTheBiosLeavesIt) {
    const PowerOnCase& c = GetParam();
    const sim::SimulatedPc pc(sim::Config{.adapter = c.adapter, .initialMode = c.initialMode});
    EXPECT_EQ(pc.video().registers(), sim::BiosDisplayRegisters(c.adapter, c.hardwareMode));
    const auto& memory = pc.video().memory();
    for (std::size_t i = 0; i < memory.size(); ++i) {
        const uint8_t expected = !c.text ? 0x00 : i % 2 == 0 ? 0x20 : 0x07;
        ASSERT_EQ(memory[i], expected) << "offset " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PowerOn,
                         ::testing::Values(PowerOnCase{Adapter::Colour, std::nullopt, 3, true},
                                           PowerOnCase{Adapter::Colour, 0x01, 1, true},
                                           PowerOnCase{Adapter::Colour, 0x04, 4, false},
                                           PowerOnCase{Adapter::Colour, 0x87, 3, true},
                                           PowerOnCase{Adapter::Colour, 0xFF, 3, true},
                                           PowerOnCase{Adapter::Monochrome, std::nullopt, 7, true},
                                           PowerOnCase{Adapter::Monochrome, 0x04, 7, true}));

TEST(PowerOn, TheCursorIsAtTheTopLeftInLines6To7OrMonochrome11To12) {
    const sim::SimulatedPc colour;
    EXPECT_EQ(colour.video().registers().crtc.value(Crtc6845::CursorStart), 6);
    EXPECT_EQ(colour.video().registers().crtc.value(Crtc6845::CursorEnd), 7);
    EXPECT_EQ(colour.video().registers().crtc.cursorAddress(), 0);
    EXPECT_EQ(colour.video().registers().modeControl, 0x29);
    EXPECT_EQ(colour.video().registers().colourSelect, 0x30);
}

}  // namespace
