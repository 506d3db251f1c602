// What the simulated PC does with calls it does not provide, and with any
// register values at all.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/firmware.h"
#include "platform/pc.h"
#include "simulated_pc_fixture.h"

namespace {

using FirmwareTest = SimulatedPcTest;

TEST_F(FirmwareTest, UnprovidedCallsLeaveRegistersAndAreTraced) {
    pc::Registers regs;
    regs.ax = 0x0E41;  // the ROM's BASIC is not part of this machine's firmware
    regs.bx = 0x1234;
    regs.cx = 0xFFFF;
    regs.dx = 0x8000;
    const pc::Registers before = regs;
    pc_.interrupt(0x18, regs);
    regs.ax = 0x4C00;
    pc_.interrupt(0x21, regs);
    regs.ax = 0x0E41;
    pc_.interrupt(0x16, regs);
    EXPECT_EQ(regs.bx, before.bx);
    EXPECT_EQ(regs.cx, before.cx);
    EXPECT_EQ(regs.dx, before.dx);
    const std::vector<std::string> expected = {
        "int 18h AX=0E41 BX=1234 CX=FFFF DX=8000 -> AX=0E41 BX=1234 CX=FFFF DX=8000 (not provided)",
        "int 21h AX=4C00 BX=1234 CX=FFFF DX=8000 -> AX=4C00 BX=1234 CX=FFFF DX=8000 (not provided)",
        "int 16h AX=0E41 BX=1234 CX=FFFF DX=8000 -> AX=0E41 BX=1234 CX=FFFF DX=8000 (not provided)",
    };
    EXPECT_EQ(traceLines(), expected);
    EXPECT_TRUE(console().empty());
}

// The services of devices this PC lacks (no diskette drive or fixed disk,
// no serial port, no printer), int 15h's and int 16h 03h, as SeaBIOS and
// the IBM AT's firmware answer them; each call's trace line is the whole
// answer.
struct ServiceCase {
    const char* name;
    uint8_t number;
    pc::Registers in;
    std::string trace;      // the line, whose answer the registers must be
    uint16_t statusAt = 0;  // a data area byte the call leaves 01h in (disks)
};

class Services : public SimulatedPcTest, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(Services, AnswerAsAPcWithoutTheDevice) {
    const ServiceCase& c = GetParam();
    pc::Registers regs = c.in;
    pc_.interrupt(c.number, regs);
    ASSERT_EQ(traceLines(), std::vector<std::string>{c.trace});
    char answered[40];
    std::snprintf(answered, sizeof answered, "-> AX=%04X BX=%04X CX=%04X DX=%04X", regs.ax, regs.bx, regs.cx,
                  regs.dx);
    EXPECT_NE(c.trace.find(answered), std::string::npos) << answered;
    if (c.statusAt) {
        EXPECT_EQ(pc_.dataArea().byte(c.statusAt), 0x01);
        EXPECT_EQ(pc_.dataArea().byte(c.statusAt == 0x41 ? 0x74 : 0x41), 0x00);
    }
    // The equipment word and the port addresses say the same: no diskette
    // drive (bits 0, 6-7), no serial port (9-11), no printer (14-15).
    EXPECT_EQ(pc_.dataArea().word(0x10) & 0xCEC1, 0);
    for (uint16_t port = 0; port < 0x10; port += 2) EXPECT_EQ(pc_.dataArea().word(port), 0);
    EXPECT_EQ(pc_.extraSegment(), c.number == 0x15 && c.in.ah() == 0xC0 ? std::optional<uint16_t>(0xF000)
                                                                          : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Absent, Services,
    ::testing::Values(
        ServiceCase{"DisketteReset", 0x13, {0x0000, 0, 0, 0x0000},
                    "int 13h AX=0000 BX=0000 CX=0000 DX=0000 -> AX=0100 BX=0000 CX=0000 DX=0000 (refused: carry set)",
                    0x41},
        ServiceCase{"DisketteRead", 0x13, {0x0201, 0x7C00, 0x0001, 0x0000},
                    "int 13h AX=0201 BX=7C00 CX=0001 DX=0000 -> AX=0101 BX=7C00 CX=0001 DX=0000 (refused: carry set)",
                    0x41},
        ServiceCase{"DisketteStatus", 0x13, {0x0100, 0, 0, 0x0001},
                    "int 13h AX=0100 BX=0000 CX=0000 DX=0001 -> AX=0100 BX=0000 CX=0000 DX=0001 (refused: carry set)",
                    0x41},
        ServiceCase{"FixedDiskParameters", 0x13, {0x0800, 0, 0, 0x0080},
                    "int 13h AX=0800 BX=0000 CX=0000 DX=0080 -> AX=0100 BX=0000 CX=0000 DX=0080 (refused: carry set)",
                    0x74},
        ServiceCase{"SerialInitialise", 0x14, {0x00E3, 0, 0, 0x0000},
                    "int 14h AX=00E3 BX=0000 CX=0000 DX=0000 -> AX=00E3 BX=0000 CX=0000 DX=0000 (refused: carry set)"},
        ServiceCase{"SerialStatusOfCom4", 0x14, {0x0300, 0, 0, 0x0003},
                    "int 14h AX=0300 BX=0000 CX=0000 DX=0003 -> AX=0300 BX=0000 CX=0000 DX=0003 (refused: carry set)"},
        ServiceCase{"PrinterCharacter", 0x17, {0x0041, 0, 0, 0x0000},
                    "int 17h AX=0041 BX=0000 CX=0000 DX=0000 -> AX=0041 BX=0000 CX=0000 DX=0000 (refused: carry set)"},
        ServiceCase{"PrinterStatus", 0x17, {0x0200, 0, 0, 0x0001},
                    "int 17h AX=0200 BX=0000 CX=0000 DX=0001 -> AX=0200 BX=0000 CX=0000 DX=0001 (refused: carry set)"},
        ServiceCase{"KeyboardInterceptLeavesTheKey", 0x15, {0x4F1E, 0, 0, 0},
                    "int 15h AX=4F1E BX=0000 CX=0000 DX=0000 -> AX=4F1E BX=0000 CX=0000 DX=0000 (refused: carry set)"},
        ServiceCase{"SysReqKey", 0x15, {0x8500, 0, 0, 0},
                    "int 15h AX=8500 BX=0000 CX=0000 DX=0000 -> AX=0000 BX=0000 CX=0000 DX=0000"},
        ServiceCase{"ExtendedMemoryNone", 0x15, {0x8800, 0x1111, 0x2222, 0x3333},
                    "int 15h AX=8800 BX=1111 CX=2222 DX=3333 -> AX=0000 BX=1111 CX=2222 DX=3333"},
        ServiceCase{"DeviceBusy", 0x15, {0x9002, 0, 0, 0},
                    "int 15h AX=9002 BX=0000 CX=0000 DX=0000 -> AX=0002 BX=0000 CX=0000 DX=0000"},
        ServiceCase{"InterruptComplete", 0x15, {0x9102, 0, 0, 0},
                    "int 15h AX=9102 BX=0000 CX=0000 DX=0000 -> AX=0002 BX=0000 CX=0000 DX=0000"},
        ServiceCase{"TypematicRateTaken", 0x16, {0x0305, 0x0101, 0, 0},
                    "int 16h AX=0305 BX=0101 CX=0000 DX=0000 -> AX=0305 BX=0101 CX=0000 DX=0000"},
        ServiceCase{"SystemConfiguration", 0x15, {0xC000, 0, 0, 0},
                    "int 15h AX=C000 BX=0000 CX=0000 DX=0000 -> AX=0000 BX=E6F5 CX=0000 DX=0000"}),
    [](const auto& info) { return std::string(info.param.name); });

// The table int 15h C0h points at, in the ROM: its length, the AT's model
// FCh, submodel 00h, revision 01h, and the second interrupt controller.
TEST_F(FirmwareTest, TheConfigurationTableIsInTheRom) {
    const auto rom = pc_.rom().bytes();
    const std::vector<uint8_t> table(rom.begin() + 0xE6F5, rom.begin() + 0xE6F5 + 10);
    EXPECT_EQ(table, (std::vector<uint8_t>{0x08, 0x00, 0xFC, 0x00, 0x01, 0x40, 0x00, 0x00, 0x00, 0x00}));
}

// The monochrome adapter's status port, on a PC with the colour adapter alone.
TEST_F(FirmwareTest, PortsWithoutADeviceReadFloatingBus) {
    EXPECT_EQ(pc_.inPort(0x3BA), 0xFF);
    pc_.outPort(0x80, 0x12);
    const std::vector<std::string> expected = {"in  3BAh FF (no device)", "out 80h 12 (no device)"};
    EXPECT_EQ(traceLines(), expected);
}

bool SameRegisters(const pc::Registers& a, const pc::Registers& b) {
    return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx;
}

// What each video function may change, from the adapter's state after the
// call (function 08h's character and attribute as it answered them).
pc::Registers ExpectedVideoAnswer(const pc::Registers& in, const pc::Registers& answered,
                                  const sim::VideoAdapter& video) {
    pc::Registers out = in;
    switch (in.ah()) {
        case 0x04:  // no light pen
            out.setAh(0);
            break;
        case 0x08:
            out.ax = answered.ax;
            break;
        case pc::VideoReadCursor:
            out.setDh(video.cursor(in.bh()).row);
            out.setDl(video.cursor(in.bh()).column);
            out.setCh(video.cursorShape().start);
            out.setCl(video.cursorShape().stop);
            break;
        case pc::VideoReadPixel:
            out.setAl(video.readPixel(in.cx, in.dx));
            break;
        case pc::VideoGetState:
            out.setAl(video.reportedMode());
            out.setAh(video.columns());
            out.setBh(video.activePage());
            break;
        default:
            break;  // the rest answer nothing, as a colour adapter's BIOS does for the EGA's and VGA's
    }
    return out;
}

// Every video function with extreme registers: each answers only in the
// registers it owns, the memory size stays the configured one, and the
// adapter ends in a mode it can show. The sanitizer build checks that
// nothing reads or writes out of bounds.
TEST_F(FirmwareTest, AnyRegisterValuesAreHarmless) {
    const uint16_t extremes[] = {0x0000, 0x00FF, 0x7FFF, 0x8000, 0xFFFF};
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
                ASSERT_EQ(answer, sim::Answer::Done) << "AX=" << std::hex << in.ax;
                ASSERT_TRUE(SameRegisters(regs, ExpectedVideoAnswer(in, regs, pc_.video()))) << "AX=" << std::hex << in.ax;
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

std::string Registers(unsigned ax, unsigned cx, unsigned dx) {
    char text[48];
    std::snprintf(text, sizeof text, "AX=%04X BX=0000 CX=%04X DX=%04X", ax, cx, dx);
    return text;
}

// A point off the 320 x 200 screen of mode 4 reaches the byte that the IBM
// BIOS's arithmetic gives, as DOSBox and Bochs reach it: for row r and
// column c, (r >> 1) x 80 + (c >> 2) + (r & 1) x 2000h in 16 bits, the
// point in bits 7-6, 5-4, 3-2 or 1-0 by c & 3.
struct OffScreenPoint {
    uint16_t column, row;
    std::size_t offset;
    int shift;
};

void PrintTo(const OffScreenPoint& point, std::ostream* out) {
    *out << "(" << point.column << ", " << point.row << ")";
}

class OffScreenPoints : public SimulatedPcTest, public ::testing::WithParamInterface<OffScreenPoint> {
protected:
    OffScreenPoints() {
        SetMode(4);
        clearTrace();
    }
};

TEST_P(OffScreenPoints, ReadDotGetsThePointAtTheFirmwaresByte) {
    const OffScreenPoint& point = GetParam();
    pc_.video().memory()[point.offset] = static_cast<uint8_t>(2 << point.shift);
    const Word x = static_cast<Word>(point.column);
    const Word y = static_cast<Word>(199 - point.row);
    EXPECT_EQ(ReadDot(x, y), 2);
    const std::string in = Registers(0x0D00, point.column, point.row);
    const std::string out = Registers(0x0D02, point.column, point.row);
    EXPECT_EQ(traceLines(), std::vector<std::string>{"int 10h " + in + " -> " + out});
}

TEST_P(OffScreenPoints, WritePixelChangesOnlyThePointAtTheFirmwaresByte) {
    const OffScreenPoint& point = GetParam();
    auto expected = pc_.video().memory();
    pc::Registers regs;
    regs.ax = 0x0C03;
    regs.cx = point.column;
    regs.dx = point.row;
    pc_.interrupt(0x10, regs);
    expected[point.offset] = static_cast<uint8_t>(3 << point.shift);
    EXPECT_EQ(pc_.video().memory(), expected);
    regs.ax = 0x0C81;  // exclusive or
    pc_.interrupt(0x10, regs);
    expected[point.offset] = static_cast<uint8_t>(2 << point.shift);
    EXPECT_EQ(pc_.video().memory(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, OffScreenPoints,
                         ::testing::Values(OffScreenPoint{320, 0, 0x0050, 6},  // the next row
                                           OffScreenPoint{321, 0, 0x0050, 4}, OffScreenPoint{639, 0, 0x009F, 0},
                                           // the bytes after each 8,000-byte bank
                                           OffScreenPoint{0, 200, 0x1F40, 6}, OffScreenPoint{0, 201, 0x3F40, 6},
                                           OffScreenPoint{0xFFFF, 0, 0x3FFF, 0},
                                           // 16-bit arithmetic
                                           OffScreenPoint{0, 0xFFFF, 0x1FB0, 6},
                                           OffScreenPoint{0x7FFF, 0x7FFF, 0x3FAF, 0}));

// A mode set with bit 7 of AL selects the mode without clearing video
// memory, and function 0Fh then reports the mode with bit 7 until the next
// mode set. Page and cursors start afresh as after any mode set; a mode the
// adapter cannot show is ignored, bit 7 or not.
struct KeptMemoryCase {
    const char* name;
    sim::Adapter adapter;
    std::vector<Word> modes;  // the mode sets in turn
    uint16_t state;           // then function 0Fh's AX
    bool cleared;             // whether the later mode sets cleared video memory
    bool moved;               // whether they put the cursors back at row 0, column 0
};

void PrintTo(const KeptMemoryCase& c, std::ostream* out) { *out << c.name; }

class KeptMemory : public SimulatedPcTest, public ::testing::WithParamInterface<KeptMemoryCase> {
protected:
    KeptMemory() : SimulatedPcTest(sim::Config{.adapter = GetParam().adapter}) {}
};

TEST_P(KeptMemory, ModeSetWithBit7) {
    const KeptMemoryCase& c = GetParam();
    SetMode(c.modes.front());
    pc_.video().memory()[0x123] = 0x5A;
    pc_.video().setCursor(2, {.row = 5, .column = 6});
    clearTrace();
    for (std::size_t i = 1; i < c.modes.size(); ++i) SetMode(c.modes[i]);
    Word page = -1, columns = -1;
    const Word mode = GetMode(page, columns);
    EXPECT_EQ(mode, c.state & 0xFF);
    EXPECT_EQ(columns, c.state >> 8);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(traceLines().back(), "int 10h " + Registers(0x0F00, 0, 0) + " -> " + Registers(c.state, 0, 0));
    EXPECT_EQ(pc_.video().memory()[0x123] == 0x5A, !c.cleared);
    Word row = -1, column = -1, start = -1, stop = -1;
    GetCursor(2, row, column, start, stop);
    EXPECT_EQ(row, c.moved ? 0 : 5);
    EXPECT_EQ(column, c.moved ? 0 : 6);
    const bool colour = c.adapter == sim::Adapter::Colour;
    EXPECT_EQ(start, colour ? 6 : 11);
    EXPECT_EQ(stop, colour ? 7 : 12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptMemory,
    ::testing::Values(KeptMemoryCase{"Mode4Kept", sim::Adapter::Colour, {4, 0x84}, 0x2884, false, true},
                      KeptMemoryCase{"Mode6Kept", sim::Adapter::Colour, {4, 0x86}, 0x5086, false, true},
                      KeptMemoryCase{"TextKept", sim::Adapter::Colour, {3, 0x83}, 0x5083, false, true},
                      KeptMemoryCase{"NextModeSetClears", sim::Adapter::Colour, {4, 0x84, 4}, 0x2804, true, true},
                      KeptMemoryCase{"Mode7IgnoredWithBit7", sim::Adapter::Colour, {4, 0x87}, 0x2804, false, false},
                      KeptMemoryCase{"IgnoredKeepsBit7", sim::Adapter::Colour, {4, 0x84, 0x87}, 0x2884, false, true},
                      KeptMemoryCase{"MonochromeSelectsMode7Kept", sim::Adapter::Monochrome, {7, 0x84}, 0x5087, false,
                                     true}),
    [](const ::testing::TestParamInfo<KeptMemoryCase>& info) { return std::string(info.param.name); });

}  // namespace
