// The BIOS data area and the vector table as the PC starts, and the
// firmware reporting from the data area what a program finds there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulated_pc_fixture.h"

namespace {

using sim::BiosDataArea;

// One expected value of the data area at start, with a column for each adapter. AtStart takes the
// rows one by one and checks each on a newly built PC, before anything has run on it.
struct StartFact {
    const char* name;
    uint16_t offset;  // from 0040:0000
    int bytes;        // 1 or 2
    uint16_t colour, mono;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StartFact; a failing case then shows its name.
void PrintTo(const StartFact& fact, std::ostream* out) { *out << fact.name; }

class AtStart : public ::testing::TestWithParam<StartFact> {};

TEST_P(AtStart, TheDataAreaHoldsWhatTheBiosLeaves) {
    const StartFact& fact = GetParam();
    for (const sim::Adapter adapter : {sim::Adapter::Colour, sim::Adapter::Monochrome}) {
        sim::SimulatedPc pc(sim::Config{.adapter = adapter, .memoryKb = 512});
        const BiosDataArea area = pc.dataArea();
        // The width matters where fields adjoin: a word read at 49h in mode 3 would take in the
        // low byte of the column count and give 5003h instead of 3.
        const uint16_t value = fact.bytes == 1 ? area.byte(fact.offset) : area.word(fact.offset);
        EXPECT_EQ(value, adapter == sim::Adapter::Colour ? fact.colour : fact.mono);
    }
}

// Head and tail both at 1Eh mean an empty keyboard buffer; 1Eh to 3Eh is 32 bytes, 16 keys of two
// bytes. The names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Facts, AtStart,
    ::testing::Values(StartFact{"Equipment", 0x10, 2, 0x0020, 0x0030}, StartFact{"MemoryKb", 0x13, 2, 512, 512},
                      StartFact{"KeyboardHead", 0x1A, 2, 0x1E, 0x1E}, StartFact{"KeyboardTail", 0x1C, 2, 0x1E, 0x1E},
                      StartFact{"Mode", 0x49, 1, 3, 7}, StartFact{"Columns", 0x4A, 2, 80, 80},
                      StartFact{"PageSize", 0x4C, 2, 0x1000, 0x1000}, StartFact{"PageStart", 0x4E, 2, 0, 0},
                      StartFact{"Cursor0", 0x50, 2, 0, 0}, StartFact{"CursorShape", 0x60, 2, 0x0607, 0x0B0C},
                      StartFact{"ActivePage", 0x62, 1, 0, 0}, StartFact{"CrtcPort", 0x63, 2, 0x3D4, 0x3B4},
                      StartFact{"ModeRegister", 0x65, 1, 0x29, 0x29}, StartFact{"Palette", 0x66, 1, 0x30, 0x30},
                      StartFact{"Ticks", 0x6C, 2, 0, 0}, StartFact{"BufferStart", 0x80, 2, 0x1E, 0x1E},
                      StartFact{"BufferEnd", 0x82, 2, 0x3E, 0x3E}),
    [](const ::testing::TestParamInfo<StartFact>& info) { return std::string(info.param.name); });

class DataArea : public SimulatedPcTest {
protected:
    // The interrupt changes regs in place, so the returned copy holds the firmware's answer.
    pc::Registers call(uint8_t number, uint16_t ax, uint16_t bx = 0) {
        pc::Registers regs;
        regs.ax = ax;
        regs.bx = bx;
        pc_.interrupt(number, regs);
        return regs;
    }
};

TEST_F(DataArea, EveryVectorPointsIntoTheRom) {
    const auto& memory = pc_.memory();
    for (unsigned vector = 0; vector < 256; ++vector) {
        // A vector is four bytes, offset first and segment second: int 10h has its offset at 40h
        // and its segment at 42h.
        EXPECT_EQ(memory.word(vector * 4 + 2), 0xF000) << vector;
        EXPECT_EQ(memory.word(vector * 4), pc_.rom().entry(static_cast<uint8_t>(vector))) << vector;
    }
    EXPECT_EQ(pc_.rom().bytes()[0xFFFE], 0xFC);  // an AT
}

TEST_F(DataArea, ThePowerOnScreenIsCleared) {
    EXPECT_EQ(pc_.video().textCell(0, 24, 79, 0), ' ');
    EXPECT_EQ(pc_.video().textCell(0, 24, 79, 1), 0x07);
}

TEST_F(DataArea, TheFirmwareReportsWhatTheDataAreaHolds) {
    BiosDataArea area = pc_.dataArea();
    // These values differ from those at start, so a service that answered from a copy of its own
    // would fail.
    area.setWord(0x13, 256);
    area.setWord(0x10, 0x4231);
    area.setByte(0x62, 2);
    area.setWord(0x54, 0x0C05);  // page 2's cursor: row 12, column 5
    area.setWord(0x60, 0x0102);
    EXPECT_EQ(call(0x12, 0).ax, 256);
    EXPECT_EQ(call(0x11, 0).ax, 0x4231);
    EXPECT_EQ(call(0x10, 0x0F00).bh(), 2);
    // BH selects the page, so BX 0200h asks for page 2, whose cursor word lies at 50h + 2 * 2 =
    // 54h.
    const pc::Registers cursor = call(0x10, 0x0300, 0x0200);
    EXPECT_EQ(cursor.dx, 0x0C05);
    EXPECT_EQ(cursor.cx, 0x0102);
}

struct ModeFacts {
    uint8_t mode;
    uint16_t columns, pageSize;
    uint8_t modeRegister, palette;
};

TEST_F(DataArea, AModeSetWritesItsFactsThere) {
    // A text page is the screen rounded up to a power of two: 40 x 25 x 2 = 2000 bytes takes
    // 0800h, 80 x 25 x 2 = 4000 takes 1000h.
    const std::vector<ModeFacts> modes = {{0, 40, 0x0800, 0x2C, 0x30}, {1, 40, 0x0800, 0x28, 0x30},
                                          {2, 80, 0x1000, 0x2D, 0x30}, {4, 40, 0x4000, 0x2A, 0x30},
                                          {5, 40, 0x4000, 0x2E, 0x30}, {6, 80, 0x4000, 0x1E, 0x3F}};
    // The modes follow each other on one PC, so each set must replace what the last one wrote.
    for (const ModeFacts& facts : modes) {
        call(0x10, facts.mode);
        const BiosDataArea area = pc_.dataArea();
        EXPECT_EQ(area.byte(0x49), facts.mode);
        // The cast makes a failure print the mode as a number; a uint8_t would print as a
        // character.
        EXPECT_EQ(area.word(0x4A), facts.columns) << int{facts.mode};
        EXPECT_EQ(area.word(0x4C), facts.pageSize) << int{facts.mode};
        EXPECT_EQ(area.byte(0x65), facts.modeRegister) << int{facts.mode};
        EXPECT_EQ(area.byte(0x66), facts.palette) << int{facts.mode};
    }
}

// The ticks at 40:6Ch: int 1Ah reads them and the midnight flag, which
// reading clears; the day's last tick goes back to 0.
TEST_F(DataArea, TheClocksTicksRollOverAtMidnight) {
    BiosDataArea area = pc_.dataArea();
    // The day's last tick: 1800B0h ticks make a day, so the next one gives 0 and sets the flag at
    // 70h.
    area.setDoubleWord(0x6C, 0x1800AF);
    pc_.timerTick();
    EXPECT_EQ(area.doubleWord(0x6C), 0u);
    EXPECT_EQ(area.byte(0x70), 1);
    pc_.timerTick();
    const pc::Registers time = call(0x1A, 0x0000);
    EXPECT_EQ(time.cx, 0);
    EXPECT_EQ(time.dx, 1);
    EXPECT_EQ(time.al(), 1);
    EXPECT_EQ(call(0x1A, 0x0000).al(), 0);
    pc::Registers set;
    set.ax = 0x0100;
    // CX holds the high word of the count and DX the low word.
    set.cx = 0x0007;
    set.dx = 0x8000;  // 78000h ticks: 26,996.98 s, 7:29:56
    pc_.interrupt(0x1A, set);
    EXPECT_EQ(area.doubleWord(0x6C), 0x78000u);
    const pc::Registers clock = call(0x1A, 0x0200);
    // The time comes back in BCD, hours and minutes in CX and seconds in DH, with the fraction of
    // 56.98 s dropped.
    EXPECT_EQ(clock.cx, 0x0729);
    EXPECT_EQ(clock.dh(), 0x56);
}

// During the firmware's wait the ticks are counted as the ROM's int 08h
// would count them; once a program has a handler of its own, that handler
// is called after the wait instead.
TEST_F(DataArea, TheTicksOfAWaitAreCounted) {
    // CX:DX is the wait, 000F4240h; at about 18.2 ticks a second it holds 18 whole ticks.
    pc::Registers wait{0x8600, 0, 0x000F, 0x4240};  // 1,000,000 us
    pc_.interrupt(0x15, wait);
    EXPECT_EQ(pc_.dataArea().doubleWord(0x6C), 18u);
    EXPECT_FALSE(pc_.pendingInterrupt());
    pc_.memory().setWord(0x08 * 4, 0x0100);  // int 08h: a program's handler at 1000:0100
    pc_.memory().setWord(0x08 * 4 + 2, 0x1000);
    pc_.interrupt(0x15, wait);
    // Still 18, not 36: with the vector changed, the second wait leaves the counting to the
    // program's handler, and int 08h is pending.
    EXPECT_EQ(pc_.dataArea().doubleWord(0x6C), 18u);
    EXPECT_EQ(pc_.pendingInterrupt(), 0x08);
}

}  // namespace
